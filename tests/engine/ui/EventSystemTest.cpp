/*
 * Drives pointer input through the UI and checks which graphic a point hits and which components
 * then receive the press, drag and click. The hit cases build a scene each and ask only for the
 * topmost target. The other tests call Input::PointerDown, PointerMove and PointerUp, then read
 * the outcome from a journal filled by probes or from a counting router placed below the UI. No
 * world step is needed between input and check, because the handlers run within the Input calls.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"

using namespace engine;
using namespace engine::testing;

namespace {

class EventSystemTest : public ::testing::Test, public UiTestScene {};

// Writes every pointer event it gets into a journal, and takes the ones it is told to take.
class PointerProbe : public Component {
public:
    // The journal is borrowed, and the probes of one test share it, so its entries give the order
    // of calls across objects.
    PointerProbe(std::vector<std::string>* journal, bool takeDown, bool takeDrag)
        : _journal(journal), _takeDown(takeDown), _takeDrag(takeDrag) {}
    // The result tells the event system whether the event was taken; false passes it on to the
    // next ancestor. Only down and begin are configurable, as these two decide who receives the
    // rest of the gesture.
    bool OnPointerDown(PointerEvent&) override { return Note("down", _takeDown); }
    bool OnPointerUp(PointerEvent&) override { return Note("up", true); }
    bool OnPointerClick(PointerEvent&) override { return Note("click", true); }
    bool OnBeginDrag(PointerEvent&) override { return Note("begin", _takeDrag); }
    bool OnDrag(PointerEvent&) override { return Note("drag", true); }
    bool OnEndDrag(PointerEvent&) override { return Note("end", true); }

private:
    // An entry joins object and event, such as "Child:down". It is written even when the event is
    // declined, so the journal also shows who was asked in vain.
    bool Note(const char* what, bool take) {
        _journal->push_back(gameObject().name() + ":" + what);
        return take;
    }
    std::vector<std::string>* _journal;
    bool _takeDown, _takeDrag;
};

}  // namespace

TEST(EventSystem, TopmostTargetIsHitFirst) {
    struct Case {
        const char* name;
        std::function<void(UiTestScene&)> build;
        std::string expected;  // at the screen centre
    };
    const Rect full{0, 0, 720, 1280};
    const Case cases[] = {
        {"later sibling above earlier",
         [full](UiTestScene& s) {
             Canvas* c = s.MakeCanvas("canvas");
             MakeImage("A", T(c), full);
             MakeImage("B", T(c), full);
         },
         "B"},
        {"child above its parent, even an earlier child",
         [full](UiTestScene& s) {
             Canvas* c = s.MakeCanvas("canvas");
             Image* parent = MakeImage("Parent", T(c), full);
             // Spans x 300..420 and y 600..680, so it contains the screen centre and competes with
             // Parent there.
             MakeImage("Child", T(parent), {300, 600, 120, 80});
             MakeImage("Sibling", T(c), {0, 0, 100, 100});
         },
         "Child"},
        {"higher sorting order first, whatever the creation order",
         [full](UiTestScene& s) {
             // High is created first, so it would lose if later canvases simply went on top.
             MakeImage("High", T(s.MakeCanvas("high", 5)), full);
             MakeImage("Low", T(s.MakeCanvas("low", 0)), full);
         },
         "High"},
        {"overlay above a camera canvas",
         [full](UiTestScene& s) {
             auto* cam = s.world.CreateObject("cam")->AddComponent<Camera>();
             // The camera canvas has the higher sorting order, 10 against 0, so the overlay can
             // win only by its render mode.
             Canvas* onCamera = s.MakeCanvas("camera canvas", 10);
             onCamera->renderMode = CanvasRenderMode::ScreenSpaceCamera;
             onCamera->worldCamera = cam;
             MakeImage("OnCamera", T(onCamera), full);
             MakeImage("Overlay", T(s.MakeCanvas("overlay", 0)), full);
         },
         "Overlay"},
        {"camera canvases by camera depth before sorting order",
         [full](UiTestScene& s) {
             auto* front = s.world.CreateObject("front")->AddComponent<Camera>();
             front->depth = 10;
             auto* back = s.world.CreateObject("back")->AddComponent<Camera>();
             Canvas* a = s.MakeCanvas("a", 0);
             a->renderMode = CanvasRenderMode::ScreenSpaceCamera;
             a->worldCamera = front;
             // The sorting orders, 50 here and 0 for the other canvas, point the opposite way to
             // the camera depths, so the result shows which is compared first.
             Canvas* b = s.MakeCanvas("b", 50);
             b->renderMode = CanvasRenderMode::ScreenSpaceCamera;
             b->worldCamera = back;
             MakeImage("FrontCamera", T(a), full);
             MakeImage("BackCamera", T(b), full);
         },
         "FrontCamera"},
        {"a group that does not block raycasts lets the pointer through",
         [full](UiTestScene& s) {
             Canvas* c = s.MakeCanvas("canvas");
             MakeImage("Below", T(c), full);
             Image* top = MakeImage("Top", T(c), full);
             MakeImage("TopChild", T(top), full);
             // The group sits on Top but must also let the pointer through TopChild, which has no
             // group of its own.
             top->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
         },
         "Below"},
        {"a fully transparent group still blocks",
         [full](UiTestScene& s) {
             Canvas* c = s.MakeCanvas("canvas");
             MakeImage("Below", T(c), full);
             Image* top = MakeImage("Top", T(c), full);
             top->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0);
         },
         "Top"},
        {"not a raycast target, disabled, inactive or masked away",
         [full](UiTestScene& s) {
             Canvas* c = s.MakeCanvas("canvas");
             MakeImage("Below", T(c), full);
             // Each of the next images comes after Below and would be hit in its place if its one
             // reason to be skipped were ignored. Mask itself does not reach the centre; Clipped
             // does, but only outside the mask.
             MakeImage("NoTarget", T(c), full)->raycastTarget = false;
             MakeImage("Disabled", T(c), full)->SetEnabled(false);
             MakeImage("Inactive", T(c), full)->gameObject().SetActive(false);
             Image* mask = MakeImage("Mask", T(c), {0, 0, 100, 100});
             mask->gameObject().AddComponent<RectMask>();
             MakeImage("Clipped", T(mask), full);
         },
         "Below"},
        {"nothing under the pointer",
         [full](UiTestScene& s) {
             MakeImage("Corner", T(s.MakeCanvas("c")), {0, 0, 10, 10});
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps canvases of earlier cases from being hit.
        UiTestScene scene;
        c.build(scene);
        // HitAt gives the name of the object hit, or an empty string when there is none.
        EXPECT_EQ(scene.HitAt({360, 640}), c.expected);
    }
}

TEST_F(EventSystemTest, PressGoesToTheNearestTakerAndClicksOnlyWhenReleasedOverIt) {
    std::vector<std::string> j;
    Canvas* c = MakeCanvas("canvas");
    MakeImage("Background", T(c), {0, 0, 720, 1280});  // a target without any handler
    Image* panel = MakeImage("Panel", T(c), {200, 500, 300, 300});
    panel->gameObject().AddComponent<PointerProbe>(&j, true, false);
    // On screen this is x 250..350, y 550..650, so (300, 600) hits the child, which declines the
    // press and leaves it to the panel.
    Image* child = MakeImage("Child", T(panel), {50, 50, 100, 100});
    child->gameObject().AddComponent<PointerProbe>(&j, false, false);

    Input::PointerDown({300, 600});
    Input::PointerUp({305, 605});
    EXPECT_EQ(j, (std::vector<std::string>{"Child:down", "Panel:down", "Panel:up", "Panel:click"}));

    j.clear();
    Input::PointerDown({300, 600});
    // Far enough to start a drag. The offer begins at the child that was hit, not at the panel
    // that took the press. As both decline, the press stays alive and the panel still gets its up.
    Input::PointerMove({100, 100});
    Input::PointerUp({100, 100});  // released outside: nobody takes the drag, and no click
    EXPECT_EQ(
        j, (std::vector<std::string>{"Child:down", "Panel:down", "Child:begin", "Panel:begin", "Panel:up"}));

    j.clear();
    Input::PointerDown({300, 600});
    Input::PointerMove({100, 100});
    Input::PointerUp({450, 750});  // back over the panel, outside the child: still a click
    // Only the last entry matters here; the ones before it are covered by the previous step.
    EXPECT_EQ(j.back(), "Panel:click");

    j.clear();
    Input::PointerDown({100, 100});  // on the background
    // The release lands on the child, but up and click belong to whoever took the press, and
    // nobody did.
    Input::PointerUp({300, 600});
    EXPECT_TRUE(j.empty());
}

TEST_F(EventSystemTest, DragTakenByAnAncestorEndsThePressWithoutClick) {
    std::vector<std::string> j;
    Canvas* c = MakeCanvas("canvas");
    Image* scroller = MakeImage("Scroller", T(c), {0, 0, 720, 1280});
    scroller->gameObject().AddComponent<PointerProbe>(&j, false, true);
    Image* button = MakeImage("Button", T(scroller), {300, 600, 120, 80});
    button->gameObject().AddComponent<PointerProbe>(&j, true, false);

    Input::PointerDown({350, 630});
    Input::PointerMove({350, 635});  // within the drag threshold
    EXPECT_EQ(j, (std::vector<std::string>{"Button:down"}));
    // Now 50 pixels from the press. The button declines the drag and the scroller takes it, so the
    // button gets its up at once, without a click. Both this move and the next reach the scroller
    // as drags.
    Input::PointerMove({350, 680});
    Input::PointerMove({350, 700});
    Input::PointerUp({350, 640});  // back over the button
    EXPECT_EQ(j, (std::vector<std::string>{"Button:down", "Button:begin", "Scroller:begin", "Button:up",
                                           "Scroller:drag", "Scroller:drag", "Scroller:end"}));
    // The press is forgotten after the gesture, so no object stays marked as pressed.
    EXPECT_EQ(eventSystem->pressObject(), nullptr);
}

TEST_F(EventSystemTest, UiTargetsTakeThePressAndAnswerForThePointer) {
    // Stands for whatever lies behind the UI, such as the game itself: it counts the presses that
    // get through and takes each one.
    struct Below : PointerRouter {
        int downs = 0;
        int priority() const override { return 0; }
        bool PointerDown(const PointerEvent&) override { return ++downs, true; }
    } below;
    Input::AddRouter(&below);
    Canvas* c = MakeCanvas("canvas");
    MakeImage("Blocker", T(c), {0, 0, 360, 1280});

    Input::PointerDown({100, 100});  // on the blocker: the UI takes it though nothing handles it
    Input::PointerUp({100, 100});
    EXPECT_EQ(below.downs, 0);
    // The answer still holds after the release, for the place where the pointer was last.
    EXPECT_TRUE(Input::IsPointerOverUI());
    Input::PointerDown({600, 100});  // beside it: the next router gets it
    Input::PointerUp({600, 100});
    EXPECT_EQ(below.downs, 1);
    EXPECT_FALSE(Input::IsPointerOverUI());

    eventSystem->SetEnabled(false);  // a disabled event system routes nothing
    // The same point that the blocker held back before now reaches the router below, taking the
    // count from 1 to 2.
    Input::PointerDown({100, 100});
    EXPECT_EQ(below.downs, 2);
    Input::PointerUp({100, 100});
    // Input keeps the pointer beyond this test, while the router is a local variable, so it must
    // be removed before the scope ends.
    Input::RemoveRouter(&below);
}
