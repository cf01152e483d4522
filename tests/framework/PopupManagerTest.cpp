/*
 * Checks that PopupManager builds popups from templates named after their classes, keeps one
 * reusable instance of each, stacks them by last shown and closes them, with or without an
 * animation. The popups count their own hooks, so a test can tell a new opening from a mere move
 * to the top and a finished close from one under way. Popups without an animator open and close at
 * once; animated ones need world steps to get through both phases. The last tests send the back
 * key through the topmost popup's close button.
 */
#include "framework/PopupManager.h"

#include <gtest/gtest.h>

#include "engine/ResourceTable.h"
#include "engine/ui/RectTransform.h"
#include "framework/PopupAnimations.h"

using namespace OrvoFramework;

namespace {

class CountingPopup : public PopupBase {
public:
    int shown = 0, hidden = 0, animEnded = 0, closed = 0;

protected:
    void OnEnableProc() override { ++shown; }
    void OnDisableProc() override { ++hidden; }
    void OnPopAnimEnd() override { ++animEnded; }
    // Counts first and then hands on to the base, so the count is added without taking away what
    // the base does on closing.
    void OnClose() override {
        ++closed;
        PopupBase::OnClose();
    }
};
// Separate empty classes are needed because both the template and the pooled instance are found by
// class name.
class PopupA : public CountingPopup {};
class PopupB : public CountingPopup {};
class AnimatedPopup : public CountingPopup {};
class MissingPopup : public CountingPopup {};
class WrongPopup : public CountingPopup {};

template <class T>
void RegisterPopup(bool animated) {
    engine::ResourceTable::Instance().RegisterTemplate(
        engine::SimpleTypeName<T>(), [animated](engine::Transform* parent) {
            // The tree is called "root" on purpose: a popup that ends up named "PopupA" got that
            // name from the manager, not from its template.
            engine::RectTransform* root = engine::RectTransform::Create("root", parent);
            root->gameObject().AddComponent<T>();
            engine::RectTransform::Create("Panel", &root->transform());
            // Added after the popup component on purpose: the popup must still find its animator.
            if (animated) PopupAnimations::AddDefault(root->gameObject(), "Panel");
            return &root->gameObject();
        });
}

class PopupManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPopup<PopupA>(false);
        RegisterPopup<PopupB>(false);
        RegisterPopup<AnimatedPopup>(true);
        // A template under the name of one class that builds another.
        engine::ResourceTable::Instance().RegisterTemplate("WrongPopup", [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("root", parent);
            root->gameObject().AddComponent<PopupA>();
            return &root->gameObject();
        });
    }
    // Frames of 0.02 s, with a tolerance so that rounding in `t` does not add one.
    void StepFor(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f) world.Step(0.02f);
    }

    engine::World world;
    // Has to be declared after `world`, since members are initialised in order and the manager is
    // created in that world. The templates are registered later, in SetUp, which is early enough
    // because they are looked up when a dialog is shown.
    PopupManager* manager = PopupManager::TryInstance();
};

TEST_F(PopupManagerTest, BuildsItsCameraAndCanvas) {
    ASSERT_TRUE(manager->uiCamera);
    ASSERT_TRUE(manager->dialogCanvas);
    EXPECT_EQ(manager->uiCamera->gameObject().name(), "Camera");
    EXPECT_EQ(manager->uiCamera->clearFlags, engine::CameraClear::DepthOnly);
    // 1024 is 1 << 10, the bit of layer 10, so this camera draws the layer the canvas is on and no
    // other.
    EXPECT_EQ(manager->uiCamera->cullingMask, 1024u);
    EXPECT_EQ(manager->dialogCanvas->gameObject().layer(), 10);
    EXPECT_EQ(manager->dialogCanvas->worldCamera.Get(), manager->uiCamera.Get());
    EXPECT_EQ(manager->dialogCanvas->sortingOrder, 6);
}

TEST_F(PopupManagerTest, TheLatestShownPopupIsOnTop) {
    PopupA* a = manager->ShowDialog<PopupA>();
    PopupB* b = manager->ShowDialog<PopupB>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->gameObject().name(), "PopupA");
    // Among siblings the one with the higher index is drawn later, which puts it on top.
    EXPECT_GT(b->transform().GetSiblingIndex(), a->transform().GetSiblingIndex());

    // Shown again while still open: moved on top of B without a second opening.
    EXPECT_EQ(manager->ShowDialog<PopupA>(), a);
    EXPECT_GT(a->transform().GetSiblingIndex(), b->transform().GetSiblingIndex());
    EXPECT_EQ(a->shown, 1);

    // Closed and shown again: the same instance, opened anew, on top.
    b->Close();
    a->Close();
    // Both popups have no animator and are already closed at this point, so showing them counts as
    // a new opening.
    EXPECT_EQ(manager->ShowDialog<PopupB>(), b);
    EXPECT_EQ(manager->ShowDialog<PopupA>(), a);
    EXPECT_GT(a->transform().GetSiblingIndex(), b->transform().GetSiblingIndex());
    EXPECT_EQ(a->shown, 2);
}

TEST_F(PopupManagerTest, AMissingOrMismatchedTemplateGivesNothingAndPoolsNothing) {
    EXPECT_EQ(manager->ShowDialog<MissingPopup>(), nullptr);
    EXPECT_EQ(manager->Pooled("MissingPopup"), nullptr);
    EXPECT_EQ(manager->ShowDialog<WrongPopup>(), nullptr);
    EXPECT_EQ(manager->Pooled("WrongPopup"), nullptr);
    // A step lets objects marked for destruction go, so the child count shows that the mismatched
    // tree was removed as well.
    world.Step(0.02f);
    EXPECT_FALSE(manager->IsShowing());
    EXPECT_EQ(manager->dialogCanvas->transform().childCount(), 0);
}

TEST_F(PopupManagerTest, IsShowingLastsThroughBothAnimations) {
    AnimatedPopup* popup = manager->ShowDialog<AnimatedPopup>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->animator);
    EXPECT_TRUE(manager->IsShowing());
    EXPECT_EQ(popup->animEnded, 0) << "the opening animation has not played yet";

    StepFor(PopupAnimations::kOpenSeconds + 0.1f);
    EXPECT_EQ(popup->animEnded, 1);
    EXPECT_TRUE(manager->IsShowing());

    popup->Close();
    // While the close animation plays, the popup still counts as showing and OnClose has not run.
    // The limit of 100 frames, or 2 s, stops the loop if the popup never hides.
    int frames = 0;
    while (popup->gameObject().activeSelf() && frames < 100) {
        EXPECT_TRUE(manager->IsShowing());
        EXPECT_EQ(popup->closed, 0);
        world.Step(0.02f);
        ++frames;
    }
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_GE(frames * 0.02f, PopupAnimations::kCloseSeconds) << "closed before its animation played";
    EXPECT_FALSE(manager->IsShowing());
    EXPECT_EQ(popup->closed, 1);
    EXPECT_EQ(popup->hidden, 1);
}

TEST_F(PopupManagerTest, ShowingAgainDuringTheCloseKeepsThePopupOpen) {
    AnimatedPopup* popup = manager->ShowDialog<AnimatedPopup>();
    StepFor(0.4f);
    popup->Close();
    // Stops partway through the close animation, so that the popup is still active when it is
    // shown again.
    StepFor(0.06f);
    ASSERT_TRUE(popup->isClosing());

    EXPECT_EQ(manager->ShowDialog<AnimatedPopup>(), popup);
    // Long enough for the interrupted close to have finished if it were still pending.
    StepFor(1);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_EQ(popup->closed, 0);
    // Showing during the close is a second opening, with its own hook call and opening animation.
    // Showing a popup that is fully open, by contrast, leaves the count at 1.
    EXPECT_EQ(popup->shown, 2);
    EXPECT_EQ(popup->animEnded, 2);
    EXPECT_TRUE(popup->animator->GetBool("IsOpen"));

    // And it can still be closed normally afterwards.
    popup->Close();
    StepFor(0.5f);
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_EQ(popup->closed, 1);
}

TEST_F(PopupManagerTest, CloseDialogAndHideAllDialog) {
    PopupA* a = manager->ShowDialog<PopupA>();
    PopupB* b = manager->ShowDialog<PopupB>();
    manager->CloseDialog("PopupA");
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_EQ(a->closed, 1);
    EXPECT_TRUE(b->gameObject().activeSelf());

    // Reopens A so that both popups are open when everything is hidden. The count of 1 below is
    // from the CloseDialog before.
    manager->ShowDialog<PopupA>();
    manager->HideAllDialog();
    EXPECT_FALSE(manager->IsShowing());
    EXPECT_EQ(a->closed, 1) << "hiding all runs no OnClose";
    EXPECT_EQ(b->closed, 0);
}

}  // namespace

namespace {

/// Gives a pooled popup a close button that closes it; `shown` false leaves the button hidden.
engine::Button* GiveCloseButton(PopupBase& popup, bool shown = true) {
    engine::RectTransform* rt = engine::RectTransform::Create("btnClose", &popup.transform());
    auto* button = rt->gameObject().AddComponent<engine::Button>();
    // The handler keeps a reference to the popup, so the button must not outlive it; as a child of
    // the popup it goes away with it.
    button->onClick.AddListener([&popup] { popup.Close(); });
    rt->gameObject().SetActive(shown);
    popup.closeButton = button;
    return button;
}

}  // namespace

TEST_F(PopupManagerTest, TheBackKeyClosesOnlyTheTopmostOpenPopupThroughItsCloseButton) {
    EXPECT_FALSE(manager->HandleBackKey()) << "no popup: the key goes on to the host";

    PopupA* a = manager->ShowDialog<PopupA>();
    PopupB* b = manager->ShowDialog<PopupB>();
    world.Step(0.02f);
    GiveCloseButton(*a);
    engine::Button* bClose = GiveCloseButton(*b);

    struct Case {
        const char* name;
        bool bButtonShown, bButtonInteractable;
        bool aOpenAfter, bOpenAfter;
    };
    // The case that closes B comes last, because the check after the loop relies on A being the
    // only popup left.
    const Case cases[] = {
        {"hidden close button: the popup keeps the key and stays", false, true, true, true},
        {"disabled close button: the same", true, false, true, true},
        {"shown close button: the topmost closes, the one beneath stays", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // B is open and on top at the start of each case, whatever the case before did.
        manager->ShowDialog<PopupB>();
        world.Step(0.02f);
        bClose->gameObject().SetActive(c.bButtonShown);
        bClose->interactable = c.bButtonInteractable;
        EXPECT_TRUE(manager->HandleBackKey()) << "an open popup always takes the key";
        world.Step(0.02f);
        EXPECT_EQ(a->gameObject().activeSelf(), c.aOpenAfter);
        EXPECT_EQ(b->gameObject().activeSelf(), c.bOpenAfter);
    }
    // Next press: A is the topmost now; then nothing is left.
    EXPECT_TRUE(manager->HandleBackKey());
    world.Step(0.02f);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(manager->HandleBackKey());
}

TEST_F(PopupManagerTest, TheBackKeySkipsAPopupThatIsAlreadyClosing) {
    PopupA* a = manager->ShowDialog<PopupA>();
    AnimatedPopup* top = manager->ShowDialog<AnimatedPopup>();
    world.Step(0.02f);
    GiveCloseButton(*a);
    GiveCloseButton(*top);
    // Lets the opening animation end first, so that Close starts the closing one and the popup
    // stays active for a while.
    StepFor(0.6f);
    top->Close();
    world.Step(0.02f);
    ASSERT_TRUE(top->isClosing());
    // The closing popup is still visible above A but is passed over, so the key press goes to A
    // instead of being lost on it.
    EXPECT_EQ(manager->Topmost(), a);
    EXPECT_TRUE(manager->HandleBackKey());
    world.Step(0.02f);
    EXPECT_FALSE(a->gameObject().activeSelf());
}
