#pragma once
// Sets the Text on its object from a localisation term, in the language of the current table
// (engine::Localization::Current()). The game's terms come from the asset config/Localization.json, read
// into the current table the first time any term is shown.

#include <string>

#include "engine/Component.h"

namespace engine {
class Text;
}

class LocalizedText : public engine::Component {
public:
    /// Shows `term` on the Text of this object (now, and again at every activation).
    void SetTerm(const std::string& term);
    const std::string& term() const { return _term; }

    /// The text of `term` in the current language (the term itself when the table has none).
    static std::string Lookup(const std::string& term);

protected:
    void OnEnable() override;

private:
    void Apply();

    std::string _term;
};
