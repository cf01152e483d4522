/*
 * Drives a button through simulated pointer input and checks its clicks, its selection state and
 * its visible transitions. The fixture builds a small scene whose button counts clicks through a
 * listener, and the tests then press, move and release at screen positions. Fades advance only as
 * the tests step the world, so the timing does not depend on real time.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <vector>

#include "UiTestScene.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;
using namespace engine::testing;

namespace {

// A canvas with a 200 × 100 button at x 260..460, y 590..690.
class ButtonTest : public ::testing::Test, public UiTestScene {
protected:
    ButtonTest() {
        canvas = MakeCanvas("canvas");
        image = MakeImage("Button", T(canvas), {260, 590, 200, 100});
        button = image->gameObject().AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    Canvas* canvas;
    Image* image;
    Button* button;
    int clicks = 0;
};

// Compares each channel with a small tolerance, since a faded tint is the result of float
// arithmetic.
bool Near(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
}

}  // namespace

TEST_F(ButtonTest, ClicksOnlyWhenReleasedOverIt) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // down, moves, up
        int clicks;
    };
    // The third point lies 5 units inside the right side and 10 inside the lower y bound, so
    // returning anywhere on the button counts, not just to the point of the press.
    const Vec2 on{360, 640}, off{100, 100}, edge{455, 600};
    const Case cases[] = {
        {"down and up on it", {on, on}, 1},
        {"released elsewhere", {on, off}, 0},
        {"pressed elsewhere", {off, on}, 0},
        {"dragged away and back", {on, off, edge}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        Input::PointerDown(c.path.front());
        // Sends only the points between the first and the last; a path of two points has no moves
        // at all.
        for (size_t i = 1; i + 1 < c.path.size(); ++i) Input::PointerMove(c.path[i]);
        Input::PointerUp(c.path.back());
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(button->state(), SelectionState::Normal);
    }
}

TEST_F(ButtonTest, NotInteractableTakesThePressButDoesNotClick) {
    // The outer button sits on the canvas, an ancestor of the inner one, so it would receive a
    // press that the inner one let through.
    Button* outer = canvas->gameObject().AddComponent<Button>();
    int outerClicks = 0;
    outer->onClick.AddListener([&] { ++outerClicks; });

    button->interactable = false;
    Input::PointerDown({360, 640});
    EXPECT_EQ(button->state(), SelectionState::Disabled);
    Input::PointerUp({360, 640});

    button->interactable = true;
    auto* group = canvas->gameObject().AddComponent<CanvasGroup>();
    // The button itself is interactable again here; the group above it alone blocks the click.
    group->interactable = false;
    Input::PointerDown({360, 640});
    Input::PointerUp({360, 640});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(outerClicks, 0);  // the press did not fall through to the enclosing control

    group->interactable = true;
    button->Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TintFadesBetweenStateColours) {
    world.Step(0.016f);  // Start
    const ColorBlock& colors = button->colors;
    EXPECT_TRUE(Near(image->tint(), colors.normalColor));
    Input::PointerDown({360, 640});
    EXPECT_EQ(button->state(), SelectionState::Pressed);
    // Half the fade time must show the exact midpoint of the two colours.
    world.Step(colors.fadeDuration / 2);
    EXPECT_TRUE(Near(image->tint(), Lerp(colors.normalColor, colors.pressedColor, 0.5f)));
    world.Step(colors.fadeDuration / 2);
    EXPECT_TRUE(Near(image->tint(), colors.pressedColor));
    EXPECT_EQ(image->color, Color::White());  // the tint is kept apart from the colour

    Input::PointerUp({360, 640});
    button->interactable = false;
    world.Step(colors.fadeDuration);
    world.Step(colors.fadeDuration);
    EXPECT_EQ(button->state(), SelectionState::Disabled);
    EXPECT_TRUE(Near(image->tint(), colors.disabledColor));
}

TEST_F(ButtonTest, ScaleTransitionShrinksWhilePressed) {
    button->transition = SelectionTransition::Scale;
    // Starting from 2 instead of 1 shows that the pressed scale multiplies the button's own scale
    // and that release restores that scale.
    button->transform().SetLocalScale(2);
    Input::PointerDown({360, 640});
    EXPECT_FLOAT_EQ(button->transform().localScale().x, 2 * button->pressedScale);
    Input::PointerUp({360, 640});
    EXPECT_FLOAT_EQ(button->transform().localScale().x, 2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ListenersChangedDuringAClickTakeEffectAsDocumented) {
    int late = 0, removed = 0;
    int removedId = 0;
    button->onClick.AddListener([&] {
        button->onClick.AddListener([&] { ++late; });
        // The id is captured by reference because it is assigned only after this listener has been
        // added.
        button->onClick.RemoveListener(removedId);
    });
    removedId = button->onClick.AddListener([&] { ++removed; });
    button->Click();
    EXPECT_EQ(removed, 0);  // removed before its turn
    EXPECT_EQ(late, 0);     // added during the click: from the next one
    EXPECT_EQ(clicks, 1);
}
