/*
 * Sends pointer events through Input, the ColliderRouter and the main camera to colliders in a
 * World, and tests the collider shapes on their own. MouseProbe components append each call they
 * receive to a shared journal, and the tests compare it with the exact expected sequence. Points
 * are given in world units and converted to screen pixels by the camera, so the screen size must
 * be set and a main camera present before a press. The shape tests need neither input nor camera;
 * they ask the colliders directly.
 */
#include "engine/Collider2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/CircleCollider2D.h"
#include "engine/ColliderRouter.h"
#include "engine/Input.h"
#include "engine/PolygonCollider2D.h"
#include "engine/Screen.h"
#include "engine/World.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Writes the collider pointer calls it gets into a journal.
class MouseProbe : public Component {
public:
    MouseProbe(Journal* journal, std::string tag) : _journal(journal), _tag(std::move(tag)) {}
    void OnMouseDown() override { _journal->push_back(_tag + ":down"); }
    void OnMouseDrag() override { _journal->push_back(_tag + ":drag"); }
    void OnMouseUp() override { _journal->push_back(_tag + ":up"); }

private:
    // Not owned. The journal has to outlive the object carrying the probe.
    Journal* _journal;
    std::string _tag;
};

// A 720 × 1280 screen under a main camera at the origin: 100 pixels per world unit, world (0, 0) at the
// screen centre. The collider router is the only pointer router.
class ColliderRouting : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(720, 1280);
        // Input is shared by all tests, so routers and held state from earlier ones are cleared
        // before this fixture's router is added.
        Input::Reset();
        Input::AddRouter(&router);
        camera = world.CreateObject("camera")->AddComponent<Camera>();
        camera->isMain = true;
    }
    // Input holds a pointer to the router member, so it has to let go before the fixture is
    // destroyed.
    void TearDown() override { Input::Reset(); }

    // The object's name and its probe's tag are the same, so journal entries and router.target()
    // can be matched to it.
    GameObject* Piece(const std::string& tag, Vec3 position, float radius = 1) {
        GameObject* o = world.CreateObject(tag);
        o->transform().SetPosition(position);
        o->AddComponent<CircleCollider2D>()->radius = radius;
        o->AddComponent<MouseProbe>(&journal, tag);
        return o;
    }
    Vec2 At(Vec2 worldPoint) const { return camera->WorldToScreenPoint(worldPoint); }

    // One frame in the loop's order: input events, held dispatch, then the world's phases.
    template <class Events>
    void Frame(Events events) {
        Input::BeginFrame();
        events();
        Input::DispatchHeld();
        world.Step(1 / 60.f);
    }
    void Frame() {
        // A frame without events still dispatches the held pointer, so a pressed object gets a
        // drag even when the pointer rests.
        Frame([] {});
    }
    void Press(Vec2 worldPoint) {
        // The held dispatch also runs in this frame, yet the expected journals show no drag beside
        // the press: dragging begins one frame later.
        Frame([&] { Input::PointerDown(At(worldPoint)); });
    }
    void Release(Vec2 worldPoint) {
        Frame([&] { Input::PointerUp(At(worldPoint)); });
    }

    Journal journal;  // outlives the world
    World world;
    ColliderRouter router;
    Camera* camera = nullptr;
};

}  // namespace

TEST_F(ColliderRouting, DownDragEveryHeldFrameAndUpGoToThePressedObject) {
    Piece("a", {-2, 0, 0});
    Piece("b", {2, 0, 0});

    Press({-2, 0});
    Frame([&] { Input::PointerMove(At({0, 0})); });
    Frame();
    Frame([&] { Input::PointerMove(At({2, 0})); });  // over b now: b still gets nothing
    Release({2, 0});

    // Three drags for the three frames between press and release, one of them without movement.
    // The release over "b" still goes to "a".
    EXPECT_EQ(journal, (Journal{"a:down", "a:drag", "a:drag", "a:drag", "a:up"}));
}

TEST_F(ColliderRouting, EveryActiveComponentOfTheHitObjectIsCalled) {
    GameObject* a = Piece("a", {0, 0, 0});
    a->AddComponent<MouseProbe>(&journal, "a2");
    // The disabled probe sits on the same object and must leave no trace.
    a->AddComponent<MouseProbe>(&journal, "off")->SetEnabled(false);
    Press({0, 0});
    Release({0, 0});
    EXPECT_EQ(journal, (Journal{"a:down", "a2:down", "a:up", "a2:up"}));
}

TEST_F(ColliderRouting, PressOutsideEveryColliderIsDeclined) {
    Piece("a", {0, 0, 0});
    PointerEvent e;
    e.position = At({3, 3});
    // Calls the router directly to see its return value: a declined press is left for others, an
    // accepted one sets the target.
    EXPECT_FALSE(router.PointerDown(e));
    e.position = At({0.5f, 0});
    EXPECT_TRUE(router.PointerDown(e));
    EXPECT_EQ(router.target()->name(), "a");
}

TEST_F(ColliderRouting, NearestTheCameraWinsThenTheLastCreated) {
    Piece("far", {0, 0, 5});
    Piece("near", {0, 0, -1});
    Piece("sameAsNear", {0.5f, 0, -1});
    Piece("far2", {0, 0, 0});
    // The point lies inside all four circles. The two at z -1 are nearest, and the later of them
    // wins; "far2" was created last of all and still loses, so depth counts before creation order.
    Press({0.2f, 0});
    Release({0.2f, 0});
    EXPECT_EQ(journal, (Journal{"sameAsNear:down", "sameAsNear:up"}));
}

TEST_F(ColliderRouting, InactiveObjectsAndDisabledCollidersAreIgnored) {
    // The only valid target is also the farthest. Each ignored piece lies nearer to the camera and
    // would win if its state were not checked.
    Piece("under", {0, 0, 1});
    Piece("hidden", {0, 0, -1})->SetActive(false);
    Piece("off", {0, 0, -2})->GetComponent<CircleCollider2D>()->SetEnabled(false);
    GameObject* parent = world.CreateObject("parent");
    Piece("child", {0, 0, -3})->transform().SetParent(&parent->transform());
    // Deactivating the parent alone has to take the child out of the hit test.
    parent->SetActive(false);

    Press({0, 0});
    Release({0, 0});
    EXPECT_EQ(journal, (Journal{"under:down", "under:up"}));
}

TEST_F(ColliderRouting, TargetDeactivatedDuringThePressGetsNothingMore) {
    GameObject* a = Piece("a", {0, 0, 0});
    Press({0, 0});
    Frame();
    // The held dispatch of the next frame finds the target inactive and drops the press for good,
    // which is why neither drag nor release arrives after reactivation.
    a->SetActive(false);
    Frame();
    a->SetActive(true);  // back, but the press was dropped
    Frame();
    Release({0, 0});
    EXPECT_EQ(journal, (Journal{"a:down", "a:drag"}));
}

TEST_F(ColliderRouting, TargetDestroyedDuringThePressIsDroppedSafely) {
    GameObject* a = Piece("a", {0, 0, 0});
    Press({0, 0});
    world.Destroy(a);
    Frame();  // still destroying in this frame's held dispatch, deleted at its end
    Frame();
    Release({0, 0});
    // No drag follows the press, although the object still existed during the first held dispatch.
    EXPECT_EQ(journal, (Journal{"a:down"}));
    EXPECT_EQ(router.target(), nullptr);
}

TEST_F(ColliderRouting, PointerGoesThroughTheMainCamera) {
    camera->transform().SetPosition({10, 0, -10});
    // This is half the visible height: 1280 / (2 × 3.2) = 200.
    camera->orthographicSize = 3.2f;  // 200 pixels per unit now
    Piece("a", {10.8f, 0, 0}, 0.5f);
    Press({10.8f, 0.4f});
    EXPECT_EQ(journal, (Journal{"a:down"}));
    // The press is 0.8 right of the camera and 0.4 above it, which is 160 and 80 pixels from the
    // screen centre. Adding 80 shows that screen y grows upwards.
    EXPECT_EQ(Input::pointerPosition(), (Vec2{360 + 160, 640 + 80}));
}

TEST_F(ColliderRouting, NoCameraMeansNoPress) {
    Piece("a", {0, 0, 0});
    // The object and its isMain flag stay; disabling the component is enough to leave the router
    // without a camera.
    camera->SetEnabled(false);
    Press({0, 0});
    EXPECT_TRUE(journal.empty());
}

// Hit tests of the shapes ------------------------------------------------------------------------

TEST(CircleCollider2D, RadiusAndOffsetFollowTheObjectsScale) {
    World world;
    GameObject* parent = world.CreateObject("parent");
    parent->transform().SetLocalScale({2, 1, 1});
    GameObject* o = world.CreateObject("piece", &parent->transform());
    o->transform().SetLocalScale({1, -3, 1});  // world scale (2, -3): the larger absolute value counts
    auto* c = o->AddComponent<CircleCollider2D>();
    c->radius = 0.5f;
    c->offset = {1, 0};

    // 0.5 × 3, from the larger axis. The offset is scaled per axis instead: 1 × 2 puts the centre
    // at x = 2.
    EXPECT_FLOAT_EQ(c->worldRadius(), 1.5f);
    EXPECT_EQ(c->worldCenter(), (Vec2{2, 0}));
    // The circle reaches from x 0.5 to 3.5 and from y -1.5 to 1.5, so the points lie 0.1 to either
    // side of the edge, plus the centre and the object's own origin, which is outside.
    struct Case {
        Vec2 point;
        bool hit;
    } cases[] = {
        {{2, 0}, true},      {{3.4f, 0}, true}, {{3.6f, 0}, false}, {{2, 1.4f}, true},
        {{2, -1.6f}, false}, {{0.6f, 0}, true}, {{0, 0}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->OverlapPoint(k.point), k.hit) << "at " << k.point.x << ", " << k.point.y;
}

TEST(PolygonCollider2D, HitAreaIsTheBoundingRectangleOfTheWorldOutline) {
    World world;
    GameObject* o = world.CreateObject("cell");
    o->transform().SetPosition({1, 1, 0});
    auto* p = o->AddComponent<PolygonCollider2D>();
    p->points = {{0, 0}, {2, 0}, {0, 2}};  // a right triangle

    // Local x and y run from 0 to 2, moved by the object's position to 1..3.
    EXPECT_EQ(p->bounds(), (Rect{1, 1, 2, 2}));
    EXPECT_TRUE(p->OverlapPoint({2.8f, 2.8f})) << "outside the triangle, inside its box";
    EXPECT_TRUE(p->OverlapPoint({1, 1}));
    EXPECT_FALSE(p->OverlapPoint({3.1f, 2}));
    EXPECT_FALSE(p->OverlapPoint({0.9f, 2}));

    // Rotated a quarter turn about its origin the outline spans x -1..1 around the object's x of 1.
    o->transform().SetLocalRotation(90);
    // (2, 0) turns to (0, 2) and (0, 2) to (-2, 0), so the box is x -1..1 and y 1..3 in world
    // space.
    Rect r = p->bounds();
    EXPECT_NEAR(r.x, -1, 1e-5);
    EXPECT_NEAR(r.y, 1, 1e-5);
    EXPECT_NEAR(r.w, 2, 1e-5);
    EXPECT_NEAR(r.h, 2, 1e-5);
    EXPECT_TRUE(p->OverlapPoint({-0.5f, 2.5f}));
    // This point was inside the box before the turn, so a stale outline would still report a hit.
    EXPECT_FALSE(p->OverlapPoint({1.5f, 2}));

    p->points.clear();
    EXPECT_FALSE(p->OverlapPoint({1, 1})) << "an empty outline hits nothing";
}
