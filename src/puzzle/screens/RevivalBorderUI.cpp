/*
 * Runs the revival offer as a race between a countdown, a rewarded video and the player giving up.
 * Whichever comes first closes the popup, and OnClosed alone turns the result into game state,
 * reading isRevival to tell a revival from a refusal. The ad events set _videoShowing, which holds
 * the countdown while a video plays. The _opening count ties a video's reward to the offer that
 * requested it.
 */
#include "puzzle/screens/RevivalBorderUI.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/session/GameDataManager.h"

// Rounds up to whole seconds still running: 3.95 reads "4" and 0.3 reads "1". Zero would read "1"
// too, so CountDown writes "0" itself.
std::string RevivalBorderUI::CountDownText(float left) {
    // The small allowance keeps 4.0 reached by repeated 0.05 steps from reading as 3.999...
    return std::to_string(int(std::floor(left + 1e-4f)) + 1);
}

void RevivalBorderUI::AwakeProc() {
    _videoStartListener = AdManager::videoStartEvent().AddListener([this] {
        // The listeners stay registered while the popup is hidden, so a video started then must
        // not count as a hold.
        if (gameObject().activeInHierarchy()) _videoShowing = true;
    });
    _videoCloseListener = AdManager::videoCloseEvent().AddListener([this] { _videoShowing = false; });
}

void RevivalBorderUI::OnDestroy() {
    if (_videoStartListener >= 0) AdManager::videoStartEvent().RemoveListener(_videoStartListener);
    if (_videoCloseListener >= 0) AdManager::videoCloseEvent().RemoveListener(_videoCloseListener);
    _videoStartListener = _videoCloseListener = -1;
    PopupBase::OnDestroy();
}

void RevivalBorderUI::OnEnableProc() {
    ++_opening;
    _videoShowing = false;
    if (tips) tips->SetActive(PlatformManager::IsRedPackVersion());
    revivalTime = kRevivalSeconds;
    _revivalCor.Stop();
    _revivalCor = StartRoutine(CountDown());
    // Refusal is the default; only OnVideoRewarded sets this to true.
    isRevival = false;
    if (btnClose) btnClose->SetActive(false);
    _closeButtonCor.Stop();
    _closeButtonCor = StartRoutine(ShowCloseButton());
    SetCloseListener([this] { OnClosed(); });
}

void RevivalBorderUI::OnDisableProc() {
    _videoShowing = false;
}

engine::Routine RevivalBorderUI::CountDown() {
    // Time left follows the game time that has passed rather than counting steps, because a wait ends
    // on a frame boundary: at 50 frames a second each 0.05 s wait would take 0.06 s and stretch the
    // offer by a fifth. Time spent holding for a video is left out.
    const engine::FrameTime& clock = world().time();
    const double start = clock.time;
    double held = 0;
    for (;;) {
        // One step is taken off in advance, so the first picture already shows movement. With
        // revivalTime 5, 1.2 s passed and 0.2 s of it held, left is 5 - 0.05 - 1.0 = 3.95.
        float left = revivalTime - kStep - float(clock.time - start - held);
        if (left < 1e-4f) left = 0;
        if (imgCountDown) imgCountDown->fillAmount = revivalTime > 0 ? left / revivalTime : 0;
        if (left <= 0) {
            if (txtCountDown) txtCountDown->text = "0";
            isRevival = false;
            Close();
            co_return;
        }
        if (txtCountDown) txtCountDown->text = CountDownText(left);
        co_await engine::WaitSeconds(kStep);
        if (_videoShowing) {
            const double holdStart = clock.time;
            co_await engine::WaitUntil([this] { return !_videoShowing; });
            held += clock.time - holdStart;
        }
    }
}

engine::Routine RevivalBorderUI::ShowCloseButton() {
    co_await engine::WaitSeconds(kCloseButtonDelay);
    if (btnClose) btnClose->SetActive(true);
}

void RevivalBorderUI::Revival() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound("btn");
    AdManager* ads = AdManager::TryInstance();
    if (!ads) return;
    // The reward may arrive after the popup was destroyed, closed or opened anew. The reference
    // covers the first case, the saved count the last.
    engine::Ref<RevivalBorderUI> self = this;
    const int opening = _opening;
    ads->ShowVideo(kVideoSituation, [self, opening] {
        if (!self || self->_opening != opening || !self->gameObject().activeInHierarchy() ||
            self->isClosing()) {
            engine::log::Warn("revival video rewarded after its offer closed; ignored");
            return;
        }
        self->OnVideoRewarded();
    });
}

void RevivalBorderUI::OnVideoRewarded() {
    Puzzle::GameSaveDataManager::Instance().data.isLoseOnce = true;
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) field->RefreshBlock();
    if (GameUIManager* screen = GameUIManager::inst()) screen->CloseRefreshHint();
    // Must be set before closing, because OnClosed reads it. The countdown is stopped as well,
    // since on running out it would set the flag back to false.
    isRevival = true;
    _revivalCor.Stop();
    ClickClose();
}

void RevivalBorderUI::GiveUp() {
    SoundManager* sounds = SoundManager::TryInstance();
    if (sounds) sounds->PlaySound("btn");
    _revivalCor.Stop();
    if (sounds) sounds->PlaySound("btn_negative");
    Close();
}

void RevivalBorderUI::OnClosed() {
    // The state is set for both outcomes, and before CheckOver runs.
    GameDataManager::SetGameProcess(GameProcess::Gameing);
    // A refused revival ends the game: the end of moves is checked again, this time without the offer.
    if (!isRevival)
        if (GameDataManager* session = GameDataManager::inst()) session->CheckOver(false, true);
}
