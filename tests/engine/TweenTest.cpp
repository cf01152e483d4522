/*
 * Drives the tween manager through a real world in fixed frames and compares the values and
 * callbacks after each frame with timelines worked out by hand. The first tests call the easing
 * function directly. The later ones share a fixture that owns a world, one object to move and a
 * journal of callback notes. A test builds tweens through the fluent handle, steps the world, then
 * reads the transform, the journal and the handle's state. A tween does nothing until the next
 * step, so a test can still move the target between building and stepping.
 */
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Easing.h"
#include "engine/Fadeable.h"
#include "engine/Log.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Sums of 0.25 carry no rounding error, which is what lets many position checks below use exact
// equality instead of a tolerance.
constexpr float kDt = 0.25f;  // exact in binary, so tick boundaries land exactly on tween times

// A component with an alpha, like a sprite.
struct Fader : Component, Fadeable {
    float value = 1;
    float alpha() const override { return value; }
    void SetAlpha(float a) override { value = a; }
};

// One world with one object whose transform the tweens move.
class TweenTest : public ::testing::Test {
protected:
    // The seed is set through a free function, not through the world, so fixing it here gives each
    // test the same random shakes whatever ran before it.
    TweenTest() { SetTweenSeed(1); }

    std::vector<std::string> journal;  // declared before the world, which may fire callbacks as it goes
    World world;
    // This reference and the two members after it are obtained from world and from each other.
    // Members initialise in declaration order, so they must stay below world and in this order.
    TweenManager& tweens = world.tweens();
    GameObject* object = world.CreateObject("target");
    // Refers into object, so it must not be used once a test has destroyed that object and stepped
    // the world.
    Transform& t = object->transform();

    float X() const { return t.localPosition().x; }
    // The returned callback keeps a pointer to the fixture and its own copy of the text, so it may
    // fire at any time while the fixture lives.
    std::function<void()> Note(std::string what) {
        return [this, what] { journal.push_back(what); };
    }
    // The x position after each of `ticks` frames.
    std::vector<float> Track(int ticks) {
        // Samples are taken after the step, so xs[0] is the position one tick from now and the
        // current position is not included.
        std::vector<float> xs;
        for (int i = 0; i < ticks; ++i) {
            world.Step(kDt);
            xs.push_back(X());
        }
        return xs;
    }
};

using Floats = std::vector<float>;
using Notes = std::vector<std::string>;

}  // namespace

// Easing ------------------------------------------------------------------------------------------

TEST(Easing, EveryCurveRunsFromZeroToOne) {
    // The loop relies on the enumerators being contiguous from Linear to InOutBounce. A curve
    // added after InOutBounce would not be covered until the upper bound is moved.
    for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(easing::Evaluate(Ease(e), 0), 0, 1e-5);
        EXPECT_NEAR(easing::Evaluate(Ease(e), 1), 1, 1e-5);
        EXPECT_NEAR(easing::Evaluate(Ease(e), -3), 0, 1e-5) << "progress is clamped";
        EXPECT_NEAR(easing::Evaluate(Ease(e), 7), 1, 1e-5) << "progress is clamped";
    }
}

// The points are chosen so the result can be checked by hand. InCirc at 0.6 is 1 - sqrt(1 - 0.36)
// = 0.2, InOutCubic at 0.75 is 1 - 0.5^3 / 2 = 0.9375, and OutBounce at 1 / 2.75 is the moment its
// first arc touches 1.
TEST(Easing, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutCubic, 0.75f, 0.9375f}, {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutQuad, 0.5f, 0.5f},      {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::InOutCirc, 0.5f, 0.5f},      {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InOutBounce, 0.5f, 0.5f},    {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::InOutExpo, 0.5f, 0.5f},      {Ease::InCirc, 0.6f, 0.2f},
        {Ease::OutCirc, 0.4f, 0.8f},        {Ease::OutBounce, 1 / 2.75f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ease));
        EXPECT_NEAR(easing::Evaluate(c.ease, c.t), c.expected, 1e-5);
    }
}

TEST(Easing, BackAndElasticOvershoot) {
    float backPeak = 0, elasticPeak = 0, inBackLow = 0;
    // Samples the curves at 101 points, 0.01 apart. The true peak may fall between two samples,
    // which the tolerance of 0.01 on the back curves allows for.
    for (int i = 0; i <= 100; ++i) {
        backPeak = std::max(backPeak, easing::Evaluate(Ease::OutBack, i / 100.f));
        elasticPeak = std::max(elasticPeak, easing::Evaluate(Ease::OutElastic, i / 100.f));
        inBackLow = std::min(inBackLow, easing::Evaluate(Ease::InBack, i / 100.f));
    }
    EXPECT_NEAR(backPeak, 1.1f, 0.01f);  // the classic 10 % overshoot
    EXPECT_GT(elasticPeak, 1.2f);
    // InBack mirrors OutBack, so it dips as far below 0 as the other rises above 1.
    EXPECT_NEAR(inBackLow, -0.1f, 0.01f);
}

// Single tweens -----------------------------------------------------------------------------------

TEST_F(TweenTest, StartsAtTheNextTickAndCapturesItsStartAfterTheDelay) {
    // The delay of 0.5 s takes two ticks. The second tick uses it up exactly, so the tween starts
    // there with zero progress: OnStart fires but x still shows the captured start.
    Tween move =
        tweens.LocalMove(t, {2, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnStart(Note("start"));
    world.Step(kDt);
    EXPECT_TRUE(journal.empty());
    t.SetLocalPosition({1, 0, 0});  // moved during the delay: the tween starts from here
    world.Step(kDt);
    EXPECT_EQ(journal, (Notes{"start"}));
    EXPECT_EQ(X(), 1);
    // From the captured 1 to the target 2 in 1 s gives 0.25 per tick. A start captured at creation
    // would have been 0 and given 0.5 per tick.
    EXPECT_EQ(Track(4), (Floats{1.25f, 1.5f, 1.75f, 2}));
    EXPECT_FALSE(move.IsActive()) << "auto-killed at its end";
}

TEST_F(TweenTest, RelativeAndFrom) {
    tweens.LocalMove(t, {4, 0, 0}, 1).SetEase(Ease::Linear).SetRelative();
    // Set after the tween is built but before it starts, so the offset of 4 is added to 1 and the
    // move ends at 5, gaining 1 per tick.
    t.SetLocalPosition({1, 0, 0});
    EXPECT_EQ(Track(4), (Floats{2, 3, 4, 5})) << "the offset applies to the start captured when it starts";

    Fader* fader = object->AddComponent<Fader>();
    fader->value = 0.8f;
    // From swaps the ends: the given 0 becomes the start and the current 0.8 the end. The value
    // 0.8 must therefore be set before this call, and halfway through the second the alpha is 0.4.
    tweens.Fade(*fader, 0, 1).SetEase(Ease::Linear).From();
    EXPECT_FLOAT_EQ(fader->value, 0) << "a From tween jumps to its start at once";
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_FLOAT_EQ(fader->value, 0.4f);
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_FLOAT_EQ(fader->value, 0.8f);
}

TEST_F(TweenTest, LoopTypes) {
    // Each list holds two samples per loop plus one more, such as 2 * 3 + 1 = 7 for three loops.
    // The extra sample shows that the value stays put after the tween has ended.
    struct Case {
        LoopType type;
        int loops;
        Floats xs;  // every half loop, a loop being 1 s from x 0 to 1
    } cases[] = {
        {LoopType::Restart, 2, {0.5f, 0, 0.5f, 1, 1}},  // the tick at a loop's end shows the next start
        {LoopType::Yoyo, 3, {0.5f, 1, 0.5f, 0, 0.5f, 1, 1}},
        {LoopType::Yoyo, 2, {0.5f, 1, 0.5f, 0, 0}},
        {LoopType::Incremental, 2, {0.5f, 1, 1.5f, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type) * 10 + c.loops);
        // The previous case leaves x wherever its loops ended, and the tween captures its start
        // from the transform, so each case has to begin again from 0.
        t.SetLocalPosition({0, 0, 0});
        int completions = 0;
        Tween tween =
            tweens.LocalMove(t, {1, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
                ++completions;
            });
        Floats xs;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            world.Step(kDt);
            world.Step(kDt);
            xs.push_back(X());
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(tween.IsActive());
    }
}

TEST_F(TweenTest, ElapsedAndLoopsOfAYoyo) {
    Tween tween = tweens.LocalMove(t, {1, 0, 0}, 1).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::Linear);
    // Ten ticks are 2.5 s: two whole loops and half of the third. The third loop of a yoyo runs
    // forwards again, so x is 0.5 on its way up.
    for (int i = 0; i < 10; ++i) world.Step(kDt);
    EXPECT_FLOAT_EQ(tween.Elapsed(), 2.5f);
    // Passing false leaves out the completed loops and gives only the time within the current one,
    // 2.5 - 2 = 0.5.
    EXPECT_FLOAT_EQ(tween.Elapsed(false), 0.5f);
    EXPECT_EQ(tween.CompletedLoops(), 2);
    EXPECT_FLOAT_EQ(X(), 0.5f);
    EXPECT_TRUE(std::isinf(tween.Duration()));
    tween.Complete();
    EXPECT_TRUE(tween.IsPlaying()) << "a tween that loops for ever has no end to jump to";
}

// A hint asked to rest plays to the end of its cycle (back at its start for a yoyo), holds there without
// counting as motion, and goes on from where it held once woken; other endless tweens never rest.
TEST_F(TweenTest, HintsRestAtTheEndOfTheirCycle) {
    struct Case {
        const char* name;
        LoopType type;
        bool hint;
        // With a delay of 0.5 and one tick played, the hint rests with 0.25 s of its delay left.
        // The first tick after waking only uses that up, so woken is 0 in that case and not 0.25.
        float delay;
        int ticksBefore;  // ticks played before hints rest, a loop being 1 s from x 0 to 1
        Floats xs;        // the 8 ticks after
        float woken;      // the tick after hints wake again
    } cases[] = {
        {"yoyo on its way out", LoopType::Yoyo, true, 0, 2, {0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0, 0}, 0.25f},
        {"yoyo at the end of a cycle", LoopType::Yoyo, true, 0, 8, {0, 0, 0, 0, 0, 0, 0, 0}, 0.25f},
        {"yoyo not started", LoopType::Yoyo, true, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0.25f},
        {"yoyo in its delay", LoopType::Yoyo, true, 0.5f, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"restart", LoopType::Restart, true, 0, 2, {0.75f, 0, 0, 0, 0, 0, 0, 0}, 0.25f},
        {"incremental", LoopType::Incremental, true, 0, 2, {0.75f, 1, 1, 1, 1, 1, 1, 1}, 1.25f},
        {"not a hint", LoopType::Yoyo, false, 0, 2, {0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f}, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tweens here loop for ever, so the one from the previous case has to be killed or it
        // would go on moving the same transform.
        tweens.KillAll();
        // Must come before the warm-up ticks of Track(c.ticksBefore), since a hint that is not yet
        // started does not begin while hints rest.
        tweens.SetHintsResting(false);
        t.SetLocalPosition({0, 0, 0});
        tweens.LocalMove(t, {1, 0, 0}, 1)
            .SetEase(Ease::Linear)
            .SetLoops(-1, c.type)
            .SetDelay(c.delay)
            .SetHint(c.hint);
        Track(c.ticksBefore);
        tweens.SetHintsResting(true);
        EXPECT_EQ(Track(8), c.xs);
        // After eight ticks every hint in the table has reached its resting point and no longer
        // counts as active. The plain endless tween still does.
        EXPECT_EQ(tweens.HasActive(), !c.hint);
        tweens.SetHintsResting(false);
        // Waking takes effect at once for this query, before another tick has run.
        EXPECT_TRUE(tweens.HasActive());
        world.Step(kDt);
        EXPECT_FLOAT_EQ(X(), c.woken);
    }
}

// Sequences ---------------------------------------------------------------------------------------

TEST_F(TweenTest, SequencePlaysItsTimelineTickByTick) {
    // The timeline, in seconds: a at 0, move 0 to 0.5, scale 0 to 0.25 beside it, a gap to 1, b at
    // 1, rotation 1 to 1.5. Join starts with the item appended last, and InsertCallback takes an
    // absolute time, so c fires at 0.25 though it is added late.
    Tween seq = tweens.Sequence();
    seq.AppendCallback(Note("a"))
        .Append(tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).OnComplete(Note("moved")))
        .Join(tweens.Scale(t, 2, 0.25f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback(Note("b"))
        .Append(tweens.Rotate(t, 90, 0.5f).SetEase(Ease::Linear))
        .InsertCallback(0.25f, Note("c"))
        .OnStart(Note("start"))
        .OnComplete(Note("done"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);

    // One entry per tick of 0.25 s. The first tick covers 0 to 0.25 and fires all that lies in it,
    // in timeline order and with both ends included: a at 0 and c at 0.25, after the sequence's
    // own start.
    struct Frame {
        Notes notes;
        float x, scale, rotation;
    } frames[] = {
        {{"start", "a", "c"}, 0.5f, 2, 0},
        {{"moved"}, 1, 2, 0},
        {{}, 1, 2, 0},
        {{"b"}, 1, 2, 0},
        {{}, 1, 2, 45},
        {{"done"}, 1, 2, 90},
    };
    for (const Frame& f : frames) {
        // Emptied each frame so that a callback firing a tick early or late shows up in the wrong
        // frame.
        journal.clear();
        world.Step(kDt);
        SCOPED_TRACE(seq.Elapsed());
        EXPECT_EQ(journal, f.notes);
        EXPECT_FLOAT_EQ(X(), f.x);
        EXPECT_FLOAT_EQ(t.localScale().x, f.scale);
        EXPECT_FLOAT_EQ(t.localRotation(), f.rotation);
    }
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceLoops) {
    // One loop lasts 1 s, or four ticks of 0.5 in x. At the fourth tick Restart already shows the
    // next loop's start, 0, while Yoyo shows the turning point, 2.
    struct Case {
        LoopType type;
        Floats xs;
    } cases[] = {
        {LoopType::Restart, {0.5f, 1, 1.5f, 0, 0.5f, 1, 1.5f, 2, 2}},
        {LoopType::Yoyo, {0.5f, 1, 1.5f, 2, 1.5f, 1, 0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        t.SetLocalPosition({0, 0, 0});
        int mids = 0;
        Tween seq = tweens.Sequence();
        seq.Append(tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear))
            .AppendCallback([&] { ++mids; })
            .Append(tweens.LocalMove(t, {2, 0, 0}, 0.5f).SetEase(Ease::Linear))
            .SetLoops(2, c.type);
        EXPECT_EQ(Track(int(c.xs.size())), c.xs);
        EXPECT_EQ(mids, 2) << "the callback fires in each loop, going backwards too";
        EXPECT_FALSE(seq.IsActive());
    }
}

TEST_F(TweenTest, NestedTweensRunOnlyInsideTheirSequence) {
    // Created as a tween of its own, then handed to a sequence, which takes over its playback. The
    // handle stays valid and still reports on it.
    Tween move = tweens.LocalMove(t, {1, 0, 0}, 0.5f);
    Tween seq = tweens.Sequence().PrependInterval(0.5f).Append(move);
    seq.Pause();
    world.Step(kDt);
    EXPECT_EQ(X(), 0) << "the sequence is paused, and the move no longer runs by itself";
    std::vector<std::string> warnings;
    // The sink writes to a local vector by reference, so it has to be replaced again before the
    // vector goes out of scope.
    log::SetSink([&](LogLevel, const std::string& line) { warnings.push_back(line); });
    // Ignored apart from one logged warning, because the sequence owns the tween now.
    move.Kill();
    log::SetSink({});
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(move.IsActive()) << "a nested tween is controlled through its sequence";
    // The pause used no time, so the interval of 0.5 s still takes two full ticks. At the second
    // one the move is only at its start, and x changes from the third on.
    seq.Play();
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_EQ(X(), 0);
    world.Step(kDt);
    EXPECT_GT(X(), 0);
    seq.Kill();
    EXPECT_FALSE(move.IsActive());
}

TEST_F(TweenTest, RestartInOnCompleteLoopsASequence) {
    int completions = 0;
    // The handle is declared before OnComplete is set because the callback captures it by
    // reference to restart the sequence.
    Tween seq = tweens.Sequence();
    seq.AppendInterval(0.25f)
        .Append(tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .OnComplete([&] {
            ++completions;
            seq.Restart();
        });
    // One run lasts 0.75 s, or three ticks. On the third the move reaches 1, completes and is
    // rewound within the same tick, so the samples show 0 and not 1. The seventh tick is the first
    // of the third run.
    Floats xs = Track(7);
    EXPECT_EQ(xs, (Floats{0, 0.5f, 0, 0, 0.5f, 0, 0}))
        << "each completion rewinds the move to its first start and plays again";
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(seq.IsPlaying()) << "a restarted tween survives its auto-kill";
}

TEST_F(TweenTest, RealTimeTweensRunWhileGameTimeIsFrozen) {
    GameObject* other = world.CreateObject("other");
    tweens.LocalMove(t, {1, 0, 0}, 1).SetEase(Ease::Linear).SetUpdate(true);
    tweens.LocalMove(other->transform(), {1, 0, 0}, 1).SetEase(Ease::Linear);
    tweens.Sequence().AppendInterval(0.5f).AppendCallback(Note("real")).SetUpdate(true);
    // With a scale of 0, game time gets nothing from a step. The two tweens built with
    // SetUpdate(true) still advance by the full 0.25 s, which brings the sequence to its callback
    // after two ticks.
    world.SetTimeScale(0);
    Floats xs = Track(2);
    EXPECT_EQ(xs, (Floats{0.25f, 0.5f}));
    EXPECT_EQ(journal, (Notes{"real"}));
    EXPECT_EQ(other->transform().localPosition().x, 0);
    world.SetTimeScale(1);
    world.Step(kDt);
    // The ordinary tween is at 0.25 and not 0.75: the frozen ticks were not saved up for it.
    EXPECT_FLOAT_EQ(other->transform().localPosition().x, 0.25f);
}

// Kill, rewind, complete --------------------------------------------------------------------------

TEST_F(TweenTest, PlainKillStopsWithoutCompleting) {
    Tween tween = tweens.LocalMove(t, {1, 0, 0}, 1)
                      .SetEase(Ease::Linear)
                      .OnComplete(Note("complete"))
                      .OnKill(Note("kill"));
    world.Step(kDt);
    tween.Kill();
    // Repeated on purpose: the second call finds the tween dead, so OnKill is noted only once.
    tween.Kill();
    EXPECT_EQ(journal, (Notes{"kill"}));
    EXPECT_FALSE(tween.IsActive());
    tween.Restart();
    tween.Complete();
    world.Step(kDt);
    EXPECT_FLOAT_EQ(X(), 0.25f) << "a killed tween leaves the value where it was, and its handle is inert";
    EXPECT_EQ(tweens.ActiveCount(), 0);

    // Made after the old tween is gone, to check that its handle neither equals the new one nor
    // comes alive through it.
    Tween next = tweens.LocalMove(t, {2, 0, 0}, 1);
    EXPECT_NE(next, tween);
    EXPECT_FALSE(tween.IsActive()) << "a new tween is never mistaken for the dead one";
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndFirst) {
    Tween tween = tweens.LocalMove(t, {1, 0, 0}, 1).OnComplete(Note("complete")).OnKill(Note("kill"));
    world.Step(kDt);
    // Passing true completes the tween before killing it, so x jumps from partway to 1 and
    // OnComplete fires ahead of OnKill.
    tween.Kill(true);
    EXPECT_EQ(X(), 1);
    EXPECT_EQ(journal, (Notes{"complete", "kill"}));
}

TEST_F(TweenTest, CompleteAndAutoKill) {
    Tween kept = tweens.LocalMove(t, {1, 0, 0}, 1)
                     .SetLoops(3, LoopType::Yoyo)
                     .SetAutoKill(false)
                     .OnComplete(Note("complete"));
    // Called before any tick has run, so completing also has to capture the start. Restart later
    // returns x to that start, 0.
    kept.Complete();
    EXPECT_EQ(X(), 1) << "the end of the third loop of a yoyo is the end value";
    EXPECT_EQ(journal, (Notes{"complete"}));
    EXPECT_TRUE(kept.IsComplete());
    EXPECT_TRUE(kept.IsActive());
    kept.Complete();
    world.Step(kDt);
    EXPECT_EQ(journal, (Notes{"complete"})) << "completes once";

    kept.Restart();
    EXPECT_EQ(X(), 0);
    world.Step(kDt);
    EXPECT_GT(X(), 0);
    EXPECT_TRUE(kept.IsPlaying());
}

TEST_F(TweenTest, RewindRestoresTheFirstStartOfASequence) {
    // Two moves of one value: rewinding in forward order would leave x at the second move's start.
    Tween seq = tweens.Sequence();
    seq.Append(tweens.LocalMove(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .Append(tweens.LocalMove(t, {3, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .AppendCallback(Note("end"))
        .SetDelay(0.25f)
        .OnStart(Note("start"))
        .OnComplete(Note("complete"));
    t.SetLocalPosition({-1, 0, 0});
    // The delay takes the first tick, leaving x at -1. The first move then goes from -1 to 1 and
    // the second from 1 to 3, both at 1 per tick, so the rewind below comes in the middle of the
    // second move.
    EXPECT_EQ(Track(4), (Floats{-1, 0, 1, 2}));
    seq.Rewind();
    EXPECT_EQ(X(), -1);
    EXPECT_FALSE(seq.IsPlaying());
    EXPECT_EQ(Track(2), (Floats{-1, -1})) << "a rewound tween is paused";
    EXPECT_EQ(journal, (Notes{"start"}));

    seq.Play();
    EXPECT_EQ(Track(5), (Floats{-1, 0, 1, 2, 3})) << "it waits for its delay again and replays alike";
    // Rewinding also resets the started state, so OnStart is noted a second time. The end and
    // complete notes appear once, since the first run was cut short.
    EXPECT_EQ(journal, (Notes{"start", "start", "end", "complete"}));
}

TEST_F(TweenTest, RewindOfAShakeBringsTheStartBack) {
    t.SetLocalPosition({0, -0.5f, 0});
    Tween shake = tweens.ShakePosition(t, 0.4f, 0.1f, 70, 360, true).SetAutoKill(false);
    // A quarter of the 0.4 s shake, early enough that the position is away from its start and the
    // rewind has something to undo.
    world.Step(0.1f);
    EXPECT_NE(t.localPosition(), Vec3(0, -0.5f, 0));
    shake.Rewind();
    EXPECT_EQ(t.localPosition(), Vec3(0, -0.5f, 0));
}

// Shakes ------------------------------------------------------------------------------------------

TEST_F(TweenTest, ShakeStaysWithinItsStrengthFadesAndEndsAtItsStart) {
    // Plays one whole shake from a fresh seed: 16 steps of 1/32 s are exactly its 0.5 s, so the
    // last sample is its end. Seed and position are both set again on each call, as the comparison
    // of paths is exact.
    auto run = [&](uint32_t seed) {
        SetTweenSeed(seed);
        t.SetLocalPosition({0, -0.5f, 0});
        tweens.ShakePosition(t, 0.5f, Vec3{0.1f, 0.2f, 0}, 70, 360, true).SetEase(Ease::Linear);
        std::vector<Vec3> path;
        for (int i = 0; i < 16; ++i) {
            world.Step(1 / 32.f);
            path.push_back(t.localPosition());
        }
        return path;
    };
    std::vector<Vec3> path = run(7);
    EXPECT_EQ(path, run(7)) << "the same seed shakes alike";
    EXPECT_NE(path, run(8));

    float early = 0, late = 0, unused = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        Vec3 offset = path[i] - Vec3(0, -0.5f, 0);
        EXPECT_LE(std::abs(offset.x), 0.1f + 1e-5f);
        EXPECT_LE(std::abs(offset.y), 0.2f + 1e-5f);
        EXPECT_EQ(offset.z, 0);
        // Sorts each sample by time: the first four steps, the last four, and the eight between,
        // whose maximum is kept but not checked.
        float& widest = i < 4 ? early : i >= 12 ? late : unused;
        widest = std::max(widest, offset.Length());
    }
    EXPECT_GT(early, 0.05f);
    EXPECT_LT(late, early) << "the swings shrink when fading out";
    // Exact equality, because a shake must leave no drift behind when it finishes.
    EXPECT_EQ(path.back(), Vec3(0, -0.5f, 0));
}

TEST_F(TweenTest, RotationShakeEndsAtItsStart) {
    t.SetLocalRotation(30);
    tweens.ShakeRotation(t, 0.5f, 20, 10, 90, false);
    float widest = 0;
    // Eight steps of 1/16 s add up to exactly the 0.5 s of the shake, so the angle after the loop
    // is the final one.
    for (int i = 0; i < 8; ++i) {
        world.Step(0.0625f);
        widest = std::max(widest, std::abs(t.localRotation() - 30));
    }
    EXPECT_GT(widest, 5);
    EXPECT_LE(widest, 20 + 1e-4f);
    EXPECT_EQ(t.localRotation(), 30);
}

// Targets and callbacks ---------------------------------------------------------------------------

TEST_F(TweenTest, TweenDiesSilentlyWithItsTarget) {
    Fader* fader = object->AddComponent<Fader>();
    GameObject* lone = world.CreateObject("lone");
    Tween move = tweens.LocalMove(t, {1, 0, 0}, 2).OnComplete(Note("complete")).OnKill(Note("kill"));
    Tween fade = tweens.Fade(*fader, 0, 1).OnKill(Note("fade kill"));
    tweens.Sequence()
        .Append(tweens.LocalMove(lone->transform(), {5, 0, 0}, 1))
        .AppendCallback(Note("sequence went on"));
    world.Step(kDt);
    // Removes only the component. The fade ends with it, while the move lives on because it
    // targets the transform of the same object.
    world.Destroy(fader);
    world.Destroy(lone);
    world.Step(kDt);  // deleted at the end of this frame
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_TRUE(move.IsActive());
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(journal, (Notes{"sequence went on"}));

    world.Destroy(object);
    world.Step(kDt);
    EXPECT_FALSE(move.IsActive());
    // Calls through a dead handle do nothing, so neither adds a note to the journal.
    move.Complete();
    move.Rewind();
    world.Step(kDt);
    EXPECT_EQ(journal, (Notes{"sequence went on"})) << "no callback hears of a dead target";
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, CallbackKillsItsOwnTween) {
    int updates = 0;
    // Declared separately so that the callback can capture the handle by reference. It is assigned
    // before the first tick, and so before the callback can run.
    Tween tween;
    tween = tweens.LocalMove(t, {1, 0, 0}, 1)
                .OnUpdate([&] {
                    if (++updates == 2) tween.Kill();
                })
                .OnComplete(Note("complete"))
                .OnKill(Note("kill"));
    // Six ticks would be enough to finish the tween of 1 s, so the missing complete note shows
    // that the kill in the second update really ended it.
    for (int i = 0; i < 6; ++i) world.Step(kDt);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(journal, (Notes{"kill"}));
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, SequenceCallbackKillsItsSequenceAndStartsAnotherTween) {
    GameObject* other = world.CreateObject("other");
    Tween seq = tweens.Sequence();
    seq.AppendCallback([&] {
           // Kills the sequence while the manager is in the middle of playing it, then adds a
           // tween in the same tick. Both must leave the manager's current pass intact.
           seq.Kill();
           tweens.LocalMove(other->transform(), {1, 0, 0}, 1).SetEase(Ease::Linear);
       })
        .Append(tweens.LocalMove(t, {1, 0, 0}, 1))
        .OnKill(Note("kill"));
    world.Step(kDt);
    EXPECT_EQ(journal, (Notes{"kill"}));
    EXPECT_EQ(X(), 0) << "nothing after the callback ran";
    EXPECT_EQ(other->transform().localPosition().x, 0) << "a tween made during a tick starts at the next";
    world.Step(kDt);
    EXPECT_FLOAT_EQ(other->transform().localPosition().x, 0.25f);
}

TEST_F(TweenTest, ByTarget) {
    GameObject* other = world.CreateObject("other");
    Tween mine = tweens.LocalMove(t, {1, 0, 0}, 1).OnComplete(Note("mine"));
    Tween scale = tweens.Scale(t, 2, 1).SetLoops(-1);
    Tween theirs = tweens.LocalMove(other->transform(), {1, 0, 0}, 1);
    world.Step(kDt);
    EXPECT_TRUE(tweens.IsTweening(object));
    // Matches by the owning object although the tweens were made on its transform. Rewinding
    // pauses them, which is why IsTweening then returns false while both still exist.
    EXPECT_EQ(tweens.RewindTweensOf(object), 2);
    EXPECT_EQ(X(), 0);
    EXPECT_FALSE(tweens.IsTweening(object));
    // Paused tweens are found too, so the count is 2 again. Passing true completes before killing,
    // which gives the mine note. The scale tween loops for ever and has no end to jump to, but is
    // killed all the same.
    EXPECT_EQ(tweens.KillTweensOf(object, true), 2);
    EXPECT_EQ(journal, (Notes{"mine"}));
    EXPECT_FALSE(mine.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_TRUE(theirs.IsPlaying());
    EXPECT_EQ(tweens.KillTweensOf(object), 0);
}
