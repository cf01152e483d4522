#include "platform/sim/SimAdOverlay.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/sim/SimUi.h"

#include <cmath>

namespace {

constexpr engine::Color kBackdrop = engine::Color::Hex(0x000000, 0.92f);
constexpr engine::Color kCard = engine::Color::Hex(0xffb02e);
constexpr engine::Color kCardBand = engine::Color::Hex(0xff6a3d);
constexpr engine::Color kAction = engine::Color::Hex(0x2e9bff);
constexpr engine::Color kCloseColor = engine::Color::Hex(0x444444, 0.9f);
constexpr engine::Color kTag = engine::Color::Hex(0x000000, 0.5f);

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
    overlay->_options = std::move(options);
    overlay->_send = std::move(send);
    overlay->_remaining = overlay->_options.seconds;
    if (overlay->_options.kind == Kind::Banner)
        overlay->BuildBanner(&canvas->transform());
    else
        overlay->Build(&canvas->transform());
    engine::log::Info("sim host: showing {0} ad ({1})", overlay->_options.adType,
                      overlay->_options.situation);
    overlay->_send("OnAdShow", overlay->_options.adType);
    return overlay;
}

void SimAdOverlay::Build(engine::Transform* canvas) {
    engine::RectTransform* backdrop = SimUi::AddFullPanel("Backdrop", canvas, kBackdrop);

    // The placeholder advert: a product card with a headline band and a call-to-action.
    engine::RectTransform* card =
        SimUi::AddPanel("Advert", &backdrop->transform(), kCard, {600, 820}, {0, 20});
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

    engine::RectTransform* tag = SimUi::AddPanel("Tag", &backdrop->transform(), kTag, {90, 44}, {-300, 590});
    SimUi::AddLabel(&tag->transform(), "广告", 26);

    if (_options.kind != Kind::Closable) {
        engine::RectTransform* countdown = engine::RectTransform::Create("Countdown", &backdrop->transform());
        countdown->sizeDelta = {400, 60};
        countdown->SetAnchoredPosition({0, -500});
        _countdown = SimUi::AddLabel(&countdown->transform(), "", 34);
    }
    const char* closeText = _options.kind == Kind::Splash ? "跳过" : "×";
    _close = SimUi::AddButton("Close", &backdrop->transform(), closeText, kCloseColor, {110, 70}, {280, 590});
    _close->onClick.AddListener([this] { Close(); });
    if (_advert) _advert->onClick.AddListener([this] { Click(); });
    RefreshCountdown();
}

void SimAdOverlay::BuildBanner(engine::Transform* canvas) {
    engine::RectTransform* strip = engine::RectTransform::Create("Banner", canvas);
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
        _remaining = std::max(0.f, _remaining - world().time().unscaledDeltaTime);
        if (_remaining <= 0) {
            if (_options.kind == Kind::RewardedVideo) {
                _watched = true;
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
    if (!_countdown) return;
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
    _closed = true;
    _send("OnAdClose", _options.adType);
    world().Destroy(&gameObject());
}

void SimAdOverlay::Click() {
    if (_closed) return;
    _send("OnAdClick", _options.adType);
    if (_options.kind == Kind::Banner) return;
    // The phone leaves for the advertiser's page; the advert is gone when the player comes back.
    _closed = true;
    world().Destroy(&gameObject());
}

void SimAdOverlay::Remove() {
    _closed = true;
    world().Destroy(&gameObject());
}
