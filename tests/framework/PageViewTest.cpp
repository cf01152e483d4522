/*
 * Checks a horizontal pager: where pages are laid out, and which page it settles on after a drag.
 * PageViewScene builds a view as wide as one page, adds the pages and lays them out; DragTo then
 * places the content and sends the begin and end events directly.
 */
#include "framework/PageView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"

using namespace OrvoFramework;

namespace {

struct PageViewScene {
    engine::RectTransform* content = nullptr;
    PageView* pages = nullptr;

    // Builds into the current world, so a World must be alive before the scene is made.
    explicit PageViewScene(int pageCount) {
        auto* canvas = engine::World::Current().CreateObject("Canvas")->AddComponent<engine::Canvas>();
        engine::RectTransform* viewRect = engine::RectTransform::Create("View", &canvas->transform());
        viewRect->sizeDelta = {100, 100};
        auto* scroll = viewRect->gameObject().AddComponent<engine::ScrollRect>();
        content = engine::RectTransform::Create("Content", &viewRect->transform());
        scroll->content = content;
        scroll->vertical = false;
        pages = viewRect->gameObject().AddComponent<PageView>();
        for (int i = 0; i < pageCount; ++i) {
            engine::RectTransform* page = engine::RectTransform::Create("Page", &content->transform());
            page->sizeDelta = {100, 100};
            pages->AddPage(page);
        }
        // Runs after the last page is added, because the content width depends on the page count.
        pages->Layout();
    }
    // A drag that starts and ends at the same spot, with the content scrolled to `contentX`.
    void DragTo(float contentX) {
        content->SetAnchoredPosition({contentX, 0});
        engine::PointerEvent e;
        pages->OnBeginDrag(e);
        pages->OnEndDrag(e);
    }
};

TEST(PageView, LayoutPlacesPagesWithSpacingBetween) {
    engine::World world;
    PageViewScene scene(3);
    EXPECT_FLOAT_EQ(scene.content->rect().w, 3 * 100 + 2 * 80);
    // Pages start every 180 units, 100 of page plus 80 of gap. The third starts at 360, and half a
    // page more puts its centre at 410.
    EXPECT_FLOAT_EQ(scene.pages->pages[2]->transform().localPosition().x, 2 * 180 + 50);
}

// The release position times 2, the last page index, is rounded to a page. For -100 it is 0.43,
// page 0; for -120 it is 0.52, page 1; for -345 it is 1.5, which goes to the even page 2.
// Positions beyond either end, -900 and 200, stay on the last and first page.
TEST(PageView, ReleaseSettlesOnTheNearestPage) {
    struct Case {
        float contentX;
        int page;
    };
    // Content 460 wide: the release position −x ÷ 460 picks one of three pages, halves going to even.
    for (Case c : {Case{0, 0}, Case{-100, 0}, Case{-120, 1}, Case{-230, 1}, Case{-345, 2}, Case{-900, 2},
                   Case{200, 0}}) {
        SCOPED_TRACE(c.contentX);
        engine::World world;
        PageViewScene scene(3);
        scene.DragTo(c.contentX);
        EXPECT_EQ(scene.pages->currentPageIndex, c.page);
        // The target is the page divided by the last index, so pages 0, 1 and 2 give 0, 0.5 and 1.
        EXPECT_FLOAT_EQ(scene.pages->targetHorizontal, c.page / 2.f);
    }
}

// With one page the last index is 0, and dividing by it would give NaN. The frames after the drag
// let the view move toward its target, where a NaN would spread into the scroll position and the
// page transforms.
TEST(PageView, ASinglePageKeepsTheTargetAtZero) {
    engine::World world;
    PageViewScene scene(1);
    scene.DragTo(-30);
    EXPECT_EQ(scene.pages->currentPageIndex, 0);
    EXPECT_EQ(scene.pages->targetHorizontal, 0.f);
    for (int i = 0; i < 5; ++i) world.Step(0.02f);
    EXPECT_FALSE(std::isnan(scene.pages->view->horizontalNormalizedPosition()));
    EXPECT_FALSE(std::isnan(scene.pages->pages[0]->transform().localPosition().z));
}

}  // namespace
