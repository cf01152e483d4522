/*
 * Checks that a finished animation makes the component hide or destroy its object, according to
 * the close type. Each case builds its own world, so nothing carries over.
 */
#include "puzzle/screens/CloseOnAnimEnd.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/SkeletonAnimation.h"
#include "engine/World.h"

namespace {

using namespace engine;

TEST(CloseOnAnimEndTest, EndsItsObjectWhenAOneShotAnimationCompletes) {
    struct Case {
        CloseType type;
        bool loop;
        bool activeAfter, aliveAfter;
    };
    const Case cases[] = {
        {CloseType::Hide, false, false, true},
        {CloseType::Destroy, false, false, false},
        {CloseType::Hide, true, false, true},  // the first pass of a loop ends it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        World world;
        GameObject* object = world.CreateObject("Burst");
        auto* anim = object->AddComponent<SkeletonAnimation>();
        auto clip = std::make_shared<AnimationClip>("animation");
        clip->SetLength(0.3f);
        anim->AddClip(clip);
        object->AddComponent<CloseOnAnimEnd>()->closeType = c.type;
        // The Ref turns false once the object is destroyed, whereas the raw pointer could no
        // longer be tested.
        Ref<GameObject> ref(object);
        world.Step(0.02f);
        anim->SetAnimation(0, "animation", c.loop);
        // 30 steps of 0.02 s make 0.6 s, twice the 0.3 s clip.
        for (int i = 0; i < 30; ++i) world.Step(0.02f);
        EXPECT_EQ(bool(ref), c.aliveAfter);
        if (ref) {
            EXPECT_EQ(ref->activeSelf(), c.activeAfter);
        }
    }
}

}  // namespace
