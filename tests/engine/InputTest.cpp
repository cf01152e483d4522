/*
 * Feeds scripted pointer and back-key events into Input one frame at a time and checks who hears
 * of them and in what order. A test registers routers or back handlers, and these append short
 * strings to the fixture's journal as Input calls them. Comparing the whole journal therefore
 * proves order and absence as well as arrival. Input is reached through static calls, so its state
 * would outlive a test, and the fixture resets it on both sides of each one.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A router that writes every call into a shared journal and takes presses when told to.
class RecordingRouter : public PointerRouter {
public:
    // The journal is kept by reference and shared between routers, so their calls interleave in
    // one list. It must outlive the router.
    RecordingRouter(std::vector<std::string>& journal, std::string tag, int priority, bool takes)
        : _journal(journal), _tag(std::move(tag)), _priority(priority), _takes(takes) {}

    int priority() const override { return _priority; }
    // The result is what claims or declines the press. The event isn't stored, so after a down
    // `lastEvent` still holds whatever move, held or up came before it.
    bool PointerDown(const PointerEvent&) override {
        Log("down");
        return _takes;
    }
    void PointerMove(const PointerEvent& e) override {
        Log("move");
        // Kept twice because the held call at the end of the same frame overwrites `lastEvent`;
        // `lastMove` still shows the move itself.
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
    // Not journaled, so hover queries leave the expected call lists undisturbed.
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
    // Handlers capture locals of the test body by reference, so none may stay registered for the
    // next test.
    void TearDown() override { Input::Reset(); }

    // One frame as the loop runs it: begin, the frame's events, then the held dispatch.
    template <class Events>
    void Frame(Events events) {
        Input::BeginFrame();
        events();
        // Comes after the events, so a release in this frame has already ended the press by the
        // time held calls go out.
        Input::DispatchHeld();
    }
    void Frame() {
        Frame([] {});
    }

    // A fixture member, so it outlives the routers declared inside a test body.
    Journal journal;
};

}  // namespace

TEST_F(InputRouting, HigherPriorityRouterThatTakesThePressOwnsItToTheEnd) {
    RecordingRouter colliders(journal, "world", 0, true);
    RecordingRouter ui(journal, "ui", 10, true);
    Input::AddRouter(&colliders);  // added first, still asked second
    Input::AddRouter(&ui);

    Frame([] { Input::PointerDown({100, 100}); });
    // One move gives two entries, the move and then the frame's held call. The press and release
    // frames add no held.
    Frame([] { Input::PointerMove({120, 100}); });
    Frame([] { Input::PointerUp({130, 100}); });

    EXPECT_EQ(journal, (Journal{"ui:down", "ui:move", "ui:held", "ui:up"}));
}

TEST_F(InputRouting, LowerRouterGetsThePressOnlyWhenTheUpperDeclines) {
    RecordingRouter ui(journal, "ui", 10, false);
    RecordingRouter colliders(journal, "world", 0, true);
    RecordingRouter below(journal, "below", -5, true);
    // Priorities 10, -5, 0 go in, so neither the order of adding nor its reverse gives the
    // expected 10, 0. "below" would take the press but is not asked once "world" has.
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
    EXPECT_EQ(journal, (Journal{"ui:down"}));
    EXPECT_FALSE(Input::pointerHeld());
}

TEST_F(InputRouting, HeldGoesOncePerFrameFromTheFrameAfterThePress) {
    RecordingRouter owner(journal, "o", 0, true);
    Input::AddRouter(&owner);

    Frame([] { Input::PointerDown({10, 10}); });
    EXPECT_EQ(journal, (Journal{"o:down"}));

    // Two moves in one frame give two move calls but a single held; the empty frame after it adds
    // the second held.
    Frame([] {
        Input::PointerMove({20, 10});
        Input::PointerMove({30, 10});
    });
    Frame();
    EXPECT_EQ(journal, (Journal{"o:down", "o:move", "o:move", "o:held", "o:held"}));
    EXPECT_EQ(owner.lastEvent.delta, (Vec2{0, 0})) << "a still frame moved nothing since the last held frame";

    journal.clear();
    Frame([] { Input::PointerUp({30, 10}); });
    Frame();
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
    // From (105, 200) the moves go to (102, 208) and (100, 215). The last move's delta is (100 -
    // 102, 215 - 208) = (-2, 7), while the held delta spans both moves: (100 - 105, 215 - 200) =
    // (-5, 15).
    Frame([] {
        Input::PointerMove({102, 208});
        Input::PointerMove({100, 215});
    });
    EXPECT_TRUE(owner.lastMove.dragging);
    EXPECT_EQ(owner.lastMove.pressPosition, (Vec2{100, 200}));
    EXPECT_EQ(owner.lastMove.position, (Vec2{100, 215}));
    EXPECT_EQ(owner.lastMove.delta, (Vec2{-2, 7})) << "a move measures from the previous event";
    EXPECT_EQ(owner.lastHeld.delta, (Vec2{-5, 15})) << "a held frame measures from the previous held frame";
    // The release measures from the last position, (100, 215), hence (-10, 0).
    Frame([] { Input::PointerUp({90, 215}); });
    EXPECT_EQ(owner.lastEvent.delta, (Vec2{-10, 0}));
    EXPECT_TRUE(owner.lastEvent.dragging);
}

TEST_F(InputRouting, RemovedOwnerGetsNothingFurther) {
    RecordingRouter owner(journal, "o", 0, true);
    // Would accept a press, yet gets nothing below: a press whose owner is removed isn't handed to
    // the next router.
    RecordingRouter other(journal, "x", -1, true);
    Input::AddRouter(&owner);
    Input::AddRouter(&other);
    Frame([] { Input::PointerDown({1, 1}); });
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
    EXPECT_EQ(journal, (Journal{"o:down", "o:up", "o:down"}));
    // `lastEvent` is the up here, since the second down isn't recorded.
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

    // (50, 50) lies in both areas, (300, 50) only in the world's, so the second check fails if
    // `isUserInterface` is ignored.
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
    EXPECT_FALSE(Input::hadActivity());
}

TEST_F(InputRouting, BackKeyGoesDownTheChainByLayerAndStopsAtTheFirstTaker) {
    // Tag and result are captured by copy because the returned handler runs long after this call.
    // Its return value decides whether the key stops there.
    auto handler = [this](std::string tag, bool takes) {
        return [this, tag, takes] {
            journal.push_back(tag);
            return takes;
        };
    };
    // Added out of order: the chain orders them by layer, the newest of a layer first.
    Input::AddBackHandler(BackLayer::kScene, handler("scene", true));
    const int popup = Input::AddBackHandler(BackLayer::kPopup, handler("popup", false));
    const int host = Input::AddBackHandler(BackLayer::kHostOverlay, handler("host", false));
    Input::AddBackHandler(BackLayer::kScene, handler("newer scene", false));

    struct Case {
        const char* what;
        std::function<void()> change;
        Journal expected;
    };
    // The cases build on each other: each change edits the chain the previous case left, so their
    // order matters.
    const Case cases[] = {
        {"every layer, down to the scene that takes it", [] {}, {"host", "popup", "newer scene", "scene"}},
        {"a popup that takes it ends its way",
         [&] {
             Input::RemoveBackHandler(popup);
             Input::AddBackHandler(BackLayer::kPopup, handler("popup", true));
         },
         {"host", "popup"}},
        {"so does the host's overlay",
         [&] {
             Input::RemoveBackHandler(host);
             Input::AddBackHandler(BackLayer::kHostOverlay, handler("host", true));
         },
         {"host"}},
    };
    for (const Case& c : cases) {
        c.change();
        journal.clear();
        Frame([] { Input::KeyDown(Key::Back); });
        EXPECT_EQ(journal, c.expected) << c.what;
    }
    journal.clear();
    Frame();
    EXPECT_TRUE(journal.empty()) << "a press is handled once, in its frame";
}

TEST_F(InputRouting, BackHandlersMayRemoveThemselvesAndOthersDuringAPress) {
    // A popup that closes itself on the key: its handler goes (with what it captured) while it runs,
    // and it opens another popup whose handler must wait for the next press; the one beneath it that it
    // closed too never sees this press.
    int closing = 0, beneath = 0, opened = 0;
    auto big = std::make_shared<std::string>("closing popup");
    // Returns true, so if it were still called after its removal, "scene" would be missing from
    // the journal.
    beneath = Input::AddBackHandler(BackLayer::kPopup, [&] {
        journal.push_back("beneath");
        return true;
    });
    // `closing` is captured by reference because its id is assigned only after this lambda is
    // built; it is read when the key is pressed.
    closing = Input::AddBackHandler(BackLayer::kPopup, [&, big] {
        Input::RemoveBackHandler(closing);
        Input::RemoveBackHandler(beneath);
        opened = Input::AddBackHandler(BackLayer::kPopup, [&] {
            journal.push_back("opened");
            return true;
        });
        journal.push_back(*big);  // still alive: the press holds the handler it runs
        // Declining sends the key on, which shows that neither "beneath" nor the newly added
        // handler is visited by this press.
        return false;
    });
    Input::AddBackHandler(BackLayer::kScene, [&] {
        journal.push_back("scene");
        return true;
    });
    // Leaves the handler's copy as the sole owner, so the string dies with the handler. Destroying
    // the handler on removal would break the read of `*big`.
    big.reset();

    Frame([] { Input::KeyDown(Key::Back); });
    EXPECT_EQ(journal, (Journal{"closing popup", "scene"}));
    journal.clear();
    Frame([] { Input::KeyDown(Key::Back); });
    EXPECT_EQ(journal, (Journal{"opened"}));

    Input::RemoveBackHandler(opened);
    Input::RemoveBackHandler(opened);  // twice, or an id never given: ignored
    Input::RemoveBackHandler(-1);
    journal.clear();
    Frame([] { Input::KeyDown(Key::Back); });
    EXPECT_EQ(journal, (Journal{"scene"}));
}

TEST_F(InputRouting, AHandlerOfARunBeforeAResetIsNeverAnotherOne) {
    const int old = Input::AddBackHandler(BackLayer::kScene, [] { return true; });
    Input::Reset();
    bool reached = false;
    // If ids started over after a reset, this handler could get the same id as `old`, and the
    // removal below would take it out, leaving `reached` false.
    Input::AddBackHandler(BackLayer::kScene, [&] { return reached = true; });
    Input::RemoveBackHandler(old);  // its owner outlived the reset
    Frame([] { Input::KeyDown(Key::Back); });
    EXPECT_TRUE(reached);
}
