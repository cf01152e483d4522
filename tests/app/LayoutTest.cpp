// The screens' layout on the four screen shapes the game is checked on: the in-game buttons stay beside
// the board (not at a wide window's edges, not over the board's rim), and the start screen keeps its
// bottom lines above the banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "HeadlessSceneTest.h"
#include "app/GameScene.h"
#include "app/MainScene.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/DesignArea.h"
#include "platform/AdManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

using namespace engine;

struct ScreenShape {
    int width, height;
};
void PrintTo(const ScreenShape& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}
const ScreenShape kShapes[] = {{450, 800}, {720, 1280}, {1080, 2400}, {1100, 620}};

// A UI element's rectangle in screen pixels (bottom-left origin).
Rect ScreenRect(const RectTransform& rt) {
    Canvas* canvas = rt.canvas();
    Camera* camera = canvas && canvas->worldCamera ? canvas->worldCamera.Get() : Camera::main();
    const float scale = canvas ? canvas->scaleFactor() : 1;
    const Vec2 centre = camera->WorldToScreenPoint(rt.worldPosition());
    const Rect local = rt.rect();
    const Vec2 size{local.w * scale, local.h * scale};
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

float Distance(Vec2 p, const Rect& r) {
    const float dx = std::max({r.x - p.x, 0.f, p.x - (r.x + r.w)});
    const float dy = std::max({r.y - p.y, 0.f, p.y - (r.y + r.h)});
    return std::sqrt(dx * dx + dy * dy);
}

class LayoutTest : public HeadlessSceneTest, public testing::WithParamInterface<ScreenShape> {
protected:
    void SetUp() override { Screen::SetSize(GetParam().width, GetParam().height); }
    RectTransform* Find(const char* name) {
        for (RectTransform* rt : world.FindObjectsOfType<RectTransform>())
            if (rt->gameObject().name() == name && rt->gameObject().activeInHierarchy()) return rt;
        return nullptr;
    }
};

TEST_P(LayoutTest, TheInGameButtonsStayBesideTheBoardAndOffItsRim) {
    UserGameDataManager::Instance().data.tutorialStep = 4;
    app::RegisterGameScene(world);
    world.LoadSceneNow(1);
    // A later game: the banner shows, which must not push the buttons onto the board.
    AdManager::Instance().ShowBanner(false);
    StepFor(0.5f);
    ASSERT_EQ(OrvoFramework::DesignArea::bottomInset(), AdManager::kBannerHeight);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    Puzzle::HexField* field = Puzzle::HexField::inst();
    ASSERT_NE(field, nullptr);

    // The board's cells on screen: their band, and the pitch between neighbours.
    std::vector<Vec2> cells;
    for (auto& grid : field->grids) cells.push_back(camera->WorldToScreenPoint(grid->transform().position()));
    ASSERT_FALSE(cells.empty());
    float left = std::numeric_limits<float>::max(), right = -left, pitch = left;
    for (size_t i = 0; i < cells.size(); ++i) {
        left = std::min(left, cells[i].x);
        right = std::max(right, cells[i].x);
        for (size_t j = i + 1; j < cells.size(); ++j)
            pitch = std::min(pitch, std::hypot(cells[i].x - cells[j].x, cells[i].y - cells[j].y));
    }
    const float boardCentre = (left + right) / 2;

    for (const char* name : {"btnRefresh", "btnRedEnvelope", "btnSetting"}) {
        SCOPED_TRACE(name);
        RectTransform* button = Find(name);
        ASSERT_NE(button, nullptr);
        const Rect r = ScreenRect(*button);
        // Within the design's width around the board, however wide the window.
        const float half = OrvoFramework::DesignArea::kDesignWidth / 2 * button->canvas()->scaleFactor();
        EXPECT_GE(r.x, boardCentre - half - 1);
        EXPECT_LE(r.x + r.w, boardCentre + half + 1);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.w, float(GetParam().width));
    }
    // The refresh button keeps clear of every cell by more than a cell and its share of the rim.
    const Rect refresh = ScreenRect(*Find("btnRefresh"));
    float nearest = std::numeric_limits<float>::max();
    for (Vec2 c : cells) nearest = std::min(nearest, Distance(c, refresh));
    EXPECT_GT(nearest, pitch * 0.85f) << "the button covers the board's rim";
}

TEST_P(LayoutTest, TheStartScreenKeepsItsBottomLinesAboveTheBanner) {
    UserGameDataManager::Instance().data.tutorialStep = 4;  // a later launch: the banner shows
    app::RegisterMainScene(world);
    world.LoadSceneNow(0);
    StepFor(0.5f);
    ASSERT_TRUE(AdManager::Instance().isBannerShowing());
    ASSERT_EQ(OrvoFramework::DesignArea::bottomInset(), AdManager::kBannerHeight);
    RectTransform* start = Find("btnStart");
    ASSERT_NE(start, nullptr);
    const float banner = AdManager::kBannerHeight * start->canvas()->scaleFactor();
    for (const char* name : {"btnStart", "btnWeiXinLogin", "Agreement", "VersionText"}) {
        SCOPED_TRACE(name);
        RectTransform* rt = Find(name);
        ASSERT_NE(rt, nullptr);
        EXPECT_GE(ScreenRect(*rt).y, banner - 1) << "under the banner";
    }
    // And the start button stays below the flower.
    const Rect flower = ScreenRect(*Find("Flower"));
    const Rect button = ScreenRect(*start);
    EXPECT_LE(button.y + button.h, flower.y + flower.h * 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, testing::ValuesIn(kShapes), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

}  // namespace
