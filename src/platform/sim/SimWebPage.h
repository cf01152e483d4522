#pragma once
// The simulated phone's web view for the agreement pages: a full-screen page above everything with a
// title bar, the page's text and a close button. The back key closes it too (the simulated host routes it).
// The pages' texts are the configuration asset "SimWebPages" (one entry per host method).

#include "engine/Component.h"
#include "engine/Object.h"

#include <optional>
#include <string>

namespace engine {
class Button;
class Transform;
}  // namespace engine

class SimWebPage : public engine::Component {
public:
    struct Page {
        std::string title;
        std::string body;
    };
    /// The page of host method `method` ("ShowUserAgreement", "ShowPrivacyPolicy") from the asset, or
    /// nullopt when the asset has none.
    static std::optional<Page> Find(const std::string& method);
    /// Builds the page under `parent` (its own overlay canvas).
    static SimWebPage* Show(engine::Transform* parent, const Page& page);

    const std::string& title() const { return _title; }
    engine::Button* closeButton() const { return _close.Get(); }
    /// Removes the page.
    void Close();

private:
    std::string _title;
    bool _closed = false;
    engine::Ref<engine::Button> _close;
};
