#include "engine/FramePace.h"

#include <gtest/gtest.h>

using namespace engine;

// Full rate while the player waits for something (drawn frames wait for vsync, unshown ones for the
// loop), the ambient rate and tolerance while only decoration moves, a sleep until the next routine
// while nothing moves; every slower wait ends at the first event, and a due routine shortens any wait.
// Hints rest once the screen has been quiet long enough, and not while anything but decoration goes on.
TEST(FramePace, DrawSkipOrLowerRate) {
    struct Case {
        const char* name;
        PaceState state;
        Pace pace;
        double wait;
        bool wakeOnEvent;
        float tolerance;
        bool restHints = false;
    } cases[] = {
        {"a shown frame of a game animation", {.busy = true, .ambient = true}, Pace::Full, 0, false, 0},
        {"a frame that was not shown, full rate",
         {.busy = true, .shown = false, .spent = 0.004},
         Pace::Full,
         1.0 / 60 - 0.004,
         false,
         0},
        {"full rate held to the app's limit",
         {.busy = true, .spent = 0.01, .targetRate = 30},
         Pace::Full,
         1.0 / 30 - 0.01,
         false,
         0},
        {"a touch over ambient decoration", {.input = true, .ambient = true}, Pace::Full, 0, false, 0},
        {"a screenshot still to take", {.scripted = true}, Pace::Full, 0, false, 0},
        {"only decoration moves",
         {.ambient = true, .spent = 0.003},
         Pace::Ambient,
         1.0 / 30 - 0.003,
         true,
         kAmbientTolerancePx},
        {"decoration and a routine due before the next ambient frame",
         {.ambient = true, .untilRoutine = 0.01, .spent = 0.003},
         Pace::Ambient,
         0.01,
         true,
         kAmbientTolerancePx},
        {"decoration and an app limit under the ambient rate",
         {.ambient = true, .spent = 0, .targetRate = 20},
         Pace::Ambient,
         1.0 / 20,
         true,
         kAmbientTolerancePx},
        {"decoration on a slow frame",
         {.ambient = true, .spent = 0.05},
         Pace::Ambient,
         0,
         true,
         kAmbientTolerancePx},
        {"nothing moves", {}, Pace::Still, kStillWaitMax, true, 0},
        {"nothing moves, a routine due in 0.05 s", {.untilRoutine = 0.05}, Pace::Still, 0.05, true, 0},
        {"nothing moves, a routine due now", {.untilRoutine = 0.0002}, Pace::Still, 0, true, 0},
        {"a hint bobbing, quiet not long enough",
         {.ambient = true, .quiet = kHintRestAfter - 0.01},
         Pace::Ambient,
         1.0 / 30,
         true,
         kAmbientTolerancePx},
        {"a hint bobbing on to its resting place",
         {.ambient = true, .quiet = kHintRestAfter},
         Pace::Ambient,
         1.0 / 30,
         true,
         kAmbientTolerancePx,
         true},
        {"hints at rest", {.quiet = 60}, Pace::Still, kStillWaitMax, true, 0, true},
        {"a touch after a long quiet", {.input = true, .quiet = 60}, Pace::Full, 0, false, 0},
        {"a game animation after a long quiet", {.busy = true, .quiet = 60}, Pace::Full, 0, false, 0},
        {"a script to play after a long quiet", {.scripted = true, .quiet = 60}, Pace::Full, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaceDecision d = DecidePace(c.state);
        EXPECT_EQ(d.pace, c.pace);
        EXPECT_NEAR(d.wait, c.wait, 1e-9);
        EXPECT_EQ(d.wakeOnEvent, c.wakeOnEvent);
        EXPECT_EQ(d.tolerance, c.tolerance);
        EXPECT_EQ(d.restHints, c.restHints);
    }
}
