#pragma once
// The online red envelope's icon on the in-game screen (cash edition). Once a second, and at once when it
// becomes active: while the envelope can be opened (not at today's cap, no cool-down) the attention
// animation and the idle glow show and the icon is drawn normally; otherwise the icon is grey. While the
// cool-down runs the count-down shows the whole seconds left.
//
// Its click applies the tutorial, daily-cap and cool-down checks (each refusal a toast) and otherwise opens
// RedEnvelopeBorder as the online envelope.

#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/SkeletonAnimation.h"
#include "framework/UpdatableKinetic.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class RedEnvelope : public OrvoFramework::UpdatableKinetic {
public:
    /// Attention animation ("animation", looping), shown while the envelope can be opened.
    engine::Ref<engine::SkeletonAnimation> sgHint;
    /// The icon; drawn with `gray` while the envelope cannot be opened.
    engine::Ref<engine::Image> btnRedEnvelope;
    /// Idle glow, shown while the envelope can be opened.
    engine::Ref<engine::GameObject> effIdle;
    /// The grey look. Owned here; the icon points at it while grey.
    engine::Material gray{"gray", engine::Color::White(), 0.0f, -0.08f};
    /// Seconds left of the cool-down, shown while it runs.
    engine::Ref<engine::Text> countDown;
    /// Optional holder of `countDown` (its backing pill), shown and hidden with it.
    engine::Ref<engine::GameObject> countDownGroup;

    /// The icon's click handler.
    void GetRedEnvelope();

    void OnUpdate() override;

private:
    bool _hintPlaying = false;
};
