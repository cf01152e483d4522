#pragma once
// One advertisement of the simulated phone host, drawn as an overlay above the game the way a player sees
// it on a phone (a labelled placeholder advert), sending the host's ad events as it goes:
//
//   kind           shown                          events
//   RewardedVideo  full screen, countdown, close  OnAdShow; OnAdShowEnd when the countdown ends; OnAdClose
//                                                 on close (closing early sends no OnAdShowEnd)
//   Closable       full screen, advert, close     OnAdShow; then OnAdClick (advert) or OnAdClose (close)
//   Splash         full screen, skip, timed       OnAdShow; OnAdClose at the end or on skip
//   Banner         strip at the bottom            OnAdShow; OnAdClick when touched; stays until removed
//
// The overlay removes its own object once it has closed. Time runs in real seconds, so a frozen game
// (time scale 0) does not stop an advert.

#include "engine/Component.h"
#include "engine/Object.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class SimAdOverlay : public engine::Component {
public:
    enum class Kind { RewardedVideo, Closable, Splash, Banner };
    /// Sends one ad event (method, ad type) to the game.
    using Sender = std::function<void(const std::string& method, const std::string& adType)>;

    struct Options {
        Kind kind = Kind::Closable;
        std::string adType;     ///< "Video", "Interstitial", "Native", "Splash", "Banner"...
        std::string situation;  ///< placement name, shown on the advert
        float seconds = 5;      ///< countdown of a rewarded video, length of a splash
        bool top = false;       ///< banner only: at the top of the screen instead of the bottom
    };

    /// Builds the overlay under `parent` (its own overlay canvas), sends OnAdShow and returns it.
    static SimAdOverlay* Show(engine::Transform* parent, Options options, Sender send);

    /// The close (or skip) button; nullptr for a banner.
    engine::Button* closeButton() const { return _close.Get(); }
    /// The advert's call-to-action; touching it is an ad click (Closable and Banner).
    engine::Button* advertButton() const { return _advert.Get(); }
    const Options& options() const { return _options; }
    /// Real seconds left of the countdown (rewarded video, splash).
    float remaining() const { return _remaining; }
    /// Whether the rewarded video has run to its end (OnAdShowEnd sent).
    bool watched() const { return _watched; }
    bool closed() const { return _closed; }

    /// Closes without an event (a hidden banner).
    void Remove();

protected:
    void Update() override;

private:
    void Build(engine::Transform* canvas);
    void BuildBanner(engine::Transform* canvas);
    void Close();
    void Click();
    void RefreshCountdown();

    Options _options;
    Sender _send;
    float _remaining = 0;
    bool _watched = false;
    bool _closed = false;
    engine::Ref<engine::Button> _close;
    engine::Ref<engine::Button> _advert;
    engine::Ref<engine::Text> _countdown;
    engine::Ref<engine::RectTransform> _progress;  ///< rewarded video: the played part of its bar
};
