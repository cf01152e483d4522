#include "engine/Application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/CircleCollider2D.h"
#include "engine/World.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Notes the frame of every collider call and of the quit notice.
class FrameProbe : public Component {
public:
    explicit FrameProbe(Journal* journal) : _journal(journal) {}
    long quitAtFrame = 0;  ///< asks the world to quit in this frame

    void OnMouseDown() override { Note("down"); }
    void OnMouseDrag() override { Note("drag"); }
    void OnMouseUp() override { Note("up"); }

protected:
    void Update() override {
        if (quitAtFrame && world().time().frameCount == quitAtFrame) world().RequestQuit();
    }
    void OnApplicationQuit() override { Note("quit"); }

private:
    void Note(const char* what) {
        _journal->push_back(std::string(what) + "@" + std::to_string(world().time().frameCount));
    }
    Journal* _journal;
};

// A camera over the 720 × 1280 design (100 pixels per unit) and a round collider at world (0, -4), which
// is design pixel (360, 1040) from the top left.
FrameProbe* BuildScene(World& world, Journal* journal) {
    world.CreateObject("camera")->AddComponent<Camera>()->isMain = true;
    GameObject* piece = world.CreateObject("piece");
    piece->transform().SetPosition({0, -4, 0});
    piece->AddComponent<CircleCollider2D>()->radius = 0.5f;
    return piece->AddComponent<FrameProbe>(journal);
}

}  // namespace

TEST(Application, HeadlessScriptedRunDrivesCollidersFrameByFrameAndQuitsOnTime) {
    Journal journal;  // outlives the application's world
    RunOptions options;
    options.headless = true;
    options.fixedDt = 0.02;
    options.quitAfter = 0.3;
    std::string shot = ::testing::TempDir() + "application-test.png";
    options.screenshots = {{0.1, shot}};
    std::string error;
    ASSERT_TRUE(InputScript::Parse("0.1 drag 360 1040 360 640 0.1 5\n", options.inputScript, error)) << error;

    Application app(options);
    int code = app.Run([&](World& world) {
        world.RegisterScene(0, [&](World& w) { BuildScene(w, &journal); });
        world.LoadSceneNow(0);
    });

    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.frames(), 15) << "0.3 s of 0.02 s frames";
    EXPECT_DOUBLE_EQ(app.loopTime(), 15 * 0.02);
    // Down in frame 5 (t = 0.1); held frames 6..9; the last move and the release both arrive in frame 10.
    EXPECT_EQ(journal, (Journal{"down@5", "drag@6", "drag@7", "drag@8", "drag@9", "up@10", "quit@15"}));
    std::FILE* f = std::fopen(shot.c_str(), "rb");
    EXPECT_NE(f, nullptr) << "the screenshot was written";
    if (f) std::fclose(f);
    std::remove(shot.c_str());
}

TEST(Application, RequestQuitEndsTheRunAfterThatFrame) {
    Journal journal;
    RunOptions options;
    options.headless = true;
    options.fixedDt = 0.01;
    Application app(options);
    int code = app.Run([&](World& world) { BuildScene(world, &journal)->quitAtFrame = 4; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.frames(), 4);
    EXPECT_EQ(journal, (Journal{"quit@4"}));
}

TEST(Application, UnwritableScreenshotFailsTheRun) {
    RunOptions options;
    options.headless = true;
    options.fixedDt = 0.01;
    options.quitAfter = 0.05;
    options.screenshots = {{0, "/nonexistent-folder/shot.png"}};
    Application app(options);
    EXPECT_EQ(app.Run([](World& world) { world.CreateObject("camera")->AddComponent<Camera>(); }), 1);
}
