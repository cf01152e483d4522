#pragma once
// The base of every dialog: opening and closing around an optional animation player, with hooks for
// the subclasses. Popups are made and reused by PopupManager; one instance per popup class lives for
// the whole run, hidden or shown.

#include <functional>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiEvent.h"

namespace OrvoFramework {

/// States: hidden → opening (object active, "Open" playing) → open (OnPopAnimEnd done) → closing
/// ("IsOpen" false, "Close" playing) → hidden (OnClose done). Showing the popup again while it closes
/// returns it to opening.
///
/// Animation contract: the animator's controller has a boolean "IsOpen" (true again at every
/// activation) and, on layer 0, the states "Open" and "Close". Animator, controller and either state are
/// optional; a missing one skips its wait. Timed routines of the popup stop when it is deactivated.
class PopupBase : public engine::Component {
public:
    /// The popup's own animation player: the Animator on its object, looked up at creation (and again
    /// at each opening while none was found, for templates that add it after the popup component).
    engine::Ref<engine::Animator> animator;
    /// Runs after the popup has closed (from OnClose).
    std::function<void()> closeListener;
    /// The button that closes the popup, if it has one: the back key presses it while it is shown and
    /// interactable. Templates that build their close button with the shared builder get it set.
    engine::Ref<engine::Button> closeButton;

    /// Raised at every opening with the popup; starts each run with one no-op handler.
    static engine::UiEvent<PopupBase*>& onDialogShow();

    /// Starts closing: with an animator, sets "IsOpen" false and deactivates once "Close" has played;
    /// without one, deactivates and runs OnClose at once. Does nothing while a close is under way or
    /// when already closed.
    virtual void Close();
    /// Once, when the popup is created (after `animator` is cached).
    virtual void AwakeProc() {}
    /// Once, at the popup's first frame, after it was stretched over its parent.
    virtual void StartProc() {}
    /// At every opening, after onDialogShow.
    virtual void OnEnableProc() {}
    /// At every hiding.
    virtual void OnDisableProc() {}
    /// When the opening animation has finished (at once without one).
    virtual void OnPopAnimEnd() {}
    /// Runs closeListener. Overrides call the base.
    virtual void OnClose();

    /// The back key reached this popup, the topmost open one: presses `closeButton` when it is shown and
    /// interactable. Always takes the key, so nothing beneath a popup without a close button sees it.
    virtual bool OnBackKey();

    /// Close, for buttons.
    void ClickClose() { Close(); }
    void SetCloseListener(std::function<void()> listener) { closeListener = std::move(listener); }

    /// Shows an already active popup again: puts it on top and, when it is closing, cancels the close
    /// and runs the opening again. PopupManager calls it; activation itself runs the opening.
    void Reshow();
    /// True between Close() and the end of the close (or its cancelling by a new showing).
    bool isClosing() const;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void RunOpening();
    engine::Routine OpeningWatch();
    engine::Routine ClosingWatch();
    /// The animator when it runs a controller, else nullptr.
    engine::Animator* ControlledAnimator() const;
    bool HasStateOnBaseLayer(const char* state) const;

    engine::RoutineHandle _openingWatch;
    engine::RoutineHandle _closingWatch;
};

}  // namespace OrvoFramework
