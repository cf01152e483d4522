#pragma once
// The version label: "App v<app version>  Res v<configuration version>". Drawn when it starts and again
// whenever the game configuration record announces a change (a remote configuration was applied) while the
// label is active.

#include "engine/Component.h"
#include "engine/Object.h"

#include <string>

namespace engine {
class Text;
}
namespace OrvoFramework {
class DataBase;
}

class VersionText : public engine::Component {
public:
    engine::Ref<engine::Text> label;

    /// The label's text for an app version (absent off a phone, shown as "-") and a configuration version.
    static std::string Compose(const std::string& appVersion, const std::string& configVersion);
    /// Writes the label now.
    void Draw();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The configuration's version text, and whether a changed record is the configuration record.
    virtual std::string ConfigVersion() const;
    virtual bool IsConfigRecord(const OrvoFramework::DataBase* record) const;

private:
    int _listener = -1;
};
