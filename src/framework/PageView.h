#pragma once
// A horizontally paged scroll view: after a drag it settles on the nearest page (a quick flick carries
// it further), and pages away from the centre sink back in depth.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace OrvoFramework {

/// Sits on the object of a ScrollRect (`view`, found at Awake when unset) and takes its drag begin and
/// end alongside it. Pages are laid out only by Layout(), not automatically.
class PageView : public engine::Component {
public:
    /// Depth (z) of a page one page-step away from the viewport's centre.
    float depth = 220;
    /// Canvas units between pages.
    float spacing = 80;
    /// The pages, in order.
    std::vector<engine::Ref<engine::RectTransform>> pages;
    /// The page the view settles on.
    int currentPageIndex = 0;
    /// Normalised horizontal scroll target 0..1 the view moves to while no drag is under way.
    float targetHorizontal = 0;
    /// The scroll view on the same object.
    engine::Ref<engine::ScrollRect> view;

    /// The scroll view's content, or nullptr.
    engine::RectTransform* Content() const;
    /// Appends `page` to `pages`; the layout is not redone.
    void AddPage(engine::RectTransform* page);
    /// Places page i at x = the content width so far + half its width (anchored at the content's left
    /// edge, y 0, z 0) and widens the content by each page's width plus `spacing` (none after the last).
    void Layout();

    bool OnBeginDrag(engine::PointerEvent& e) override;
    bool OnEndDrag(engine::PointerEvent& e) override;

protected:
    void Awake() override;
    void Update() override;

private:
    bool _isDrag = false;
    engine::Vec2 _beginPos;
    double _beginTime = 0;
};

}  // namespace OrvoFramework
