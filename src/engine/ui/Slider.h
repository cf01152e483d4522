#pragma once
// A value between a minimum and a maximum, set by pressing or dragging along the control.

#include "engine/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// The fill rectangle's anchors span from the start to the value and the handle's anchors sit at the value
/// (along the direction's axis). A press sets the value under the pointer (a press on the handle keeps the
/// grip offset instead), and dragging follows the pointer. The track is the handle's parent, else the
/// fill's parent, else the slider itself.
class Slider : public Selectable {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    /// Runs with the new value whenever it changes.
    UiEvent<float> onValueChanged;

    float minValue() const { return _min; }
    float maxValue() const { return _max; }
    /// Sets the range (swapped when reversed) and clamps the value into it.
    void SetRange(float minValue, float maxValue);
    bool wholeNumbers() const { return _wholeNumbers; }
    /// Values are rounded to whole numbers.
    void SetWholeNumbers(bool whole);

    float value() const { return _value; }
    /// Clamps (and rounds) the value; runs the listeners when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    /// The value as 0..1 of the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);

    bool OnPointerDown(PointerEvent& e) override;
    bool OnBeginDrag(PointerEvent& e) override;
    bool OnDrag(PointerEvent& e) override;

protected:
    void OnEnable() override;
    void Start() override;

private:
    bool Set(float value, bool notify);
    float Constrain(float value) const;
    void UpdateVisuals();
    void SetFromPointer(Vec2 screen);
    RectTransform* Track() const;
    int axis() const;
    bool reversed() const;

    float _min = 0, _max = 1, _value = 0;
    bool _wholeNumbers = false;
    Vec2 _gripOffset;
};

}  // namespace engine
