/*
 * Runs the resource manager against a table and a temporary asset folder of its own. A component
 * class is looked up among the registered templates, a record class among JSON files in the folder
 * named after it. Load and LoadAll hand out the same shared object each time, while CreateEntity
 * builds a new one. The `awakened` counter tells the two apart, since only a created copy may
 * wake.
 */
#include "framework/ResManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/World.h"
#include "framework/PoolObject.h"

using namespace OrvoFramework;

namespace {
class Wakes : public engine::Component {
public:
    explicit Wakes(int* counter = nullptr) : awakened(counter) {}
    int* awakened;

protected:
    void Awake() override {
        if (awakened) ++*awakened;
    }
};

struct ShapeConfig {
    std::string shape;
    int cells = 0;
    HONEYCOMB_RECORD(ShapeConfig, shape, cells)
};

// A table with two pooled templates and one plain one, and a config folder of two shapes.
class ResManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on side by side out of each other's folder, which
        // TearDown removes whole.
        dir = std::filesystem::temp_directory_path() / ("resmanager_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "config" / "ShapeConfig");
        // "b" is written before "a", so a result in the order a, b has to come from the file names
        // and not from the order of creation.
        std::ofstream(dir / "config" / "ShapeConfig" / "b.json") << R"({"shape":"line","cells":3})";
        std::ofstream(dir / "config" / "ShapeConfig" / "a.json") << R"({"shape":"dot","cells":1})";
        table.SetAssetDir(dir.string());
        for (const char* name : {"Piece", "Effect"})
            table.RegisterTemplate(name, [this, name](engine::Transform* parent) {
                engine::GameObject* o = engine::GameObject::Create(name, parent);
                o->AddComponent<PoolObject>();
                o->AddComponent<Wakes>(&awakened);
                return o;
            });
        table.RegisterTemplate("Backdrop", [](engine::Transform* parent) {
            return engine::GameObject::Create("Backdrop", parent);
        });
        // The manager is shared by all tests and is given the address of this fixture's table, so
        // each SetUp has to point it at the new one before anything is loaded.
        ResManager::Instance().SetTable(&table);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    int awakened = 0;
    engine::World world;
    engine::ResourceTable table;
    std::filesystem::path dir;
};
}  // namespace

TEST_F(ResManagerTest, ComponentClassesListTheTemplatesCarryingThemWithoutWakingThem) {
    ResManager& res = ResManager::Instance();
    std::vector<PoolObject*> pooled = res.LoadAll<PoolObject>();
    ASSERT_EQ(pooled.size(), 2u);
    EXPECT_EQ(pooled[0]->gameObject().name(), "Effect");  // template name order
    EXPECT_EQ(pooled[1]->gameObject().name(), "Piece");
    EXPECT_EQ(awakened, 0);
    // The same pointer as in the list: loading by name gives the shared object, not a copy.
    EXPECT_EQ(res.Load<PoolObject>("Piece"), pooled[1]);
    // A template that exists but lacks the component gives null, just like a name that is not
    // registered at all.
    EXPECT_EQ(res.Load<PoolObject>("Backdrop"), nullptr);
    EXPECT_EQ(res.Load<PoolObject>("Missing"), nullptr);
    EXPECT_TRUE(res.LoadAll<Wakes>().size() == 2);
}

TEST_F(ResManagerTest, CreateEntityBuildsAFreshCopyUnderTheParent) {
    ResManager& res = ResManager::Instance();
    engine::GameObject* parent = world.CreateObject("Parent");
    PoolObject* copy = res.CreateEntity<PoolObject>("Piece", &parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, res.Load<PoolObject>("Piece"));
    EXPECT_EQ(copy->gameObject().name(), "Piece");
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    EXPECT_TRUE(copy->gameObject().activeInHierarchy());
    // Exactly one wake, that of the copy; the shared "Piece" loaded for the comparison above has
    // not added to the count.
    EXPECT_EQ(awakened, 1);

    EXPECT_EQ(res.CreateEntity<PoolObject>("Backdrop"), nullptr);  // no PoolObject on it
    engine::GameObject* backdrop = res.CreateEntity("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->transform().parent(), nullptr);
    EXPECT_EQ(res.CreateEntity("Missing"), nullptr);
}

TEST_F(ResManagerTest, ConfigurationAssetsAreReadFromTheirFolderInFileOrder) {
    ResManager& res = ResManager::Instance();
    std::vector<ShapeConfig*> shapes = res.LoadAll<ShapeConfig>();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->shape, "dot");
    EXPECT_EQ(shapes[1]->cells, 3);
    EXPECT_EQ(res.Load<ShapeConfig>("b"), shapes[1]);
    EXPECT_EQ(res.Load<ShapeConfig>(), nullptr);  // no config/ShapeConfig.json
}
