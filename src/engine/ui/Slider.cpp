/*
 * Keeps a number within a range and mirrors it in the anchors of a fill and a handle. A pointer
 * position becomes a fraction of the track, then a value, and Set constrains it, redraws and
 * notifies. Range and rounding changes pass through Set as well, so the stored value follows the
 * new rules at once.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ui/RectTransform.h"

namespace engine {


int Slider::axis() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::SetRange(float minValue, float maxValue) {
    if (maxValue < minValue) std::swap(minValue, maxValue);
    _min = minValue;
    _max = maxValue;
    Set(_value, true);
    // Needed even when the value stays: 5 in 0..10 sits at 0.5, but in 0..20 at 0.25.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
    UpdateVisuals();
}

float Slider::Constrain(float v) const {
    v = std::clamp(v, _min, _max);
    return _wholeNumbers ? std::round(v) : v;
}

bool Slider::Set(float v, bool notify) {
    v = Constrain(v);
    // Comparing after rounding keeps a drag from 3.2 to 3.4 silent with whole numbers, as both are
    // 3.
    if (v == _value) return false;
    _value = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
    return true;
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    return _max > _min ? (_value - _min) / (_max - _min) : 0;
}

void Slider::SetNormalizedValue(float n) {
    SetValue(Lerp(_min, _max, Clamp01(n)));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::Start() {
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int a = axis();
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        // Both anchors are reset first so that a changed direction leaves nothing behind on the
        // other axis. At 0.3, RightToLeft fills from 0.7 to 1.
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
        if (reversed())
            fill->anchorMin[a] = 1 - n;
        else
            fill->anchorMax[a] = n;
    }
    if (RectTransform* handle = handleRect.Get()) {
        float at = reversed() ? 1 - n : n;
        handle->anchorMin[a] = at;
        handle->anchorMax[a] = at;
    }
}

RectTransform* Slider::Track() const {
    for (const Ref<RectTransform>* part : {&handleRect, &fillRect})
        if (RectTransform* rt = part->Get())
            if (Transform* parent = rt->transform().parent())
                if (auto* track = parent->gameObject().GetComponent<RectTransform>()) return track;
    return GetComponent<RectTransform>();
}

void Slider::SetFromPointer(Vec2 screen) {
    RectTransform* track = Track();
    Vec2 local;
    if (!track || !track->ScreenToLocal(screen, local)) return;
    Rect r = track->rect();
    int a = axis();
    float length = a == 0 ? r.w : r.h;
    if (length <= 0) return;
    // The grip offset is removed before dividing: 50 along a track of 200 is 0.25, or 0.75 when
    // reversed.
    float along = (local - r.Min() - _gripOffset)[a] / length;
    along = Clamp01(along);
    SetNormalizedValue(reversed() ? 1 - along : along);
}

bool Slider::OnPointerDown(PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return true;
    // A grip left from an earlier press would shift the value set by a press on the track.
    _gripOffset = {};
    RectTransform* handle = handleRect.Get();
    Vec2 inHandle;
    if (handle && handle->gameObject().activeInHierarchy() && handle->ContainsScreenPoint(e.position) &&
        handle->ScreenToLocal(e.position, inHandle)) {
        _gripOffset = inHandle;  // keep the grip: pressing the handle does not make it jump
    } else {
        SetFromPointer(e.position);
    }
    return true;
}

// The drag is taken even when the slider is not interactable; OnDrag then ignores the movement.
bool Slider::OnBeginDrag(PointerEvent&) {
    return true;
}

bool Slider::OnDrag(PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e.position);
    return true;
}

}  // namespace engine
