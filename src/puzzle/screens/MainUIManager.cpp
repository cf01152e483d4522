/*
 * Connects the start screen's controls to the shared player record and hands the actual work to
 * the host platform, the popups and the scene loader. OnStart copies the record into the agreement
 * box and the login buttons; after that the click handlers change the record or read it afresh.
 * The login listener and the back handler live from OnEnable to OnDisable. A reported login comes
 * back through OnLogin, which updates the record first and the buttons after it.
 */
#include "puzzle/screens/MainUIManager.h"

#include "engine/Input.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "framework/Framework.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/screens/BackKey.h"
#include "puzzle/screens/LogoffBorder.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/SceneIndex.h"

namespace {

// The tutorial has three steps; a larger step means it is done.
constexpr int kLastTutorialStep = 3;

void ShowButton(engine::Button* button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

}  // namespace

void MainUIManager::OnStart() {
    RefreshLoginButtons();
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    // Set without notifying because OnAgree flips the record: if the box's change event led there,
    // merely showing a saved consent would withdraw it.
    if (toggleAgree) toggleAgree->SetIsOnWithoutNotify(user->data.isAgreePrivacy);
    if (user->data.tutorialStep > kLastTutorialStep)
        if (AdManager* ads = AdManager::TryInstance()) ads->ShowBanner(false);
    if (!OrvoFramework::DataDirWritable())
        if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kNoSaveTip);
}

void MainUIManager::RefreshLoginButtons() {
    bool cash = PlatformManager::IsRedPackVersion();
    bool loggedIn = UserGameDataManager::Instance().IsLogin();
    ShowButton(btnWeiXinLogin.Get(), cash && !loggedIn);
    ShowButton(btnLogout.Get(), cash && loggedIn);
}

void MainUIManager::OnEnable() {
    // The callback captures this object, so the returned id is kept and OnDisable removes the
    // listener with it; -1 stands for no listener.
    _loginListener =
        PlatformManager::LoginEvent().AddListener([this](const std::string& id) { OnLogin(id); });
    _backHandler = engine::Input::AddBackHandler(engine::BackLayer::kScene, &BackKey::AskToQuit);
}

void MainUIManager::OnDisable() {
    if (_loginListener >= 0) PlatformManager::LoginEvent().RemoveListener(_loginListener);
    _loginListener = -1;
    engine::Input::RemoveBackHandler(_backHandler);
    _backHandler = -1;
}

void MainUIManager::OnLogin(const std::string& id) {
    if (id.empty()) return;
    // The id is stored before the binding request, which is handed no id itself.
    UserGameDataManager::Instance().data.openId = id;
    RqServerHelper::BindWechat();
    ShowButton(btnWeiXinLogin.Get(), false);
    // Bound now, so the way back out is offered at once.
    ShowButton(btnLogout.Get(), PlatformManager::IsRedPackVersion());
    if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kBoundTip);
}

void MainUIManager::WeiXinLogin() {
    if (PlatformManager* platform = PlatformManager::TryInstance()) platform->Login();
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
}

void MainUIManager::OnClickLogout() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<LogoffBorder>();
}

void MainUIManager::GameStart() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    world().LoadScene(int(SceneIndex::Game));
}

// GameStart plays its own click, so the sound below belongs to the refused press only.
void MainUIManager::OnClickStart() {
    if (!startNeedsAgreement || UserGameDataManager::Instance().data.isAgreePrivacy) {
        GameStart();
        return;
    }
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kAgreeFirstTip);
    if (toggleAgree) {
        engine::Transform& box = toggleAgree->transform();
        // A second quick press could catch the box half enlarged. Finishing the old tween and
        // resetting the scale makes each bounce run from 1 to 1.3 and back, 0.24 s in all.
        world().tweens().KillTweensOf(&box.gameObject(), true);
        box.SetLocalScale(1);
        world().tweens().Scale(box, 1.3f, 0.12f).SetLoops(2, engine::LoopType::Yoyo).SetUpdate(true);
    }
}

void MainUIManager::OnAgree() {
    // A reference, so the flip lands in the record itself. The box is not read here; the two agree
    // only because OnStart set the box from the record.
    bool& agreed = UserGameDataManager::Instance().data.isAgreePrivacy;
    agreed = !agreed;
}

void MainUIManager::OnUserInfo() {
    PlatformManager::ShowUserAgreement();
}

void MainUIManager::OnSecretInfo() {
    PlatformManager::ShowPrivacyPolicy();
}
