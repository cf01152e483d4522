/*
 * Keeps a fixed-width column centred on its parent and clear of the reserved strips. The strips
 * are shared within a run and read again each frame, so a change needs no notice.
 */
#include "framework/DesignArea.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "framework/RunLocal.h"

namespace OrvoFramework {

namespace {
struct Insets {
    float bottom = 0, top = 0;
};
RunLocal<Insets> s_insets;
}  // namespace

void DesignArea::SetInsets(float bottom, float top) {
    s_insets->bottom = bottom;
    s_insets->top = top;
}

float DesignArea::bottomInset() {
    return s_insets->bottom;
}

float DesignArea::topInset() {
    return s_insets->top;
}

void DesignArea::Awake() {
    Apply();
}

void DesignArea::Update() {
    Apply();
}

void DesignArea::Apply() {
    auto* rt = GetComponent<engine::RectTransform>();
    if (!rt) return;
    const Insets insets = keepsClearOfBanner ? s_insets.Get() : Insets{};
    rt->anchorMin = {0.5f, 0};
    rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 0.5f};
    // With bottom 100 and top 0 the height shrinks by 100 and the centre rises by 50, so only the
    // bottom edge moves.
    rt->sizeDelta = {kDesignWidth, -(insets.bottom + insets.top)};
    rt->SetAnchoredPosition({0, (insets.bottom - insets.top) / 2});
}

}  // namespace OrvoFramework
