/*
 * Drives simulated taps through engine::Input and a stepped world, and checks that the touch
 * effect is one object which is moved, raised and restarted instead of being created again. SetUp
 * installs and fills the resource table and loads scene 0 before it initializes the manager. The
 * tests then watch the effect through touchAnim() and through the children of the popup canvas.
 */
#include "puzzle/session/UserOperationManager.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "framework/PopupManager.h"
#include "framework/ResManager.h"
#include "puzzle/session/SessionTemplates.h"

namespace {

class UserOperationManagerTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Input::Reset();
        OrvoFramework::ResManager::Instance().SetTable(&table);
        Puzzle::RegisterSessionTemplates(table);
        world.RegisterScene(0, [](engine::World& w) { w.CreateObject("Start screen"); });
        world.RegisterScene(1, [](engine::World& w) { w.CreateObject("Board"); });
        world.LoadSceneNow(0);
        UserOperationManager::Initialize();
    }
    void TearDown() override { engine::Input::Reset(); }

    // Press and release both come before a single step of 0.02 s, so the whole tap falls in one
    // frame and a restarted animation is still near its beginning afterwards.
    void Touch(engine::Vec2 at) {
        engine::Input::PointerDown(at);
        engine::Input::PointerUp(at);
        world.Step(0.02f);
    }
    engine::Transform& canvas() { return OrvoFramework::PopupManager::Instance().dialogCanvas->transform(); }
    // Looks at direct children only; each name comparison adds 0 or 1 to the count.
    int EffectCount() {
        int n = 0;
        for (int i = 0; i < canvas().childCount(); ++i)
            n += canvas().GetChild(i)->gameObject().name() == "TouchSg";
        return n;
    }

    engine::ResourceTable table;
    engine::World world;
};

TEST_F(UserOperationManagerTest, EachTouchRestartsTheOneEffectAboveEveryPopup) {
    // The test expects this screen point to land on the canvas origin, within one unit.
    const engine::Vec2 centre{360, 640};
    Touch(centre);
    engine::SkeletonAnimation* effect = UserOperationManager::Instance().touchAnim();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->gameObject().activeInHierarchy());
    EXPECT_EQ(effect->transform().parent(), &canvas());
    EXPECT_NEAR(effect->transform().localPosition().x, 0, 1);
    EXPECT_NEAR(effect->transform().localPosition().y, 0, 1);
    // Runs the animation past 0.1 s, so the later check for less than 0.05 s can pass only if the
    // second touch restarted it.
    world.Step(0.2f);
    ASSERT_TRUE(effect->GetCurrent(0));
    EXPECT_GT(effect->GetCurrent(0)->trackTime, 0.1f);

    // A popup opened since: the next touch still draws above it, at the new point, from the start.
    engine::GameObject::Create("SomePopup", &canvas());
    Touch({centre.x + 100, centre.y - 50});
    EXPECT_EQ(UserOperationManager::Instance().touchAnim(), effect);
    EXPECT_EQ(EffectCount(), 1);
    // The last sibling is drawn on top, so the effect must have moved behind the popup in the
    // child order.
    EXPECT_EQ(effect->transform().GetSiblingIndex(), canvas().childCount() - 1);
    EXPECT_GT(effect->transform().localPosition().x, 50);
    EXPECT_LT(effect->transform().localPosition().y, -20);
    ASSERT_TRUE(effect->GetCurrent(0));
    EXPECT_EQ(effect->GetCurrent(0)->animationName, UserOperationManager::kAnimationName);
    EXPECT_FALSE(effect->GetCurrent(0)->loop);
    EXPECT_LT(effect->GetCurrent(0)->trackTime, 0.05f);
}

TEST_F(UserOperationManagerTest, TheEffectSurvivesASceneChange) {
    Touch({100, 100});
    // Held as a Ref so that it can be tested again after the scene load.
    engine::Ref<engine::SkeletonAnimation> effect = UserOperationManager::Instance().touchAnim();
    ASSERT_TRUE(effect);
    world.LoadSceneNow(1);
    world.Step(0.02f);
    ASSERT_TRUE(effect);
    Touch({200, 300});
    EXPECT_EQ(UserOperationManager::Instance().touchAnim(), effect.Get());
    EXPECT_TRUE(effect->gameObject().activeInHierarchy());
}

}  // namespace
