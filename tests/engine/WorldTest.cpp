/*
 * Checks the world's frame from the outside: when component hooks run, when deferred work such as
 * destruction, scene loads and messages takes effect, how transforms compose, and what the world
 * reports to the loop that paces it. Most tests change something, check that the effect is not
 * there yet, step once and check again. Hook order is read from a journal of tagged strings filled
 * by a recording component. The last test calls the phases of a frame one by one and then asks how
 * busy the world is.
 */
#include "engine/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/Tween.h"

using namespace engine;

namespace {

// Records every hook it receives into a shared journal.
class Probe : public Component {
public:
    // Keeps only the pointer, so the journal has to outlive the component. The tag tells several
    // probes in one journal apart.
    explicit Probe(std::vector<std::string>* journal, std::string tag = "p")
        : _journal(journal), _tag(std::move(tag)) {}
    void Awake() override { Log("awake"); }
    void OnEnable() override { Log("enable"); }
    void Start() override { Log("start"); }
    void Update() override { Log("update"); }
    void LateUpdate() override { Log("late"); }
    void OnDisable() override { Log("disable"); }
    void OnDestroy() override { Log("destroy"); }

private:
    void Log(const char* what) { _journal->push_back(_tag + ":" + what); }
    std::vector<std::string>* _journal;
    std::string _tag;
};

}  // namespace

TEST(World, LifecycleRunsInOrderAcrossFrames) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    GameObject* go = world.CreateObject("a");
    go->AddComponent<Probe>(&j);
    // Awake and OnEnable run inside AddComponent on an active object. Start waits for the next
    // frame, just ahead of the first Update.
    EXPECT_EQ(j, (std::vector<std::string>{"p:awake", "p:enable"}));

    world.Step(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"p:awake", "p:enable", "p:start", "p:update", "p:late"}));

    j.clear();
    go->SetActive(false);
    world.Step(0.016f);
    // OnDisable comes from SetActive itself, and the step adds nothing because inactive components
    // get no updates.
    EXPECT_EQ(j, (std::vector<std::string>{"p:disable"}));

    j.clear();
    go->SetActive(true);
    world.Destroy(go);
    // Destroy only marks the object. Its hooks come at the end of the step, and the journal shows
    // no update for it in that last frame. OnDisable precedes OnDestroy because it was enabled
    // again.
    EXPECT_TRUE(go->IsAlive());
    world.Step(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"p:enable", "p:disable", "p:destroy"}));
}

TEST(World, ComponentAddedDuringUpdateStartsNextFrame) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    struct Spawner : Component {
        std::vector<std::string>* j;
        bool done = false;
        void Update() override {
            // The flag limits this to one probe. Without it the second step would add another, and
            // its awake and enable would appear in the journal too.
            if (!done) gameObject().AddComponent<Probe>(j, "child");
            done = true;
        }
    };
    auto* s = world.CreateObject("s")->AddComponent<Spawner>();
    // Set after AddComponent has returned, which is early enough because Update first runs in the
    // step below.
    s->j = &j;
    world.Step(0.016f);
    // The new component gets its first two hooks at once but no LateUpdate, although that phase of
    // the same frame is still to come.
    EXPECT_EQ(j, (std::vector<std::string>{"child:awake", "child:enable"}));
    world.Step(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"child:awake", "child:enable", "child:start", "child:update",
                                           "child:late"}));
}

TEST(World, InactiveObjectAwakesOnFirstActivation) {
    std::vector<std::string> j;  // outlives the world, whose teardown still reports hooks
    World world;
    GameObject* parent = world.CreateObject("parent");
    parent->SetActive(false);
    // The child is not switched off itself but counts as inactive through its parent, so even
    // Awake is held back until the parent is activated.
    GameObject* child = world.CreateObject("child", &parent->transform());
    child->AddComponent<Probe>(&j);
    EXPECT_TRUE(j.empty());
    parent->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"p:awake", "p:enable"}));
}

TEST(World, RefTurnsEmptyAfterDeferredDestroy) {
    World world;
    GameObject* go = world.CreateObject("a");
    Ref<GameObject> ref(go);
    world.Destroy(go);
    // A reference follows the object's real lifetime: it holds through the rest of the frame in
    // which Destroy was called and empties when the step deletes the object.
    EXPECT_TRUE(ref);
    world.Step(0.016f);
    EXPECT_FALSE(ref);
}

TEST(World, PersistentObjectsSurviveSceneLoads) {
    World world;
    int built = 0;
    world.RegisterScene(0, [&](World& w) {
        ++built;
        w.CreateObject("scene0");
    });
    world.RegisterScene(1, [&](World& w) {
        ++built;
        w.CreateObject("scene1");
    });
    // Builds scene 0 immediately, unlike LoadScene below, so its object can be found without a
    // step.
    world.LoadSceneNow(0);
    GameObject* keep = world.CreateObject("keep");
    world.DontDestroyOnLoad(keep);
    world.LoadScene(1);
    EXPECT_NE(world.Find("scene0"), nullptr);  // applied at the end of the frame
    world.Step(0.016f);
    EXPECT_EQ(world.Find("scene0"), nullptr);
    EXPECT_NE(world.Find("scene1"), nullptr);
    EXPECT_EQ(world.Find("keep"), keep);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    // One build per load: each scene function ran once.
    EXPECT_EQ(built, 2);
}

TEST(World, MessagesReachNamedObjectNextFrame) {
    World world;
    std::string got;
    struct Receiver : Component {};
    auto* r = world.CreateObject("PlatformManager")->AddComponent<Receiver>();
    // Delivery goes by the object's name and then the message's name. The listener belongs to a
    // component, which is what the empty Receiver is for.
    r->ListenMessage("OnLogin", [&](const std::string& arg) { got = arg; });
    world.SendMessage("PlatformManager", "OnLogin", "openid-1");
    EXPECT_EQ(got, "");
    world.Step(0.016f);
    EXPECT_EQ(got, "openid-1");
}

TEST(World, TransformHierarchyComposesAndKeepsWorldPositionOnReparent) {
    World world;
    GameObject* a = world.CreateObject("a");
    a->transform().SetLocalPosition({1, 2, 0});
    a->transform().SetLocalScale(2);
    GameObject* b = world.CreateObject("b", &a->transform());
    b->transform().SetLocalPosition({1, 0, 0});
    // The parent's scale applies to the child's offset: x = 1 + 2 * 1 = 3 and y = 2 + 2 * 0 = 2.
    EXPECT_NEAR(b->transform().position().x, 3, 1e-5);
    EXPECT_NEAR(b->transform().position().y, 2, 1e-5);
    // Without a parent, local and world values are the same, so keeping the child in place turns
    // its local x from 1 into 3 and its local scale from 1 into 2.
    b->transform().SetParent(nullptr);
    EXPECT_NEAR(b->transform().localPosition().x, 3, 1e-5);
    EXPECT_NEAR(b->transform().localScale().x, 2, 1e-5);
    EXPECT_EQ(b->transform().parent(), nullptr);
}

TEST(World, SiblingOrderCanBeChanged) {
    World world;
    GameObject* root = world.CreateObject("root");
    for (const char* n : {"x", "y", "z"}) world.CreateObject(n, &root->transform());
    // Moving x to the end closes the gap it leaves: x, y, z becomes y, z, x, so z drops from index
    // 2 to 1.
    root->transform().GetChild(0)->SetAsLastSibling();
    EXPECT_EQ(root->transform().GetChild(0)->gameObject().name(), "y");
    EXPECT_EQ(root->transform().GetChild(2)->gameObject().name(), "x");
    EXPECT_EQ(root->transform().Find("z")->GetSiblingIndex(), 1);
}

namespace {
struct PaceHost : Component {};
Routine WaitFor(float seconds) {
    co_await WaitSeconds(seconds);
}
// Gives the scheduler a routine with no known due time, so it can only poll the predicate at
// intervals.
Routine WaitForNever() {
    co_await WaitUntil([] { return false; });
}
}  // namespace

// What the window loop's pace follows: tweens that end and routines keep it busy; endless tweens are
// ambient decoration while what they move is shown; nothing at all lets it sleep until the next routine.
TEST(World, BusyAmbientOrStill) {
    struct Case {
        const char* name;
        int tweenLoops;        // 0: no tween
        // A negative value starts the routine whose predicate never holds.
        float routineSeconds;  // 0: no routine
        // IsBusy is asked with 0.1 s. After the frame a routine of 0.15 s is due in 0.05 s and
        // counts as busy, while one of 2 s is due in 1.9 s and does not.
        bool busy, ambient;
        double due;           // SecondsUntilRoutineDue, after one frame of 0.1 s
        bool hidden = false;  // the object the tween moves is inactive
    } cases[] = {
        {"nothing", 0, 0, false, false, std::numeric_limits<double>::infinity()},
        {"a tween that ends", 1, 0, true, true, std::numeric_limits<double>::infinity()},
        {"a tween looping three times", 3, 0, true, true, std::numeric_limits<double>::infinity()},
        {"an endless tween", -1, 0, false, true, std::numeric_limits<double>::infinity()},
        {"a routine due in 2 s", 0, 2, false, false, 1.9},
        {"a routine due soon", 0, 0.15f, true, false, 0.05},
        {"an endless tween and a routine", -1, 2, false, true, 1.9},
        {"a predicate that never holds", 0, -1, false, false, RoutineScheduler::kPredicatePoll},
        {"an endless tween of a hidden object", -1, 0, false, false, std::numeric_limits<double>::infinity(),
         true},
        {"a tween of a hidden object that ends", 1, 0, true, true, std::numeric_limits<double>::infinity(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        GameObject* object = world.CreateObject("host");
        auto* host = object->AddComponent<PaceHost>();
        // A child of the host, so that it can be hidden while the host stays active and its
        // routine keeps running.
        GameObject* moved = world.CreateObject("moved", &object->transform());
        if (c.hidden) moved->SetActive(false);
        int wakes = 0;
        world.SetWakeHandler([&wakes] { ++wakes; });
        if (c.tweenLoops != 0)
            world.tweens().LocalMove(moved->transform(), {1, 0, 0}, 1).SetLoops(c.tweenLoops);
        if (c.routineSeconds > 0) host->StartRoutine(WaitFor(c.routineSeconds));
        if (c.routineSeconds < 0) host->StartRoutine(WaitForNever());
        // Tweens and routines are set up before this frame, so its 0.1 s already counts towards
        // them: 2 s becomes 1.9.
        world.BeginFrame(0.1f);
        world.Update();
        world.RunRoutines();
        world.RunTweens();
        world.LateUpdate();
        world.EndFrame();
        EXPECT_EQ(world.IsBusy(0.1), c.busy);
        EXPECT_EQ(world.HasAmbientMotion(), c.ambient);
        // Infinity minus infinity is NaN, so the case with nothing due is checked with isinf and
        // not by distance.
        if (std::isinf(c.due))
            EXPECT_TRUE(std::isinf(world.SecondsUntilRoutineDue()));
        else
            EXPECT_NEAR(world.SecondsUntilRoutineDue(), c.due, 1e-3);
        // A frame asked for sooner than any routine comes first; a later request keeps the earlier one.
        double due = world.SecondsUntilRoutineDue();
        world.RequestFrameIn(5);
        EXPECT_NEAR(world.SecondsUntilRoutineDue(), std::min(due, 5.0), 1e-6);
        // Sooner than any due time in the table, even the 0.05 s one, so it wins in every case.
        world.RequestFrameIn(0.04);
        EXPECT_NEAR(world.SecondsUntilRoutineDue(), std::min(due, 0.04), 1e-6);
        // Deliveries from other threads wake a sleeping loop.
        world.Post([] {});
        world.SendMessage("host", "Nothing", "");
        // Exactly one wake per delivery, and none from the tweens, routines and frame requests
        // above. The message counts although nobody listens for it.
        EXPECT_EQ(wakes, 2);
        // Holds for every case, even the one with nothing to do, because the deliveries are still
        // waiting for a frame to handle them.
        EXPECT_TRUE(world.IsBusy(0.1));
    }
}
