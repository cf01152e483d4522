#pragma once
// A long vertical list in a scroll view that keeps only the rows in sight, rebinding them as it scrolls.

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class ScrollRect;

/// Sits on an object with a vertical ScrollRect (whose content it sizes and fills). Rows have a fixed
/// height; row i sits `paddingTop + i × (rowHeight + spacing)` below the content's top edge, stretched
/// across its width. At most (view height ÷ row pitch, rounded up) + 1 rows exist: they are made on
/// demand by `rowFactory`, parked (deactivated) when not needed, and bound by `bindRow` whenever a row
/// object starts showing a different index. The content is anchored to the top of the viewport.
class RecycledList : public Component {
public:
    /// Makes one row object under `content` (its anchors and position are then set by the list).
    std::function<GameObject*(Transform& content)> rowFactory;
    /// Fills a row object with the data of `index`.
    std::function<void(GameObject& row, int index)> bindRow;
    float rowHeight = 100;
    float spacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;

    int count() const { return _count; }
    /// Sets the number of rows, resizes the content and rebinds every shown row.
    void SetCount(int count);
    /// Rebinds every shown row (the data changed, not the count).
    void Refresh();
    /// Scrolls so that row `index` is at the top (as far as the content allows) and stops any motion.
    void ScrollTo(int index);

    /// The row objects made so far (shown or parked).
    std::vector<GameObject*> rowObjects() const;
    /// The index shown by a row object, or -1 when it is parked.
    int IndexOf(const GameObject& row) const;
    /// The first and one past the last index in sight (as laid out now).
    void VisibleRange(int& first, int& end) const;

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Slot {
        Ref<GameObject> row;
        int index;
    };
    ScrollRect* scroll() const;
    float pitch() const { return rowHeight + spacing; }
    void LayoutContent();
    void UpdateRows(bool rebindAll);
    void UpdatePass(bool rebindAll);
    void Place(Slot& slot, int index);

    int _count = 0;
    std::vector<Slot> _slots;
    Ref<ScrollRect> _listenedScroll;
    int _listenerId = 0;
    bool _updating = false, _again = false, _rebindAgain = false;
};

}  // namespace engine
