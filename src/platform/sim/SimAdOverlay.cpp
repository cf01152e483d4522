/*
 * Draws one placeholder advert on its own overlay canvas and reports its life to the game through
 * the sender it was given. Show builds the widgets and sends OnAdShow; after that, control comes
 * from Update, which counts down videos and splashes, and from the two buttons, which lead to
 * Close and Click. All of them share _closed, which is set before the object is destroyed so that
 * no further event goes out, and _remaining, from which RefreshCountdown derives the text and the
 * bar.
 */
#include "platform/sim/SimAdOverlay.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sim/SimUi.h"

#include <algorithm>
#include <cmath>

namespace {

// Interstitials dim the game; a video or splash fills the screen as the phone's player does.
constexpr engine::Color kBackdrop = engine::Color::Hex(0x000000, 0.92f);
constexpr engine::Color kPlayerBackdrop = engine::Color::Hex(0x000000);
constexpr engine::Color kTrack = engine::Color::Hex(0x000000, 0.25f);
constexpr engine::Color kPlayed = engine::Color::Hex(0xffffff);
constexpr engine::Color kCard = engine::Color::Hex(0xffb02e);
constexpr engine::Color kCardBand = engine::Color::Hex(0xff6a3d);
constexpr engine::Color kAction = engine::Color::Hex(0x2e9bff);
constexpr engine::Color kCloseColor = engine::Color::Hex(0x444444, 0.9f);
constexpr engine::Color kTag = engine::Color::Hex(0x000000, 0.5f);

// Closable breaks out of the switch and is named by its adType: "Native" has its own title, while
// other types such as "VideoInterstitial" share the interstitial one.
std::string AdTitle(const SimAdOverlay::Options& o) {
    switch (o.kind) {
        case SimAdOverlay::Kind::RewardedVideo:
            return "激励视频广告";
        case SimAdOverlay::Kind::Splash:
            return "开屏广告";
        case SimAdOverlay::Kind::Banner:
            return "横幅广告";
        case SimAdOverlay::Kind::Closable:
            break;
    }
    return o.adType == "Native" ? "原生广告" : "插屏广告";
}

}  // namespace

SimAdOverlay* SimAdOverlay::Show(engine::Transform* parent, Options options, Sender send) {
    engine::Canvas* canvas = SimUi::CreateOverlayCanvas("SimAd_" + options.adType, parent);
    auto* overlay = canvas->gameObject().AddComponent<SimAdOverlay>();
    // The fields must be filled before the build, because Build reads _options and its
    // RefreshCountdown reads _remaining.
    overlay->_options = std::move(options);
    overlay->_send = std::move(send);
    overlay->_remaining = overlay->_options.seconds;
    if (overlay->_options.kind == Kind::Banner)
        overlay->BuildBanner(&canvas->transform());
    else
        overlay->Build(&canvas->transform());
    engine::log::Info("sim host: showing {0} ad ({1})", overlay->_options.adType,
                      overlay->_options.situation);
    // Sent once the widgets exist, but before the caller has the pointer: SimHost fills its slot
    // only after Show returns.
    overlay->_send("OnAdShow", overlay->_options.adType);
    return overlay;
}

void SimAdOverlay::Build(engine::Transform* canvas) {
    engine::RectTransform* backdrop = SimUi::AddFullPanel(
        "Backdrop", canvas, _options.kind == Kind::Closable ? kBackdrop : kPlayerBackdrop);

    // The placeholder advert: a product card with a headline band and a call-to-action.
    engine::RectTransform* card =
        SimUi::AddPanel("Advert", &backdrop->transform(), kCard, {600, 820}, {0, 20});
    // Offsets count from the parent's centre: the card's top edge is at 820 / 2 = 410, and a band
    // 200 high centred at 310 reaches exactly that.
    engine::RectTransform* band =
        SimUi::AddPanel("Band", &card->transform(), kCardBand, {600, 200}, {0, 310});
    SimUi::AddLabel(&band->transform(), "示例广告", 64);
    engine::RectTransform* body = engine::RectTransform::Create("Body", &card->transform());
    body->sizeDelta = {560, 300};
    body->SetAnchoredPosition({0, 40});
    SimUi::AddLabel(&body->transform(), AdTitle(_options) + "\n" + _options.situation, 40,
                    engine::Color::Hex(0x3a2000));
    if (_options.kind == Kind::Closable)
        _advert = SimUi::AddButton("Action", &card->transform(), "立即下载", kAction, {360, 100}, {0, -300});
    if (_options.kind == Kind::RewardedVideo) {
        // A video player's face: the play mark and a bar that fills as the video runs.
        engine::RectTransform* play = SimUi::AddPanel(
            "Play", &card->transform(), engine::Color::Hex(0x000000, 0.3f), {180, 180}, {0, -150});
        SimUi::AddLabel(&play->transform(), "▶", 96);
        engine::RectTransform* track =
            SimUi::AddPanel("Track", &card->transform(), kTrack, {520, 14}, {0, -360});
        engine::RectTransform* played = SimUi::AddFullPanel("Played", &track->transform(), kPlayed);
        // Zero width at the start; RefreshCountdown moves this right anchor towards 1 as the video
        // plays.
        played->anchorMax = {0, 1};
        _progress = played;
    }

    engine::RectTransform* tag = SimUi::AddPanel("Tag", &backdrop->transform(), kTag, {90, 44}, {-300, 590});
    SimUi::AddLabel(&tag->transform(), "广告", 26);

    if (_options.kind != Kind::Closable) {
        engine::RectTransform* countdown = engine::RectTransform::Create("Countdown", &backdrop->transform());
        countdown->sizeDelta = {400, 60};
        countdown->SetAnchoredPosition({0, -500});
        _countdown = SimUi::AddLabel(&countdown->transform(), "", 34);
    }
    const char* closeText = _options.kind == Kind::Splash ? "跳过" : "×";
    _close = SimUi::AddButton("Close", &backdrop->transform(), closeText, kCloseColor, {110, 70}, {280, 590},
                              _options.kind == Kind::Splash ? 30 : 44);
    _close->onClick.AddListener([this] { Close(); });
    // Build sets _advert for a Closable advert only, so a touch on a video's or splash's card is
    // no ad click.
    if (_advert) _advert->onClick.AddListener([this] { Click(); });
    RefreshCountdown();
}

void SimAdOverlay::BuildBanner(engine::Transform* canvas) {
    engine::RectTransform* strip = engine::RectTransform::Create("Banner", canvas);
    // Both anchors and the pivot share this value, 1 for top and 0 for bottom, so the strip lies
    // inside the screen against that edge and spans its width.
    float edge = _options.top ? 1.f : 0.f;
    strip->anchorMin = {0, edge};
    strip->anchorMax = {1, edge};
    strip->pivot = {0.5f, edge};
    strip->sizeDelta = {0, 120};
    strip->SetAnchoredPosition({0, 0});
    _advert = SimUi::AddButton("Action", &strip->transform(), "示例广告 · 横幅  立即下载", kCardBand,
                               {720, 120}, {});
    _advert->gameObject().GetComponent<engine::RectTransform>()->Stretch();
    _advert->onClick.AddListener([this] { Click(); });
}

void SimAdOverlay::Update() {
    if (_closed || _options.kind == Kind::Closable || _options.kind == Kind::Banner) return;
    if (_remaining > 0) {
        // Stops at exactly 0, and the test above needs more than 0, so the end is handled once.
        // With 0.01 left and a frame of 0.016 the result is 0, not -0.006.
        _remaining = std::max(0.f, _remaining - world().time().unscaledDeltaTime);
        if (_remaining <= 0) {
            if (_options.kind == Kind::RewardedVideo) {
                _watched = true;
                engine::log::Info("sim host: {0} ad watched to the end", _options.adType);
                _send("OnAdShowEnd", _options.adType);
            } else {
                Close();
                return;
            }
        }
        RefreshCountdown();
    }
}

void SimAdOverlay::RefreshCountdown() {
    // The played share is 1 - remaining / seconds: 1.25 left of 5 gives 0.75. The test on seconds
    // keeps the division away from zero.
    if (_progress && _options.seconds > 0)
        _progress->anchorMax = {std::clamp(1 - _remaining / _options.seconds, 0.f, 1.f), 1};
    if (!_countdown) return;
    // Rounded up, so 4.2 shows as 5 and 0 appears only when the time is really over.
    int seconds = int(std::ceil(_remaining));
    if (_options.kind == Kind::Splash)
        _countdown->text = engine::Format("{0} 秒", seconds);
    else if (_watched)
        _countdown->text = "奖励已获得，可关闭";
    else
        _countdown->text = engine::Format("{0} 秒后可获得奖励", seconds);
}

void SimAdOverlay::Close() {
    if (_closed) return;
    // Set before the send, so that a Close or Click reached from within the sender returns at
    // once.
    _closed = true;
    engine::log::Info("sim host: {0} ad closed{1}", _options.adType,
                      _options.kind == Kind::RewardedVideo && !_watched ? " before its end" : "");
    _send("OnAdClose", _options.adType);
    world().Destroy(&gameObject());
}

void SimAdOverlay::Click() {
    if (_closed) return;
    _send("OnAdClick", _options.adType);
    // A banner stays up and can be clicked again. A Closable advert ends here, and since _closed
    // is set, no OnAdClose follows its OnAdClick.
    if (_options.kind == Kind::Banner) return;
    // The phone leaves for the advertiser's page; the advert is gone when the player comes back.
    _closed = true;
    world().Destroy(&gameObject());
}

// Setting _closed makes a touch or an Update that still arrives before the object is gone do
// nothing.
void SimAdOverlay::Remove() {
    _closed = true;
    world().Destroy(&gameObject());
}
