/*
 * Checks how SpriteAdapter scales background sprites against the camera's view. Each test puts the
 * adapter on a camera object, lists renderers with their fill models in Members, then calls Adapt
 * or steps the world and compares WorldSize with sizes worked out by hand. The fixture's screen,
 * headless device and world are shared by its helpers. Besides the fill models, the tests cover
 * repeated adapting, a view that changes with the screen, and members that have nothing to scale.
 */
#include "framework/SpriteAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AdaptationTestScreen.h"
#include "engine/GraphicsDevice.h"
#include "engine/World.h"
#include "framework/AdaptationCamera2D.h"

using namespace OrvoFramework;
using Fill = SpriteAdapter::EFillModel;

namespace {

// A 720 × 1280 screen (view 7.2 × 12.8 at the camera's 6.4) and sprites at 100 pixels per unit.
class SpriteAdapterTest : public ::testing::Test {
protected:
    engine::Sprite MakeSprite(int width, int height) {
        // Four bytes per pixel, all 255, make an opaque white image; the expected results depend
        // on its dimensions alone.
        std::vector<uint8_t> px(size_t(width * height * 4), 255);
        return engine::Sprite::FromTexture(device->CreateTexture(width, height, px.data()));
    }
    engine::SpriteRenderer* MakeRenderer(engine::Sprite sprite, engine::Transform* parent = nullptr) {
        engine::GameObject* object = world.CreateObject("Background");
        if (parent) object->transform().SetParent(parent, false);
        auto* renderer = object->AddComponent<engine::SpriteRenderer>();
        renderer->sprite = std::move(sprite);
        return renderer;
    }
    SpriteAdapter* MakeAdapter() {
        engine::GameObject* object = world.CreateObject("Main Camera");
        camera = object->AddComponent<engine::Camera>();
        return object->AddComponent<SpriteAdapter>();
    }

    // Members are destroyed in reverse order, so the world and its renderers go before the device
    // that created their textures.
    fwtest::ScopedScreen screen{720, 1280};
    std::unique_ptr<engine::GraphicsDevice> device = engine::GraphicsDevice::CreateHeadless(720, 1280);
    engine::World world;
    engine::Camera* camera = nullptr;
};

}  // namespace

TEST_F(SpriteAdapterTest, EachFillModelFitsTheViewAndRepeatingChangesNothing) {
    struct Case {
        const char* name;
        int width, height;  // sprite pixels
        float parentScale;
        Fill model;
        engine::Vec2 world;  // expected world size
    };
    // A 200 × 100 sprite measures 2 × 1 units, so filling the width takes a scale of 3.6 and
    // filling the height 12.8. ShowAll uses the smaller and gives 7.2 × 3.6; Full uses the larger
    // and gives 25.6 × 12.8, which covers the view. Under a parent scaled by 2 the world size must
    // still be 7.2 × 3.6, so the local scale has to come out as 1.8.
    const Case cases[] = {
        {"wide, show all: fits the width", 200, 100, 1, Fill::ShowAll, {7.2f, 3.6f}},
        {"wide, full: fits the height", 200, 100, 1, Fill::Full, {25.6f, 12.8f}},
        {"wide, with height", 200, 100, 1, Fill::WithHeight, {25.6f, 12.8f}},
        {"wide, with width", 200, 100, 1, Fill::WithWidth, {7.2f, 3.6f}},
        {"tall, show all: fits the height", 100, 400, 1, Fill::ShowAll, {3.2f, 12.8f}},
        {"tall, full: fits the width", 100, 400, 1, Fill::Full, {7.2f, 28.8f}},
        {"tall, with height", 100, 400, 1, Fill::WithHeight, {3.2f, 12.8f}},
        {"tall, with width", 100, 400, 1, Fill::WithWidth, {7.2f, 28.8f}},
        {"design-shaped, show all", 720, 1280, 1, Fill::ShowAll, {7.2f, 12.8f}},
        {"design-shaped, full", 720, 1280, 1, Fill::Full, {7.2f, 12.8f}},
        {"under a scaled parent", 200, 100, 2, Fill::ShowAll, {7.2f, 3.6f}},
    };
    SpriteAdapter* adapter = MakeAdapter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* parent = world.CreateObject("Parent");
        parent->transform().SetLocalScale(c.parentScale);
        engine::SpriteRenderer* renderer = MakeRenderer(MakeSprite(c.width, c.height), &parent->transform());
        // Replaces the whole list, so renderers left in the world by earlier cases are no longer
        // adapted.
        adapter->Members = {{renderer, c.model}};
        adapter->Adapt();
        EXPECT_NEAR(renderer->WorldSize().x, c.world.x, 1e-3f);
        EXPECT_NEAR(renderer->WorldSize().y, c.world.y, 1e-3f);

        engine::Vec3 scale = renderer->transform().localScale();
        world.Step(0.016f);  // LateUpdate adapts again on the unchanged view
        adapter->Adapt();
        // A fit multiplied onto the present scale, instead of worked out from the sprite's own
        // size, would drift on these extra passes.
        EXPECT_NEAR(renderer->transform().localScale().x, scale.x, 1e-5f);
        EXPECT_NEAR(renderer->transform().localScale().y, scale.y, 1e-5f);
    }
}

TEST_F(SpriteAdapterTest, FollowsTheCameraAdapterInTheSameFrame) {
    fwtest::ScopedScreen tall(1080, 2340);
    engine::GameObject* object = world.CreateObject("Main Camera");
    object->AddComponent<engine::Camera>();
    object->AddComponent<AdaptationCamera2D>();
    auto* adapter = object->AddComponent<SpriteAdapter>();
    engine::SpriteRenderer* renderer = MakeRenderer(MakeSprite(720, 1280));
    adapter->Members = {{renderer, Fill::WithHeight}};
    world.Step(0.016f);
    // The view keeps a width of 7.2 on this tall screen: 7.2 × 2340 / 1080 = 15.6 high.
    EXPECT_NEAR(renderer->WorldSize().y, 15.6f, 1e-3f);

    engine::Screen::SetSize(1536, 2048);
    world.Step(0.016f);
    // Here a width of 7.2 would leave a height of 9.6, so the expected view stays at 12.8 high.
    EXPECT_NEAR(renderer->WorldSize().y, 12.8f, 1e-3f);
}

TEST_F(SpriteAdapterTest, AMemberWithoutASpriteIsSkipped) {
    SpriteAdapter* adapter = MakeAdapter();
    engine::SpriteRenderer* empty = MakeRenderer({});
    engine::SpriteRenderer* good = MakeRenderer(MakeSprite(100, 100));
    // The usable member comes last, so its result shows that the two before it did not end the
    // pass.
    adapter->Members = {{empty, Fill::Full}, {nullptr, Fill::Full}, {good, Fill::WithWidth}};
    adapter->Adapt();
    EXPECT_EQ(empty->transform().localScale(), engine::Vec3(1, 1, 1));
    EXPECT_NEAR(good->WorldSize().x, 7.2f, 1e-3f);
}
