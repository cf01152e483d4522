/*
 * Checks how a service singleton comes into being in a World: built from the template registered
 * under its class name, or made on an object of that name when the template is absent or lacks the
 * component. The first TryInstance builds it and a later call returns the same one. The templates
 * build in World::Current(), so each test constructs its World before it asks for a service.
 */
#include "framework/EntitySingleton.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"

using namespace OrvoFramework;

namespace {
class BuiltService : public EntitySingleton<BuiltService> {
public:
    int awakes = 0;
    int starts = 0;

protected:
    void OnAwake() override { ++awakes; }
    void OnStart() override { ++starts; }
};
class BareService : public EntitySingleton<BareService> {};
class EmptyTemplateService : public EntitySingleton<EmptyTemplateService> {};
}  // namespace

TEST(EntitySingleton, BuiltFromItsTemplateOnceAndNeverAgainAfterDestruction) {
    auto& table = engine::ResourceTable::Instance();
    table.RegisterTemplate("BuiltService", [](engine::Transform* parent) {
        engine::GameObject* root = engine::World::Current().CreateObject("BuiltService", parent);
        // This child is what later proves that the template was used: an object made without it
        // would have no children.
        engine::World::Current().CreateObject("icon", &root->transform());
        root->AddComponent<BuiltService>();
        return root;
    });
    engine::World world;
    world.RegisterScene(0, [](engine::World&) {});
    world.RegisterScene(1, [](engine::World&) {});
    world.LoadSceneNow(0);
    BuiltService* service = BuiltService::TryInstance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->transform().childCount(), 1);  // the template's tree, not a bare object
    EXPECT_EQ(service->awakes, 1);
    EXPECT_EQ(BuiltService::TryInstance(), service);

    world.LoadScene(1);
    // One step is enough for the scene change and for the service's OnStart. The service has to
    // outlive scene 0, in which it was made.
    world.Step(0.016f);
    EXPECT_EQ(BuiltService::TryInstance(), service);
    EXPECT_EQ(service->starts, 1);

    world.Destroy(&service->gameObject());
    world.Step(0.016f);
    // `service` now points to a destroyed object, so the checks ask the class and the world
    // instead of reading through it.
    EXPECT_EQ(BuiltService::TryInstance(), nullptr);
    EXPECT_EQ(world.FindObjectsOfType<BuiltService>(true).size(), 0u);
}

TEST(EntitySingleton, WithoutATemplateOrWithOneLackingTheComponentTheServiceStillExists) {
    engine::ResourceTable::Instance().RegisterTemplate("EmptyTemplateService", [](engine::Transform* parent) {
        // The object comes back without the component, so the service has to be added to it
        // afterwards.
        return engine::World::Current().CreateObject("EmptyTemplateService", parent);
    });
    engine::World world;
    BareService* bare = BareService::TryInstance();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->gameObject().name(), "BareService");
    EmptyTemplateService* filled = EmptyTemplateService::TryInstance();
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->gameObject().name(), "EmptyTemplateService");
}
