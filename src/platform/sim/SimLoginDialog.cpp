/*
 * Builds the authorisation panel on its own canvas and turns the player's choice into one of two
 * callbacks. Show stores the callbacks and wires both buttons to Finish, which runs the matching
 * one and destroys the object. The dialog knows nothing of open ids or messages; those live in the
 * callbacks.
 */
#include "platform/sim/SimLoginDialog.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sim/SimUi.h"

SimLoginDialog* SimLoginDialog::Show(engine::Transform* parent, const std::string& nickName,
                                     std::function<void()> onAllow, std::function<void()> onDeny) {
    engine::Canvas* canvas = SimUi::CreateOverlayCanvas("SimLoginDialog", parent);
    auto* dialog = canvas->gameObject().AddComponent<SimLoginDialog>();
    dialog->_onAllow = std::move(onAllow);
    dialog->_onDeny = std::move(onDeny);

    // Covers the whole screen, so taps beside the panel do not reach the game.
    engine::RectTransform* dim =
        SimUi::AddFullPanel("Dim", &canvas->transform(), engine::Color::Hex(0x000000, 0.6f));
    engine::RectTransform* panel =
        SimUi::AddPanel("Panel", &dim->transform(), engine::Color::Hex(0xffffff), {600, 520}, {0, 0});
    // Flush with the panel's top edge: the centre at 205 plus half of 110 gives 260, half the
    // panel's 520.
    engine::RectTransform* header =
        SimUi::AddPanel("Header", &panel->transform(), engine::Color::Hex(0x07c160), {600, 110}, {0, 205});
    SimUi::AddLabel(&header->transform(), "微信授权登录", 40);
    engine::RectTransform* body = engine::RectTransform::Create("Body", &panel->transform());
    body->sizeDelta = {540, 220};
    body->SetAnchoredPosition({0, 20});
    SimUi::AddLabel(&body->transform(),
                    "蜂巢消消乐 申请获得以下权限：\n获得你的公开信息（昵称、头像）\n\n" + nickName, 30,
                    engine::Color::Hex(0x333333));
    dialog->_deny = SimUi::AddButton("Deny", &panel->transform(), "拒绝", engine::Color::Hex(0xb0b0b0),
                                     {240, 90}, {-135, -185});
    dialog->_allow = SimUi::AddButton("Allow", &panel->transform(), "允许", engine::Color::Hex(0x07c160),
                                      {240, 90}, {135, -185});
    dialog->_deny->onClick.AddListener([dialog] { dialog->Finish(false); });
    dialog->_allow->onClick.AddListener([dialog] { dialog->Finish(true); });
    return dialog;
}

// The flag is set before the callback runs, so a second click, or a callback that leads back here,
// cannot answer twice. An empty callback is skipped; onDeny is empty by default.
void SimLoginDialog::Finish(bool allowed) {
    if (_finished) return;
    _finished = true;
    engine::log::Info("sim host: WeChat authorisation {0}", allowed ? "allowed" : "denied");
    if (allowed && _onAllow) _onAllow();
    if (!allowed && _onDeny) _onDeny();
    world().Destroy(&gameObject());
}
