/*
 * Moves a scroll view towards a chosen page and sets each page's depth by its distance from the
 * viewport's origin. OnBeginDrag and OnEndDrag measure the drag and turn it into currentPageIndex
 * and targetHorizontal; Update then eases the scroll position to that target, but only while
 * _isDrag is false. Pages must be added and Layout called before the positions mean anything, and
 * Layout again after the list changes.
 */
#include "framework/PageView.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/World.h"

namespace OrvoFramework {

namespace {
constexpr float kSettleRate = 10;     // fraction of the remaining way covered per second
constexpr float kFlickFactor = 0.2f;  // seconds of flick velocity added to the release position
}  // namespace

void PageView::Awake() {
    if (!view) view = GetComponent<engine::ScrollRect>();
}

engine::RectTransform* PageView::Content() const {
    return view ? view->content.Get() : nullptr;
}

void PageView::AddPage(engine::RectTransform* page) {
    // Debug builds stop here on null; with asserts disabled the null page is simply not added.
    assert(page && "PageView::AddPage needs a page");
    if (page) pages.emplace_back(page);
}

void PageView::Layout() {
    engine::RectTransform* content = Content();
    float width = 0;
    // Two pages 600 wide with spacing 80 land at x 300 and 980, and the content becomes 1280 wide.
    for (size_t i = 0; i < pages.size(); ++i) {
        engine::RectTransform* page = pages[i].Get();
        if (!page) continue;
        float pageWidth = page->rect().w;
        page->anchorMin = page->anchorMax = {0, 0.5f};
        page->transform().SetLocalPosition({width + pageWidth / 2, 0, 0});
        width += pageWidth + (i + 1 < pages.size() ? spacing : 0);
    }
    if (content) content->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, width);
}

void PageView::Update() {
    if (!view) return;
    const float dt = world().time().deltaTime;
    // At 60 frames a second this covers about a sixth of the remaining way each frame. The cap at
    // 1 keeps a frame longer than 0.1 s from overshooting the target.
    const float step = std::min(1.f, dt * kSettleRate);
    engine::RectTransform* viewport = view->viewRect();
    if (viewport) {
        engine::Affine2 canvasToViewport = viewport->LocalToCanvas().Inverse();
        for (auto& ref : pages) {
            engine::RectTransform* page = ref.Get();
            if (!page) continue;
            engine::Vec2 anchor = page->LocalToCanvas().Apply({0, 0});
            float x = canvasToViewport.Apply(anchor).x;
            float pitch = page->rect().w + spacing;
            // With a page width of 640, spacing 80 and depth 220, a page 360 units off gets z 110.
            // A pitch of zero would divide by zero, so it gives depth 0.
            float target = pitch > 0 ? std::fabs(x) * depth / pitch : 0;
            engine::Vec3 p = page->transform().localPosition();
            p.z += (target - p.z) * step;
            // Only z is changed, so the x and y that Layout set are kept.
            page->transform().SetLocalPosition(p);
        }
    }
    if (!_isDrag) {
        float h = view->horizontalNormalizedPosition();
        view->SetHorizontalNormalizedPosition(h + (targetHorizontal - h) * step);
    }
}

bool PageView::OnBeginDrag(engine::PointerEvent& e) {
    _isDrag = true;
    _beginPos = e.position;
    _beginTime = world().time().time;
    return true;
}

bool PageView::OnEndDrag(engine::PointerEvent& e) {
    _isDrag = false;
    engine::RectTransform* content = Content();
    const int count = int(pages.size());
    // With one page (or none) there is nowhere to go; the division by count - 1 below needs two.
    if (count < 2 || !content) {
        currentPageIndex = 0;
        targetHorizontal = 0;
        return true;
    }
    float elapsed = float(world().time().time - _beginTime);
    // This is the average speed over the whole drag, not the speed at release; a drag that took no
    // game time counts as having none.
    float velocity = elapsed > 0 ? (e.position.x - _beginPos.x) / elapsed : 0;
    float width = content->rect().w;
    // A leftward flick has negative velocity and so raises raw: at -1000 units per second it adds
    // 200 units before the division by the width.
    float raw = width > 0 ? (-content->anchoredPosition().x - velocity * kFlickFactor) / width : 0;
    raw = std::clamp(raw, 0.f, 1.f);
    // With three pages, raw 0.7 gives 1.4, which rounds to page 1 and a target of 0.5.
    currentPageIndex = int(std::nearbyint(raw * float(count - 1)));  // halves go to the even page
    targetHorizontal = float(currentPageIndex) / float(count - 1);
    return true;
}

}  // namespace OrvoFramework
