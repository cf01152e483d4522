#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectMask.h"

using namespace engine;
using namespace engine::testing;

namespace {

// A 400 × 500 vertical scroll view at x 160..560, y 390..890 whose content is 2000 high, anchored to the
// top; a button in the content shows at x 360..560, y 490..570.
class ScrollRectTest : public ::testing::Test, public UiTestScene {
protected:
    ScrollRectTest() {
        Canvas* canvas = MakeCanvas("canvas");
        Image* view = MakeImage("View", T(canvas), {160, 390, 400, 500});
        scroll = view->gameObject().AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = RectTransform::Create("Content", &T(view));
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 2000};
        scroll->content = content;
        Image* item = MakeImage("Item", content->transform(), {200, 1600, 200, 80});
        item->gameObject().AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        world.Step(kFrame);
    }

    // Drags from `from` by `dy` in `frames` equal moves, one frame each, then releases.
    void Fling(Vec2 from, float dy, int frames) {
        Input::PointerDown(from);
        for (int i = 1; i <= frames; ++i) {
            Input::PointerMove({from.x, from.y + dy * float(i) / float(frames)});
            world.Step(kFrame);
        }
        Input::PointerUp({from.x, from.y + dy});
    }
    float offset() const { return content->anchoredPosition().y; }

    static constexpr float kFrame = 1.f / 60.f;
    ScrollRect* scroll;
    RectTransform* content;
    int clicks = 0;
};

}  // namespace

TEST_F(ScrollRectTest, DragScrollsTheContentAndDoesNotClick) {
    Input::PointerDown({400, 530});
    Input::PointerMove({400, 550});  // past the drag threshold: the drag starts here
    Input::PointerMove({400, 650});
    Input::PointerUp({400, 630});  // over the moved button
    EXPECT_FLOAT_EQ(offset(), 100);
    EXPECT_EQ(clicks, 0);
    Graphic* item = eventSystem->Raycast({400, 630});
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->gameObject().GetComponent<Button>()->state(), SelectionState::Normal);

    Input::PointerDown({400, 630});  // a tap on the button still clicks
    Input::PointerUp({400, 630});
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(content->transform().parent()->gameObject().GetComponent<RectMask>(), nullptr);
}

TEST_F(ScrollRectTest, FlingCoastsToAStopInsideTheContent) {
    Fling({300, 500}, 300, 10);
    float released = offset();
    EXPECT_GT(scroll->velocity().y, 0);
    world.Step(kFrame);
    EXPECT_GT(offset(), released);  // keeps moving after the release
    for (int i = 0; i < 600 && !(scroll->velocity() == Vec2{}); ++i) world.Step(kFrame);
    EXPECT_EQ(scroll->velocity(), Vec2{});
    float rest = offset();
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(offset(), rest);
    EXPECT_LE(rest, 1500.01f);

    Input::PointerDown({300, 500});  // a press stops a coasting view
    scroll->SetVelocity({0, 500});
    Input::PointerDown({300, 500});
    EXPECT_EQ(scroll->velocity(), Vec2{});
    Input::PointerUp({300, 500});
}

TEST_F(ScrollRectTest, PullPastTheTopStretchesAndSpringsBackOrIsClamped) {
    Fling({300, 800}, -200, 4);  // pull the content down, past its top
    EXPECT_LT(offset(), 0);
    EXPECT_GT(offset(), -200);  // with resistance
    for (int i = 0; i < 120; ++i) world.Step(kFrame);
    EXPECT_NEAR(offset(), 0, 0.5f);

    scroll->movementType = MovementType::Clamped;
    Fling({300, 800}, -200, 4);
    EXPECT_FLOAT_EQ(offset(), 0);
}

TEST_F(ScrollRectTest, NormalizedPositionRunsFromBottomToTop) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(offset(), 1500);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(offset(), 750);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
}
