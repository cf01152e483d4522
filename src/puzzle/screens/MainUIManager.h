#pragma once
// The start screen of the main scene: the start button, WeChat login and log-off (cash edition only), the
// agreement check box with its two links, and the back key.
//
// Login and log-off follow the player record: in the cash edition the login button shows while no WeChat
// account is bound (empty open id), the log-off button once one is; outside it neither shows. A WeChat
// login reported by the host while the screen is active binds the account on the game server.

#include <string>

#include "engine/Object.h"
#include "framework/MonoSimpleSingleton.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

class MainUIManager : public OrvoFramework::MonoSimpleSingleton<MainUIManager> {
public:
    /// Tip shown when a WeChat account has been bound.
    static constexpr const char* kBoundTip = "成功绑定微信";
    /// Tip shown when the start button is pressed before the agreement box is ticked.
    static constexpr const char* kAgreeFirstTip = "请先阅读并同意《用户协议》和《隐私政策》";
    /// Shown when the start screen opens while the data folder cannot be written.
    static constexpr const char* kNoSaveTip = "存档目录无法写入，本次游戏进度不会保存";

    engine::Ref<engine::Button> btnWeiXinLogin;
    engine::Ref<engine::Button> btnLogout;
    /// The agreement check box; it shows the player record's isAgreePrivacy.
    engine::Ref<engine::Toggle> toggleAgree;
    /// Whether the start button waits for the agreement box (the scene's choice).
    bool startNeedsAgreement = true;

    /// Starts the host's WeChat login.
    void WeiXinLogin();
    /// Opens the log-off confirmation.
    void OnClickLogout();
    /// Loads the game scene.
    void GameStart();
    /// The start button: GameStart, or a tip while the agreement is needed and not given.
    void OnClickStart();
    /// Flips the player record's isAgreePrivacy.
    void OnAgree();
    /// The host's pages of the user agreement and the privacy policy.
    void OnUserInfo();
    void OnSecretInfo();

    /// Shows the login and log-off buttons as the edition and the record say.
    void RefreshLoginButtons();

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnLogin(const std::string& id);

    int _loginListener = -1;
    int _backHandler = -1;
};
