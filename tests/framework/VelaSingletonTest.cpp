/*
 * Checks two kinds of singleton. One creates itself on the first call to Instance() and lives as
 * long as its world, across scene changes; the other only reports a component that someone else
 * has added. Both are tied to the current world, so a world has to exist before Instance() is
 * called.
 */
#include "framework/VelaSingleton.h"

#include <gtest/gtest.h>

#include "framework/MonoSimpleSingleton.h"

using namespace OrvoFramework;

namespace {
class Service : public VelaSingleton<Service> {
public:
    int created = 0;

protected:
    // Counts creations, so a second run of the hook would show as 2.
    void OnCreate() override { ++created; }
};
class Screen : public MonoSimpleSingleton<Screen> {};
}  // namespace

TEST(VelaSingleton, CreatedOnceNamedAfterItsClassAndNotRecreatedAfterDestruction) {
    engine::World world;
    Service* service = Service::Instance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->gameObject().name(), "Service");
    EXPECT_EQ(service->created, 1);
    EXPECT_EQ(Service::Instance(), service);

    // Once destroyed, the service stays gone for the rest of this world: Instance() returns null
    // instead of building a new one.
    world.Destroy(&service->gameObject());
    world.Step(0.016f);
    EXPECT_EQ(Service::Instance(), nullptr);
    EXPECT_FALSE(Service::Exists());
}

TEST(VelaSingleton, SurvivesSceneChanges) {
    engine::World world;
    world.RegisterScene(0, [](engine::World&) {});
    world.RegisterScene(1, [](engine::World&) {});
    world.LoadSceneNow(0);
    Service* service = Service::Instance();
    world.LoadScene(1);
    world.Step(0.016f);
    EXPECT_EQ(Service::Instance(), service);
}

TEST(VelaSingleton, ANewWorldIsANewRun) {
    {
        engine::World first;
        Service::Instance();
    }
    // The first world has ended with its block, so its service no longer counts and a new one may
    // be created.
    engine::World second;
    EXPECT_FALSE(Service::Exists());
    EXPECT_NE(Service::Instance(), nullptr);
}

TEST(MonoSimpleSingleton, IsTheInstanceCreatedLastAndNeverCreates) {
    engine::World world;
    EXPECT_EQ(Screen::Instance(), nullptr);
    auto* a = world.CreateObject("a")->AddComponent<Screen>();
    EXPECT_EQ(Screen::Instance(), a);
    auto* b = world.CreateObject("b")->AddComponent<Screen>();
    EXPECT_EQ(Screen::Instance(), b);
    world.Destroy(&b->gameObject());
    world.Step(0.016f);
    // The older `a` is still alive, but Instance() does not fall back to it.
    EXPECT_EQ(Screen::Instance(), nullptr);
}
