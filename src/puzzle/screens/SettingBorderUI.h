#pragma once
// The settings dialog of the game scene: music and sound switches, player id and app version, the drag
// style, restart, back to the main menu and the agreement links.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/PopupBase.h"

namespace engine {
class Text;
}
class LocalizedText;

class SettingBorderUI : public OrvoFramework::PopupBase {
public:
    /// Shown exactly while music (sound effects) is on.
    engine::Ref<engine::GameObject> musicOn;
    engine::Ref<engine::GameObject> voiceOn;
    /// The rows' icons: the "on" pictures, and the crossed-out ones shown instead while a switch is off.
    engine::Ref<engine::GameObject> musicIconOn, musicIconOff;
    engine::Ref<engine::GameObject> voiceIconOn, voiceIconOff;
    /// "SwitchOn" or "SwitchOff", following the switches.
    engine::Ref<LocalizedText> txtMusic;
    engine::Ref<LocalizedText> txtVoice;
    /// The player id and the app version from the host.
    engine::Ref<engine::Text> txtId;
    engine::Ref<engine::Text> txtVersion;

    /// Flips the music (sound effect) switch; plays the press sound first.
    void OnMusic();
    void OnVoice();
    /// Opens the drag-style dialog.
    void OnCursor();
    /// Asks first (RestartConfirmBorder), which closes the settings and starts a new game on yes.
    void OnRestart();
    /// Saves the unfinished game, goes back to the start screen and closes.
    void ClickMainMenu();
    /// The host's pages of the user agreement and the privacy policy.
    void UserInfo();
    void PrivateInfo();
    /// Test control: two more refresh items.
    void TestAddItem();

    static const char* SwitchTerm(bool on) { return on ? "SwitchOn" : "SwitchOff"; }

protected:
    void OnEnableProc() override;
    void OnPopAnimEnd() override;

private:
    static void ShowSwitch(engine::GameObject* mark, LocalizedText* text, engine::GameObject* iconOn,
                           engine::GameObject* iconOff, bool on);
};
