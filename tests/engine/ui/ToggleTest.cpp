/*
 * Clicks a toggle with simulated pointer input and checks that its state, its graphic and its
 * change notifications agree.
 */
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "UiTestScene.h"

using namespace engine;
using namespace engine::testing;

namespace {
class ToggleTest : public ::testing::Test, public UiTestScene {};
}  // namespace

TEST_F(ToggleTest, FlipsOnClickAndShowsItsGraphic) {
    Image* image = MakeImage("Toggle", T(MakeCanvas("canvas")), {260, 590, 200, 100});
    Image* check = MakeImage("Check", T(image), {0, 0, 20, 20});
    auto* toggle = image->gameObject().AddComponent<Toggle>();
    toggle->graphic = check;
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    world.Step(0.016f);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->enabled());

    // The toggle covers x 260..460 and y 590..690, so this press and release at its centre make
    // one click.
    Input::PointerDown({360, 640});
    Input::PointerUp({360, 640});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->enabled());
    toggle->SetIsOn(false);  // no change, no notification
    // The graphic still follows a silent change, but the listener is not called, so changes holds
    // just the click's false.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{false}));
}
