#include "engine/ui/RecycledList.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "UiTestScene.h"
#include "engine/ui/ScrollRect.h"

using namespace engine;
using namespace engine::testing;

namespace {

// A 400 × 500 viewport (x 160..560, y 390..890) listing rows 100 high: five fit, six exist at most.
class RecycledListTest : public ::testing::Test, public UiTestScene {
protected:
    RecycledListTest() {
        Canvas* canvas = MakeCanvas("canvas");
        Image* view = MakeImage("View", T(canvas), {160, 390, 400, 500});
        scroll = view->gameObject().AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->content = RectTransform::Create("Content", &T(view));
        list = view->gameObject().AddComponent<RecycledList>();
        list->rowHeight = 100;
        list->rowFactory = [this](Transform& content) -> GameObject* {
            ++made;
            RectTransform* row = RectTransform::Create("Row", &content);
            row->gameObject().AddComponent<Image>();
            return &row->gameObject();
        };
        list->bindRow = [this](GameObject& row, int index) { bound[&row] = index; };
        list->SetCount(100);
        world.Step(kFrame);
    }

    // Every shown row: its bound index matches the list's and it sits where that index belongs.
    void ExpectRowsShow(int first, int end) {
        std::set<int> shown;
        float contentTop = 890 + scroll->content->anchoredPosition().y;
        for (GameObject* row : list->rowObjects()) {
            if (!row->activeSelf()) continue;
            int index = list->IndexOf(*row);
            EXPECT_EQ(bound[row], index);
            Vec2 corners[4];
            row->GetComponent<RectTransform>()->GetScreenCorners(corners);
            EXPECT_NEAR(corners[1].y, contentTop - 100.f * float(index), 1e-2f) << "row " << index;
            shown.insert(index);
        }
        std::set<int> expected;
        for (int i = first; i < end; ++i) expected.insert(i);
        EXPECT_EQ(shown, expected);
    }

    static constexpr float kFrame = 1.f / 60.f;
    std::map<GameObject*, int> bound;
    int made = 0;
    ScrollRect* scroll;
    RecycledList* list;
};

}  // namespace

TEST_F(RecycledListTest, KeepsOnlyTheRowsInSightAndRebindsThemAsItScrolls) {
    ExpectRowsShow(0, 5);
    EXPECT_EQ(made, 5);

    scroll->content->SetAnchoredPosition({0, 1050});  // rows 10.5 .. 15.5 in sight
    world.Step(kFrame);
    ExpectRowsShow(10, 16);
    EXPECT_EQ(made, 6);

    for (float y = 1050; y < 4000; y += 37) {  // scroll on down the list, frame by frame
        scroll->content->SetAnchoredPosition({0, y});
        world.Step(kFrame);
    }
    EXPECT_EQ(made, 6);
    list->ScrollTo(98);  // as far as the content goes: rows 95..99
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, 9500);
    ExpectRowsShow(95, 100);
    EXPECT_EQ(made, 6);
}

TEST_F(RecycledListTest, CountAndRefreshRebindTheShownRows) {
    bound.clear();
    list->Refresh();
    EXPECT_EQ(bound.size(), 5u);  // every shown row bound again

    list->SetCount(3);
    ExpectRowsShow(0, 3);
    EXPECT_FLOAT_EQ(scroll->content->sizeDelta.y, 300);

    list->ScrollTo(2);  // a list shorter than the view does not scroll
    EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, 0);
}
