/*
 * Feeds pointer and key events into the static Input class and checks which routers and listeners
 * hear of them, and in what order. The routers of a test write tagged entries into one journal, so
 * a single comparison covers both the receiver and the sequence. Events are sent through the
 * fixture's Frame, which begins a frame, runs the events and then dispatches held. Input keeps its
 * state between calls, so the fixture resets it around each test.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// A router that writes every call into a shared journal and takes presses when told to.
class RecordingRouter : public PointerRouter {
public:
    // The journal is held by reference, so it must outlive the router; here it belongs to the
    // fixture while the routers are locals of the test body.
    RecordingRouter(std::vector<std::string>& journal, std::string tag, int priority, bool takes)
        : _journal(journal), _tag(std::move(tag)), _priority(priority), _takes(takes) {}

    int priority() const override { return _priority; }
    bool PointerDown(const PointerEvent&) override {
        // Logged before the answer is given, so a router that declines still shows that it was
        // asked.
        Log("down");
        return _takes;
    }
    void PointerMove(const PointerEvent& e) override {
        Log("move");
        // lastEvent is overwritten by move, held and up alike, but not by down. A frame with a
        // move ends with a held call, so the move needs its own copy to be checked afterwards.
        lastEvent = lastMove = e;
    }
    void PointerHeld(const PointerEvent& e) override {
        Log("held");
        lastEvent = lastHeld = e;
    }
    void PointerUp(const PointerEvent& e) override {
        Log("up");
        lastEvent = e;
    }
    bool IsOver(Vec2 p) const override { return overArea.Contains(p); }
    bool isUserInterface() const override { return ui; }

    PointerEvent lastEvent, lastMove, lastHeld;
    Rect overArea{};
    bool ui = false;

private:
    void Log(const char* what) { _journal.push_back(_tag + ":" + what); }
    std::vector<std::string>& _journal;
    std::string _tag;
    int _priority;
    bool _takes;
};

using Journal = std::vector<std::string>;

class InputRouting : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    // One frame as the loop runs it: begin, the frame's events, then the held dispatch.
    template <class Events>
    void Frame(Events events) {
        Input::BeginFrame();
        events();
        // Held comes after the events, so a release in the same frame has already ended the press
        // and no held call follows it.
        Input::DispatchHeld();
    }
    void Frame() {
        Frame([] {});
    }

    Journal journal;
};

}  // namespace

TEST_F(InputRouting, HigherPriorityRouterThatTakesThePressOwnsItToTheEnd) {
    RecordingRouter colliders(journal, "world", 0, true);
    RecordingRouter ui(journal, "ui", 10, true);
    Input::AddRouter(&colliders);  // added first, still asked second
    Input::AddRouter(&ui);

    Frame([] { Input::PointerDown({100, 100}); });
    Frame([] { Input::PointerMove({120, 100}); });
    Frame([] { Input::PointerUp({130, 100}); });

    // One held entry from three frames: the first frame only starts the press, the second moves
    // and then holds, and the third releases before the held dispatch.
    EXPECT_EQ(journal, (Journal{"ui:down", "ui:move", "ui:held", "ui:up"}));
}

TEST_F(InputRouting, LowerRouterGetsThePressOnlyWhenTheUpperDeclines) {
    RecordingRouter ui(journal, "ui", 10, false);
    RecordingRouter colliders(journal, "world", 0, true);
    // Added between the other two but lowest in priority, so it would be asked last; it stays
    // silent because "world" takes the press first.
    RecordingRouter below(journal, "below", -5, true);
    Input::AddRouter(&ui);
    Input::AddRouter(&below);
    Input::AddRouter(&colliders);

    Frame([] { Input::PointerDown({100, 100}); });
    Frame([] { Input::PointerMove({105, 100}); });
    Frame([] { Input::PointerUp({105, 100}); });

    EXPECT_EQ(journal, (Journal{"ui:down", "world:down", "world:move", "world:held", "world:up"}));
}

TEST_F(InputRouting, PressNobodyTakesSendsNothingMore) {
    RecordingRouter ui(journal, "ui", 10, false);
    Input::AddRouter(&ui);
    Frame([] { Input::PointerDown({1, 1}); });
    Frame([] { Input::PointerMove({50, 1}); });
    Frame([] { Input::PointerUp({50, 1}); });
    // The refusal stands for the whole press: the router is not asked again when the pointer moves
    // or lifts.
    EXPECT_EQ(journal, (Journal{"ui:down"}));
    EXPECT_FALSE(Input::pointerHeld());
}

TEST_F(InputRouting, HeldGoesOncePerFrameFromTheFrameAfterThePress) {
    RecordingRouter owner(journal, "o", 0, true);
    Input::AddRouter(&owner);

    Frame([] { Input::PointerDown({10, 10}); });
    EXPECT_EQ(journal, (Journal{"o:down"}));

    Frame([] {
        Input::PointerMove({20, 10});
        Input::PointerMove({30, 10});
    });
    Frame();
    // Held goes once per frame whatever the number of moves: two moves and one held in the second
    // frame, then a held alone in the empty third.
    EXPECT_EQ(journal, (Journal{"o:down", "o:move", "o:move", "o:held", "o:held"}));
    EXPECT_EQ(owner.lastEvent.delta, (Vec2{0, 0})) << "a still frame moved nothing since the last held frame";

    journal.clear();
    Frame([] { Input::PointerUp({30, 10}); });
    Frame();
    // Neither the frame of the release nor the one after it adds a held entry.
    EXPECT_EQ(journal, (Journal{"o:up"}));
}

TEST_F(InputRouting, PressReleasedInItsOwnFrameGetsNoHeldFrame) {
    RecordingRouter owner(journal, "o", 0, true);
    Input::AddRouter(&owner);
    Frame([] {
        Input::PointerDown({10, 10});
        Input::PointerUp({10, 10});
    });
    Frame();
    EXPECT_EQ(journal, (Journal{"o:down", "o:up"}));
}

TEST_F(InputRouting, EventsCarryPressPositionDeltaAndDragging) {
    RecordingRouter owner(journal, "o", 0, true);
    Input::AddRouter(&owner);
    Frame([] { Input::PointerDown({100, 200}); });
    Frame([] { Input::PointerMove({105, 200}); });
    EXPECT_FALSE(owner.lastMove.dragging) << "5 px is within the drag threshold";
    Frame([] {
        Input::PointerMove({102, 208});
        // Distance counts from the press at (100, 200): this point is 15 px away, while the
        // earlier (105, 200) was only 5.
        Input::PointerMove({100, 215});
    });
    EXPECT_TRUE(owner.lastMove.dragging);
    EXPECT_EQ(owner.lastMove.pressPosition, (Vec2{100, 200}));
    EXPECT_EQ(owner.lastMove.position, (Vec2{100, 215}));
    // (100, 215) minus the previous move's (102, 208) is (-2, 7).
    EXPECT_EQ(owner.lastMove.delta, (Vec2{-2, 7})) << "a move measures from the previous event";
    // The previous held frame ended at (105, 200), so both moves of this frame add up to (-5, 15).
    EXPECT_EQ(owner.lastHeld.delta, (Vec2{-5, 15})) << "a held frame measures from the previous held frame";
    Frame([] { Input::PointerUp({90, 215}); });
    // The release also measures from the event before it: (90, 215) minus (100, 215).
    EXPECT_EQ(owner.lastEvent.delta, (Vec2{-10, 0}));
    EXPECT_TRUE(owner.lastEvent.dragging);
}

TEST_F(InputRouting, RemovedOwnerGetsNothingFurther) {
    RecordingRouter owner(journal, "o", 0, true);
    RecordingRouter other(journal, "x", -1, true);
    Input::AddRouter(&owner);
    Input::AddRouter(&other);
    Frame([] { Input::PointerDown({1, 1}); });
    // The owner goes away in the middle of a press. The press is not handed on to "x", although
    // that router would accept one.
    Input::RemoveRouter(&owner);
    Frame([] { Input::PointerMove({40, 1}); });
    Frame([] { Input::PointerUp({40, 1}); });
    EXPECT_EQ(journal, (Journal{"o:down"}));
}

TEST_F(InputRouting, SecondDownWithoutUpReleasesTheFirstPress) {
    RecordingRouter owner(journal, "o", 0, true);
    Input::AddRouter(&owner);
    Frame([] { Input::PointerDown({1, 1}); });
    Frame([] { Input::PointerDown({50, 50}); });
    // Input makes up the missing release itself, and sends it before the new press is offered.
    EXPECT_EQ(journal, (Journal{"o:down", "o:up", "o:down"}));
    // The recorder does not store downs, so lastEvent is still the made-up release.
    EXPECT_EQ(owner.lastEvent.position, (Vec2{1, 1})) << "the lost release happens where the first press was";
}

TEST_F(InputRouting, PointerIsOverUIOnlyWhereAUserInterfaceRouterSaysSo) {
    RecordingRouter ui(journal, "ui", 10, true);
    ui.ui = true;
    ui.overArea = {0, 0, 100, 100};
    RecordingRouter world(journal, "world", 0, true);
    world.overArea = {0, 0, 720, 1280};  // answers, but is not the user interface
    Input::AddRouter(&ui);
    Input::AddRouter(&world);

    // (50, 50) lies in both areas, while (300, 50) lies only in the world's, whose router does not
    // call itself user interface.
    Frame([] { Input::PointerMove({50, 50}); });
    EXPECT_TRUE(Input::IsPointerOverUI());
    Frame([] { Input::PointerMove({300, 50}); });
    EXPECT_FALSE(Input::IsPointerOverUI());
    EXPECT_EQ(Input::pointerPosition(), (Vec2{300, 50}));
    EXPECT_TRUE(journal.empty()) << "hovering is not a press";
}

TEST_F(InputRouting, ActivityLastsForTheFrameOfAnEvent) {
    Frame([] { Input::PointerMove({5, 5}); });
    EXPECT_TRUE(Input::hadActivity());
    Frame();
    // A frame without events is enough to turn the flag off.
    EXPECT_FALSE(Input::hadActivity());
}

TEST_F(InputRouting, BackKeyIsDownForOneFrameAndRunsTheListeners) {
    int first = 0, second = 0;
    // This first registration serves only to be removed again; if the removal failed, one key
    // press would raise the count to 2.
    int firstId = Input::AddBackListener([&] { ++first; });
    int secondId = 0;
    // The first listener's removal of the second during dispatch must keep the second from running.
    Input::RemoveBackListener(firstId);
    // secondId is captured by reference because the second listener gets its id only after this
    // one is added.
    firstId = Input::AddBackListener([&] {
        ++first;
        Input::RemoveBackListener(secondId);
    });
    secondId = Input::AddBackListener([&] { ++second; });

    Frame([] { Input::KeyDown(Key::Back); });
    EXPECT_TRUE(Input::GetKeyDown(Key::Back));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Back));
    Input::RemoveBackListener(firstId);
    Frame([] { Input::KeyDown(Key::Back); });
    // The count stays at 1 because the listener was removed before the second key press.
    EXPECT_EQ(first, 1);
}
