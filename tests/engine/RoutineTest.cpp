/*
 * Runs coroutines on a component and checks when they start, resume, stop and are destroyed. A
 * routine appends strings to a shared journal as it runs, and a Guard among its locals appends one
 * more when the coroutine frame goes, so comparing the journal with a full expected list checks
 * order as well as content. The tests start routines with StartRoutine, move time on with
 * World::Step and ask the returned handle whether the routine still runs.
 */
#include "engine/Routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/World.h"

using namespace engine;

namespace {

using Notes = std::vector<std::string>;

struct Host : Component {};

// Notes its own end, so a test sees when a routine's frame (and its locals) is destroyed.
struct Guard {
    Notes* notes;
    std::string name;
    // Runs when the body finishes and also when a suspended frame is destroyed, because the guard
    // is stored in the coroutine frame.
    ~Guard() { notes->push_back(name + " gone"); }
};

// The pointer is kept across the wait, so the journal must outlive the routine. On a normal finish
// the guard's note comes after "after".
Routine WaitThenNote(Notes* notes, float seconds) {
    Guard guard{notes, "wait"};
    notes->push_back("before");
    co_await WaitSeconds(seconds);
    notes->push_back("after");
}

Routine RealWaitThenNote(Notes* notes, float seconds) {
    co_await WaitRealtime(seconds);
    notes->push_back("real");
}

// Has no exit of its own, so "loop gone" can appear only when something stops the routine from
// outside.
Routine EveryFrame(Notes* notes) {
    Guard guard{notes, "loop"};
    for (int i = 0;; ++i) {
        notes->push_back("frame " + std::to_string(i));
        co_await NextFrame();
    }
}

Routine Child(Notes* notes) {
    Guard guard{notes, "child"};
    notes->push_back("child begins");
    co_await NextFrame();
    notes->push_back("child ends");
}

// Awaits two children in turn. The guards show that a child's frame is gone before the parent
// resumes, and that the child goes first when both are torn down.
Routine Parent(Notes* notes) {
    Guard guard{notes, "parent"};
    notes->push_back("parent begins");
    co_await Child(notes);
    notes->push_back("parent resumes");
    co_await Child(notes);
    notes->push_back("parent ends");
}

// Reads the flag through a pointer at each check, so a test can change it between frames.
Routine Until(Notes* notes, const bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    notes->push_back("flag seen");
}

// With waitFirst false, the deactivation happens while StartRoutine is still executing the body;
// with true, it happens during a later resume.
Routine DeactivateOwnHost(Notes* notes, GameObject* host, bool waitFirst) {
    Guard guard{notes, "routine"};
    if (waitFirst) co_await NextFrame();
    host->SetActive(false);
    notes->push_back("deactivated");
    co_await NextFrame();
    notes->push_back("ran on after deactivation");
}

// Starts EveryFrame from its Update the first time it runs.
struct StartsInUpdate : Component {
    Notes* notes = nullptr;
    bool started = false;
    void Update() override {
        if (started) return;
        started = true;
        notes->push_back("start");
        // The body runs to its first wait inside this call, so "frame 0" is noted before Update
        // returns.
        StartRoutine(EveryFrame(notes));
    }
    void LateUpdate() override { notes->push_back("late"); }
};

class RoutineTest : public ::testing::Test {
protected:
    Notes notes;  // declared before the world: routines still write here while the world goes away
    World world;
    GameObject* object = world.CreateObject("host");
    Host* host = object->AddComponent<Host>();
};

}  // namespace

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnce) {
    RoutineHandle handle = host->StartRoutine(WaitThenNote(&notes, 1));
    EXPECT_EQ(notes, (Notes{"before"}));
    EXPECT_TRUE(handle.IsRunning());
    EXPECT_EQ(world.routines().RunningCount(), 1u);
}

// A wait ends at the first frame whose summed time reaches it: 0.25 s at 0.1 s takes 3 frames,
// since 0.2 is too short and 0.3 is enough. Exact multiples such as 0.3 s must not slip to a
// fourth frame through float rounding.
TEST_F(RoutineTest, WaitSecondsResumesAfterTheRightNumberOfFrames) {
    struct Case {
        float dt, seconds;
        int frames;
    } cases[] = {{0.1f, 0.3f, 3}, {1 / 60.f, 0.5f, 30}, {0.02f, 0.1f, 5}, {0.25f, 1, 4}, {0.1f, 0.25f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.dt);
        notes.clear();
        world.Step(c.dt);
        RoutineHandle handle = host->StartRoutine(WaitThenNote(&notes, c.seconds));
        int frames = 0;
        // The cap turns a wait that doesn't end into a failed count instead of a hang.
        while (handle.IsRunning() && frames < 1000) {
            world.Step(c.dt);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(notes, (Notes{"before", "after", "wait gone"}));
    }
}

TEST_F(RoutineTest, GameTimeWaitsFreezeAtTimeScaleZeroButRealTimeWaitsGoOn) {
    host->StartRoutine(WaitThenNote(&notes, 0.5f));
    host->StartRoutine(RealWaitThenNote(&notes, 0.5f));
    world.SetTimeScale(0);
    // Ten frames make 1 s of real time, enough for the 0.5 s real-time wait, while game time gains
    // nothing.
    for (int i = 0; i < 10; ++i) world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"before", "real"}));
    world.SetTimeScale(1);
    // The game-time wait still needs its full 0.5 s, which is five frames, because none of it
    // elapsed during the freeze.
    for (int i = 0; i < 5; ++i) world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"before", "real", "after", "wait gone"}));
}

// "late" directly after "frame 0" shows that the routine isn't resumed again in the frame that
// started it. In the second frame it resumes before LateUpdate.
TEST_F(RoutineTest, NextFrameFromUpdateResumesInTheNextFrame) {
    object->AddComponent<StartsInUpdate>()->notes = &notes;
    world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"start", "frame 0", "late"}));
    world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"start", "frame 0", "late", "frame 1", "late"}));
}

TEST_F(RoutineTest, StopsWhenItsHostIsDeactivated) {
    RoutineHandle handle = host->StartRoutine(EveryFrame(&notes));
    world.Step(0.1f);
    object->SetActive(false);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(notes, (Notes{"frame 0", "frame 1", "loop gone"})) << "its locals are destroyed at once";
    object->SetActive(true);
    world.Step(0.1f);
    EXPECT_EQ(notes.size(), 3u) << "reactivation does not bring it back";
}

TEST_F(RoutineTest, StopsWhenItsHostIsDestroyed) {
    RoutineHandle handle = host->StartRoutine(Parent(&notes));
    world.Destroy(object);
    EXPECT_TRUE(handle.IsRunning()) << "destruction waits for the end of the frame";
    // The routine still gets its turn in this frame: the first child ends and the second begins.
    // Then the host goes, and the suspended child is destroyed before its parent.
    world.Step(0.1f);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(notes, (Notes{"parent begins", "child begins", "child ends", "child gone", "parent resumes",
                            "child begins", "child gone", "parent gone"}));
}

TEST_F(RoutineTest, StopsWhenItsComponentAloneIsDestroyed) {
    RoutineHandle handle = host->StartRoutine(EveryFrame(&notes));
    world.Destroy(host);
    world.Step(0.1f);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(notes, (Notes{"frame 0", "frame 1", "loop gone"}));
}

TEST_F(RoutineTest, AwaitedRoutinesRunInsideTheirCaller) {
    RoutineHandle handle = host->StartRoutine(Parent(&notes));
    EXPECT_EQ(notes, (Notes{"parent begins", "child begins"}));
    world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"parent begins", "child begins", "child ends", "child gone", "parent resumes",
                            "child begins"}));
    // The second child's end and the parent's end fall in the same frame, as returning to the
    // caller costs no extra one.
    world.Step(0.1f);
    EXPECT_EQ(notes.back(), "parent gone");
    EXPECT_EQ(notes[notes.size() - 2], "parent ends");
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, WaitUntilChecksEveryFrameFromTheNextOn) {
    bool flag = true;
    host->StartRoutine(Until(&notes, &flag));
    EXPECT_TRUE(notes.empty()) << "not checked in the frame it starts";
    flag = false;
    for (int i = 0; i < 3; ++i) world.Step(0.1f);
    EXPECT_TRUE(notes.empty());
    flag = true;
    world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"flag seen"}));
}

TEST_F(RoutineTest, StopIsSafeTwiceAndAfterTheEnd) {
    RoutineHandle handle = host->StartRoutine(EveryFrame(&notes));
    handle.Stop();
    handle.Stop();
    EXPECT_FALSE(handle.IsRunning());
    world.Step(0.1f);
    EXPECT_EQ(notes, (Notes{"frame 0", "loop gone"}));
    handle.Stop();

    // Even a wait of zero seconds is over after one step, so the Stop calls below act on a routine
    // that ended by itself.
    RoutineHandle finished = host->StartRoutine(WaitThenNote(&notes, 0));
    world.Step(0.1f);
    EXPECT_FALSE(finished.IsRunning());
    finished.Stop();
    finished.Stop();
    RoutineHandle empty;
    empty.Stop();
    EXPECT_FALSE(empty.IsRunning());
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnHostStopsAtItsNextWait) {
    for (bool waitFirst : {true, false}) {
        SCOPED_TRACE(waitFirst ? "from a later frame" : "while it starts");
        notes.clear();
        // The previous pass left the host inactive, so it must be active again before a routine
        // starts on it.
        object->SetActive(true);
        RoutineHandle handle = host->StartRoutine(DeactivateOwnHost(&notes, object, waitFirst));
        world.Step(0.1f);
        world.Step(0.1f);
        EXPECT_FALSE(handle.IsRunning());
        // "deactivated" is noted after SetActive(false) has returned, so the running body isn't
        // cut off there. It goes at the following wait, and its guard is destroyed once.
        EXPECT_EQ(notes, (Notes{"deactivated", "routine gone"}));
        EXPECT_EQ(world.routines().RunningCount(), 0u);
    }
}
