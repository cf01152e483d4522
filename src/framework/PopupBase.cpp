/*
 * Carries a dialog from hidden through opening and closing back to hidden. Activation leads
 * through OnEnable to RunOpening, which brings the popup to the front, starts a watch on the
 * opening animation, raises the shared show event and calls the subclass hook. Close clears the
 * animator's "IsOpen" and leaves deactivation to a second watch, or deactivates directly when no
 * usable animator exists. A running _closingWatch is what marks a close in progress, so Reshow
 * must stop it before opening again.
 */
#include "framework/PopupBase.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "framework/RunLocal.h"

namespace OrvoFramework {

namespace {
constexpr const char* kIsOpen = "IsOpen";
constexpr const char* kOpenState = "Open";
constexpr const char* kCloseState = "Close";

struct ShowEvent {
    engine::UiEvent<PopupBase*> event;
    ShowEvent() {
        event.AddListener([](PopupBase*) {});
    }
};
RunLocal<ShowEvent> s_onDialogShow;
}  // namespace

engine::UiEvent<PopupBase*>& PopupBase::onDialogShow() {
    return s_onDialogShow.Get().event;
}

bool PopupBase::OnBackKey() {
    if (closeButton && closeButton->gameObject().activeInHierarchy() && closeButton->IsInteractable())
        closeButton->Click();
    return true;
}

void PopupBase::Awake() {
    animator = GetComponent<engine::Animator>();
    AwakeProc();
}

void PopupBase::Start() {
    // Popups fill the dialog canvas; their layout places the panel inside.
    if (auto* rect = GetComponent<engine::RectTransform>()) {
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->pivot = {0.5f, 0.5f};
        rect->sizeDelta = {0, 0};
    }
    transform().SetLocalPosition({0, 0, 0});
    transform().SetLocalScale(1);
    StartProc();
}

void PopupBase::OnEnable() {
    if (!animator) animator = GetComponent<engine::Animator>();
    RunOpening();
}

void PopupBase::OnDisable() {
    OnDisableProc();
}

void PopupBase::RunOpening() {
    transform().SetAsLastSibling();
    // Stops a watch left from an earlier opening, so that one cannot report OnPopAnimEnd as well.
    _openingWatch.Stop();
    _openingWatch = StartRoutine(OpeningWatch());
    onDialogShow().Invoke(this);
    OnEnableProc();
}

void PopupBase::Reshow() {
    if (!gameObject().activeInHierarchy()) {
        // Activation reaches RunOpening through OnEnable; calling it here too would open twice.
        gameObject().SetActive(true);
        return;
    }
    if (!isClosing()) {
        transform().SetAsLastSibling();
        return;
    }
    // Stopped first, or the old watch could still deactivate the popup after it has reopened.
    _closingWatch.Stop();
    if (engine::Animator* a = ControlledAnimator()) a->SetBool(kIsOpen, true);
    RunOpening();
}

bool PopupBase::isClosing() const {
    return _closingWatch.IsRunning();
}

void PopupBase::Close() {
    engine::Animator* a = ControlledAnimator();
    // "IsOpen" already false means closing or closed, so a second call starts no second watch.
    if (a && !a->GetBool(kIsOpen)) return;
    if (a) {
        a->SetBool(kIsOpen, false);
        _closingWatch = StartRoutine(ClosingWatch());
        return;
    }
    if (!gameObject().activeSelf()) return;
    gameObject().SetActive(false);
    OnClose();
}

void PopupBase::OnClose() {
    if (closeListener) closeListener();
}

engine::Animator* PopupBase::ControlledAnimator() const {
    // An animator without a controller that knows "IsOpen" cannot animate the close: the popup then
    // closes at once instead of waiting for a parameter that never exists.
    engine::Animator* a = animator.Get();
    if (!a || !a->HasController() || !a->HasParameter(kIsOpen)) return nullptr;
    return a;
}

bool PopupBase::HasStateOnBaseLayer(const char* state) const {
    engine::Animator* a = animator.Get();
    return a && a->HasController() && a->HasState(0, state);
}

engine::Routine PopupBase::OpeningWatch() {
    if (!HasStateOnBaseLayer(kOpenState)) {
        OnPopAnimEnd();
        co_return;
    }
    while (true) {
        engine::Animator* a = animator.Get();
        if (!a) break;
        // The state is tested first because the time belongs to whichever state is current; 0.5 is
        // halfway, 1.0 a full play.
        if (a->IsInState(0, kOpenState) && a->GetNormalizedTime(0) >= 1.0f) break;
        co_await engine::NextFrame();
    }
    OnPopAnimEnd();
}

engine::Routine PopupBase::ClosingWatch() {
    bool wantToClose = true;
    if (HasStateOnBaseLayer(kCloseState)) {
        while (true) {
            engine::Animator* a = animator.Get();
            if (!a) break;
            if (a->IsInState(0, kCloseState) && a->GetNormalizedTime(0) >= 1.0f) break;
            // Sampled on each waiting frame: if "IsOpen" was true again at the last sample, the
            // popup stays active.
            wantToClose = !a->GetBool(kIsOpen);
            co_await engine::NextFrame();
        }
    }
    if (!wantToClose) co_return;
    gameObject().SetActive(false);
    OnClose();
}

}  // namespace OrvoFramework
