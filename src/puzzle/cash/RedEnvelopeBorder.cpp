/*
 * Runs one red-envelope showing from opening to payout. A press draws an amount and requests a
 * video, and the video's callback credits that amount and closes the popup. Two pieces of state
 * guard the payout: `_opening` ties a callback to its showing, and the run-wide isGet() flag
 * allows one credit per Init.
 */
#include "puzzle/cash/RedEnvelopeBorder.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "framework/RunLocal.h"
#include "platform/AdManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/screens/UIPublicManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {
OrvoFramework::RunLocal<bool> s_isGet;

void Play(SoundType type) {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(type);
}
}  // namespace

bool& RedEnvelopeBorder::isGet() {
    return s_isGet.Get();
}

// Takes the highest amount of the three bands. A band of 10 to 50 gives 49, while 30 to 30 gives
// 30; the final 0 keeps the result from being negative.
int RedEnvelopeBorder::MaxDrawableCash() {
    const RedEnvelopeConfig& c = RedEnvelopeConfigService::Instance().redEnvelopeConfig;
    // A band's max is excluded unless it equals its min.
    auto top = [](int min, int max) { return max > min ? max - 1 : min; };
    return std::max({top(c.minA, c.maxA), top(c.minB, c.maxB), top(c.minC, c.maxC), 0});
}

void RedEnvelopeBorder::Init(bool isStart) {
    // Makes callbacks requested before this call stale, since they carry the older number.
    ++_opening;
    isGet() = false;
    IsStart = isStart;
    _cashCount = 0;
    const char* title = isStart ? kTitleStart : kTitleOnline;
    const std::string maxCash = CashFormat::Yuan(MaxDrawableCash());
    for (engine::Text* text : {txtTitle.Get(), txtTitleShadow.Get()})
        if (text) text->text = title;
    for (engine::Text* text : {txtMaxCash.Get(), txtMaxCashShadow.Get()})
        if (text) text->text = maxCash;
}

void RedEnvelopeBorder::OnEnableProc() {
    ++_opening;
    if (btnClose) btnClose->SetActive(false);
    // A delay left from an earlier showing would otherwise reveal the close button too early in
    // this one.
    _closeButtonCor.Stop();
    _closeButtonCor = StartRoutine(ShowCloseButton());
}

engine::Routine RedEnvelopeBorder::ShowCloseButton() {
    co_await engine::WaitSeconds(kCloseButtonDelay);
    if (btnClose) btnClose->SetActive(true);
}

void RedEnvelopeBorder::GetRedEnvelope() {
    Play(SoundType::btn);
    if (isClosing() || isGet()) return;
    // Each press overwrites the amount, and the callback pays whatever is stored when it runs, so
    // after two presses the second draw counts.
    _cashCount = RedEnvelopeConfigService::Instance().GetRedValue();
    AdManager* ads = AdManager::TryInstance();
    if (!ads) return;
    engine::Ref<RedEnvelopeBorder> self = this;
    // Copied by value so the callback can compare the showing that asked with the current one; the
    // Ref lets it notice that the popup is gone.
    const int opening = _opening;
    ads->ShowVideo(IsStart ? kVideoSituationStart : kVideoSituation, [self, opening] {
        if (!self || self->_opening != opening || !self->gameObject().activeInHierarchy() ||
            self->isClosing() || isGet()) {
            engine::log::Warn("red envelope: video reward after its envelope was closed or paid; ignored");
            return;
        }
        self->OnVideoRewarded();
    });
}

void RedEnvelopeBorder::OnVideoRewarded() {
    Play(SoundType::getRed);
    // Set before the credit, so a repeated callback is turned away by the check in GetRedEnvelope.
    // OnClose also reads it to decide on the cool-down.
    isGet() = true;
    TrackHelper::GetRedPacket(float(_cashCount) / 100.0f, "game");
    UserGameData& player = UserGameDataManager::Instance().data;
    // Start-of-game envelopes count here too, although only online ones start a cool-down.
    RedPackManager::CountCreditedToday();
    // Written down at once and sent until the server has it: a crash, a killed app or an unreachable
    // server must not lose a watched envelope.
    RqServerHelper::Credit(_cashCount, 1);
    engine::log::Info("red envelope: credited {0} fen ({1}), balance {2} fen", _cashCount,
                      IsStart ? "start" : "online", player.totalCash);
    TrackHelper::CurrentCrush(float(player.totalCash) / 100.0f);
    if (UIPublicManager* overlay = UIPublicManager::TryInstance())
        overlay->ShowRedPackEffect(transform().parent(), _cashCount);
    Close();
}

void RedEnvelopeBorder::OnClose() {
    // Closing without a credit leaves the online envelope available at once.
    if (isGet() && !IsStart) {
        RedPackManager::StartOnlineCoolDown();
        UserGameDataManager::Instance().Save();
    }
    PopupBase::OnClose();
}
