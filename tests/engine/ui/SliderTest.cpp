#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "UiTestScene.h"

using namespace engine;
using namespace engine::testing;

namespace {
class SliderTest : public ::testing::Test, public UiTestScene {};
}  // namespace

TEST_F(SliderTest, FollowsThePointerAlongItsTrack) {
    Canvas* canvas = MakeCanvas("canvas");
    // Track 400 wide at x 160..560 with a fill and a 20-wide handle.
    Image* track = MakeImage("Track", T(canvas), {160, 300, 400, 40});
    auto* slider = track->gameObject().AddComponent<Slider>();
    RectTransform* fill = Place(RectTransform::Create("Fill", &T(track)), {0, 0, 0, 40});
    RectTransform* handle = Place(RectTransform::Create("Handle", &T(track)), {0, 0, 20, 40});
    handle->pivot = {0.5f, 0};
    handle->gameObject().AddComponent<Image>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->SetRange(0, 10);
    slider->SetWholeNumbers(true);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

    Input::PointerDown({270, 320});  // 2.75 along rounds to 3
    EXPECT_FLOAT_EQ(slider->value(), 3);
    Input::PointerMove({460, 320});
    Input::PointerMove({900, 320});  // beyond the end: clamped
    Input::PointerUp({900, 320});
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(values, (std::vector<float>{3, 8, 10}));
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);
    EXPECT_FLOAT_EQ(handle->anchorMin.x, 1);

    slider->SetValue(5);
    Vec2 corners[4];
    handle->GetScreenCorners(corners);
    EXPECT_NEAR((corners[0].x + corners[2].x) / 2, 360, 1e-3f);  // handle centred at the value
    Input::PointerDown({365, 320});  // on the handle, 5 right of its centre: no jump
    EXPECT_FLOAT_EQ(slider->value(), 5);
    Input::PointerMove({445, 320});  // dragged by 80 = 2 steps
    Input::PointerUp({445, 320});
    EXPECT_FLOAT_EQ(slider->value(), 7);
}
