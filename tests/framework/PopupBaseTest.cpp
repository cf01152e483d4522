/*
 * Takes a popup through opening, its first frame and closing, using a subclass that counts how
 * often its hooks run. Each test makes a World before it builds objects, then puts the popup on an
 * object with or without a working animator. That choice decides the timing: without one, Close
 * has finished when it returns, while with one the tests must step the world until the popup is
 * hidden. A hook that runs twice shows as a 2 in its counter.
 */
#include "framework/PopupBase.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "framework/PopupAnimations.h"

using namespace OrvoFramework;

namespace {

class ProbePopup : public PopupBase {
public:
    int closed = 0, animEnded = 0, awoken = 0, started = 0;

protected:
    void AwakeProc() override { ++awoken; }
    void StartProc() override { ++started; }
    void OnPopAnimEnd() override { ++animEnded; }
    // Counts first, then still runs the base version, so the probe observes the close without
    // replacing what the base does in it.
    void OnClose() override {
        ++closed;
        PopupBase::OnClose();
    }
};

enum class AnimatorKind { None, WithoutController, Default };

ProbePopup* MakePopup(AnimatorKind kind) {
    engine::RectTransform* root = engine::RectTransform::Create("Probe", nullptr);
    engine::GameObject& object = root->gameObject();
    if (kind == AnimatorKind::WithoutController) object.AddComponent<engine::Animator>();
    // The animator has to be there before the popup component, because AddComponent already wakes
    // the popup: the first-frame test reads `awoken` as 1 before any step.
    if (kind == AnimatorKind::Default) PopupAnimations::AddDefault(object);
    return object.AddComponent<ProbePopup>();
}

// Without a usable animator the popup hides and runs OnClose within the Close call itself.
TEST(PopupBase, ClosesAtOnceWithoutAnAnimatedController) {
    for (AnimatorKind kind : {AnimatorKind::None, AnimatorKind::WithoutController}) {
        SCOPED_TRACE(int(kind));
        engine::World world;
        ProbePopup* popup = MakePopup(kind);
        int listened = 0;
        popup->SetCloseListener([&] { ++listened; });
        EXPECT_EQ(popup->animEnded, 1) << "no opening animation to wait for";

        popup->ClickClose();
        EXPECT_FALSE(popup->gameObject().activeSelf());
        EXPECT_EQ(popup->closed, 1);
        EXPECT_EQ(listened, 1);

        popup->Close();
        EXPECT_EQ(popup->closed, 1) << "a second Close does nothing";
        EXPECT_EQ(listened, 1);
    }
}

TEST(PopupBase, CloseTwiceDuringTheAnimationClosesOnce) {
    engine::World world;
    ProbePopup* popup = MakePopup(AnimatorKind::Default);
    world.Step(0.02f);
    popup->Close();
    EXPECT_TRUE(popup->gameObject().activeSelf()) << "the close animation plays first";
    EXPECT_TRUE(popup->isClosing());
    world.Step(0.02f);
    popup->Close();
    // Thirty steps of 0.02 s give 0.6 s, enough for the close animation to end; the second Close
    // fell inside it and must not add another OnClose.
    for (int i = 0; i < 30; ++i) world.Step(0.02f);
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_EQ(popup->closed, 1);
    popup->Close();
    EXPECT_EQ(popup->closed, 1);
}

TEST(PopupBase, FirstFrameStretchesOverTheParentOnce) {
    engine::World world;
    engine::RectTransform* parent = engine::RectTransform::Create("Parent", nullptr);
    engine::RectTransform* rect = engine::RectTransform::Create("Probe", &parent->transform());
    rect->sizeDelta = {300, 200};
    rect->transform().SetLocalPosition({12, 34, 0});
    rect->transform().SetLocalScale(0.5f);
    auto* popup = rect->gameObject().AddComponent<ProbePopup>();
    EXPECT_EQ(popup->awoken, 1);
    EXPECT_EQ(popup->started, 0);
    world.Step(0.02f);
    EXPECT_EQ(popup->started, 1);
    EXPECT_EQ(rect->anchorMin, (engine::Vec2{0, 0}));
    EXPECT_EQ(rect->anchorMax, (engine::Vec2{1, 1}));
    EXPECT_EQ(rect->sizeDelta, (engine::Vec2{0, 0}));
    EXPECT_EQ(rect->transform().localPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(rect->transform().localScale(), (engine::Vec3{1, 1, 1}));
}

TEST(PopupBase, EveryOpeningRaisesOnDialogShow) {
    engine::World world;
    std::vector<PopupBase*> shown;
    // Listens before the popup is built, since the first opening happens inside MakePopup and a
    // later listener would record only the reopening.
    PopupBase::onDialogShow().AddListener([&](PopupBase* p) { shown.push_back(p); });
    ProbePopup* popup = MakePopup(AnimatorKind::None);
    popup->Close();
    popup->gameObject().SetActive(true);
    EXPECT_EQ(shown, (std::vector<PopupBase*>{popup, popup}));
}

}  // namespace
