/*
 * Shows a long list with only enough row objects to cover the view, reusing rows that scroll out.
 * Scroll events, LateUpdate and the public calls lead to UpdateRows, which guards against re-entry
 * and runs UpdatePass. A pass asks VisibleRange which indices are needed, frees the slots outside
 * it and has Place position and bind a row for each missing index. The content must be laid out
 * before rows are updated, since the scroll range depends on its height.
 */
#include "engine/ui/RecycledList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

ScrollRect* RecycledList::scroll() const {
    return GetComponent<ScrollRect>();
}

void RecycledList::Start() {
    if (ScrollRect* s = scroll()) {
        // Rows follow the content in the same frame the scroll view moves it.
        _listenedScroll = s;
        _listenerId = s->onValueChanged.AddListener([this](Vec2) { UpdateRows(false); });
    }
    LayoutContent();
    UpdateRows(false);
}

void RecycledList::OnDestroy() {
    // Uses the scroll view remembered in Start, so the listener is removed from the object it was
    // added to, if that still exists.
    if (ScrollRect* s = _listenedScroll.Get()) s->onValueChanged.RemoveListener(_listenerId);
}

void RecycledList::LateUpdate() {
    // Catches changes that come without a scroll event, such as a view of a different height.
    UpdateRows(false);
}

void RecycledList::SetCount(int count) {
    _count = std::max(0, count);
    LayoutContent();
    // Everything is rebound, because an index that stays visible may now stand for other data.
    UpdateRows(true);
}

void RecycledList::Refresh() {
    UpdateRows(true);
}

void RecycledList::LayoutContent() {
    ScrollRect* s = scroll();
    RectTransform* content = s ? s->content.Get() : nullptr;
    if (!content) return;
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    // One spacing is taken off because no gap follows the last row: 3 rows at a pitch of 50 with
    // spacing 10 take 140.
    float rows = _count > 0 ? _count * pitch() - spacing : 0;
    content->sizeDelta = {0, paddingTop + rows + paddingBottom};
}

void RecycledList::ScrollTo(int index) {
    ScrollRect* s = scroll();
    RectTransform* content = s ? s->content.Get() : nullptr;
    RectTransform* view = s ? s->viewRect() : nullptr;
    if (!content || !view) return;
    LayoutContent();
    // Content shorter than the view gives 0 here, which pins it to the top and keeps the clamp's
    // bounds in order. An index past the end stops at the last full view.
    float maxOffset = std::max(0.f, content->sizeDelta.y - view->rect().h);
    float offset = std::clamp(paddingTop + std::max(0, index) * pitch(), 0.f, maxOffset);
    content->SetAnchoredPosition({content->anchoredPosition().x, offset});
    s->StopMovement();
    UpdateRows(false);
}

void RecycledList::VisibleRange(int& first, int& end) const {
    first = end = 0;
    ScrollRect* s = scroll();
    RectTransform* content = s ? s->content.Get() : nullptr;
    RectTransform* view = s ? s->viewRect() : nullptr;
    if (!content || !view || _count == 0 || pitch() <= 0) return;
    float top = content->anchoredPosition().y - paddingTop;  // how far the content has scrolled up
    float bottom = top + view->rect().h;
    // The range is half open. With position 130, top padding 10, pitch 50 and a view 200 high, top
    // is 120 and bottom 320, so first is 2 and end is 7.
    first = std::clamp(int(std::floor(top / pitch())), 0, _count);
    end = std::clamp(int(std::ceil(bottom / pitch())), first, _count);
}

void RecycledList::Place(Slot& slot, int index) {
    GameObject* row = slot.row.Get();
    slot.index = index;
    auto* rt = row->GetOrAddComponent<RectTransform>();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, rowHeight};
    rt->SetAnchoredPosition({0, -(paddingTop + index * pitch())});
    row->SetActive(true);
    // Bound last, so the callback sees the row active, in position and already found by IndexOf.
    if (bindRow) bindRow(*row, index);
}

void RecycledList::UpdateRows(bool rebindAll) {
    // A bind callback may change the list (SetCount, Refresh): finish this pass, then run another.
    if (_updating) {
        _again = true;
        _rebindAgain = _rebindAgain || rebindAll;
        return;
    }
    _updating = true;
    bool rebind = rebindAll;
    // Repeats until a pass ends with no new request, so a bind callback must not ask for a refresh
    // every time it runs. A request made during a pass rebinds everything only if it asked for
    // that.
    do {
        _again = false;
        UpdatePass(rebind);
        rebind = std::exchange(_rebindAgain, false);
    } while (_again);
    _updating = false;
}

void RecycledList::UpdatePass(bool rebindAll) {
    // Dead rows go first, because the code below uses slot.row without checking it.
    std::erase_if(_slots, [](const Slot& s) { return !s.row || s.row->IsDestroying(); });
    ScrollRect* s = scroll();
    RectTransform* content = s ? s->content.Get() : nullptr;
    if (!content) return;
    int first, end;
    VisibleRange(first, end);
    // Slots are freed before any index is filled, so they can be reused in the same pass: when the
    // range goes from 2..6 to 3..7, the row of 2 takes 7.
    for (Slot& slot : _slots)
        if (slot.index < first || slot.index >= end) slot.index = -1;
    for (int i = first; i < end; ++i) {
        auto shown = std::find_if(_slots.begin(), _slots.end(), [i](const Slot& s) { return s.index == i; });
        if (shown != _slots.end()) {
            if (rebindAll) Place(*shown, i);
            continue;
        }
        auto parked = std::find_if(_slots.begin(), _slots.end(), [](const Slot& s) { return s.index < 0; });
        if (parked == _slots.end()) {
            if (!rowFactory) break;
            GameObject* row = rowFactory(content->transform());
            if (!row) break;
            if (row->transform().parent() != &content->transform())
                row->transform().SetParent(&content->transform(), false);
            _slots.push_back({row, -1});
            // push_back may have moved the slots, so the iterator is taken again.
            parked = _slots.end() - 1;
        }
        Place(*parked, i);
    }
    // Spare rows are hidden only now, so a row that was reused above is not switched off and on.
    for (Slot& slot : _slots)
        if (slot.index < 0 && slot.row->activeSelf()) slot.row->SetActive(false);
}

std::vector<GameObject*> RecycledList::rowObjects() const {
    std::vector<GameObject*> out;
    for (const Slot& s : _slots)
        if (GameObject* row = s.row.Get()) out.push_back(row);
    return out;
}

int RecycledList::IndexOf(const GameObject& row) const {
    for (const Slot& s : _slots)
        if (s.row.Get() == &row) return s.index;
    return -1;
}

}  // namespace engine
