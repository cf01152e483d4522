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
    Service* service = Service::TryInstance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->gameObject().name(), "Service");
    EXPECT_EQ(service->created, 1);
    EXPECT_EQ(Service::TryInstance(), service);

    world.Destroy(&service->gameObject());
    world.Step(0.016f);
    EXPECT_EQ(Service::TryInstance(), nullptr);
    EXPECT_FALSE(Service::Exists());
}

TEST(VelaSingleton, SurvivesSceneChanges) {
    engine::World world;
    world.RegisterScene(0, [](engine::World&) {});
    world.RegisterScene(1, [](engine::World&) {});
    world.LoadSceneNow(0);
    Service* service = Service::TryInstance();
    world.LoadScene(1);
    world.Step(0.016f);
    EXPECT_EQ(Service::TryInstance(), service);
}

TEST(VelaSingleton, ANewWorldIsANewRun) {
    {
        engine::World first;
        Service::TryInstance();
    }
    engine::World second;
    EXPECT_FALSE(Service::Exists());
    EXPECT_NE(Service::TryInstance(), nullptr);
}

TEST(MonoSimpleSingleton, IsTheInstanceCreatedLastAndNeverCreates) {
    engine::World world;
    EXPECT_EQ(Screen::TryInstance(), nullptr);
    auto* a = world.CreateObject("a")->AddComponent<Screen>();
    EXPECT_EQ(Screen::TryInstance(), a);
    auto* b = world.CreateObject("b")->AddComponent<Screen>();
    EXPECT_EQ(Screen::TryInstance(), b);
    world.Destroy(&b->gameObject());
    world.Step(0.016f);
    EXPECT_EQ(Screen::TryInstance(), nullptr);
}

// Instance() is the service itself or a loud end naming it, never a null to dereference.
TEST(ServiceAccess, InstanceIsTheServiceAndAbortsWithItsNameWhenItIsGone) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            engine::World world;
            Screen::Instance();
        },
        "the service Screen is not there");
    EXPECT_DEATH(
        {
            engine::World world;
            Service& service = Service::Instance();
            world.Destroy(&service.gameObject());
            world.Step(0.016f);
            Service::Instance();
        },
        "the service Service is not there");

    engine::World world;
    Service& service = Service::Instance();
    EXPECT_EQ(&service, Service::TryInstance());
    EXPECT_EQ(&Service::Instance(), &service) << "made once";
    auto* screen = world.CreateObject("a")->AddComponent<Screen>();
    EXPECT_EQ(&Screen::Instance(), screen);
}
