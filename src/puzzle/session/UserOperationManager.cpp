/*
 * Turns presses into a visible effect in two stages. A pointer router notes that a press happened
 * and where, and the next Update passes the point to ShowTouch, which places one reused effect on
 * the popup canvas and restarts its animation. Several presses before one Update therefore show a
 * single effect, at the last point.
 */
#include "puzzle/session/UserOperationManager.h"

#include <climits>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/PoolManager.h"
#include "framework/PopupManager.h"

// Notes every press and lets it go on to the routers below.
class UserOperationManager::PressWatch : public engine::PointerRouter {
public:
    explicit PressWatch(UserOperationManager& owner) : _owner(owner) {}
    // The highest possible priority, so a router that takes the press cannot hide it from this
    // one.
    int priority() const override { return INT_MAX; }
    bool PointerDown(const engine::PointerEvent& e) override {
        _owner._pressed = true;
        _owner._pressPosition = e.position;
        return false;
    }

private:
    UserOperationManager& _owner;
};

UserOperationManager::UserOperationManager() = default;

// Input was given a raw pointer to the watch, so it has to be removed before the watch is freed.
// After OnDestroy the pointer is already null and nothing is removed twice.
UserOperationManager::~UserOperationManager() {
    if (_watch) engine::Input::RemoveRouter(_watch.get());
}

void UserOperationManager::Initialize() {
    Instance().Init();
}

void UserOperationManager::OnAwake() {
    _watch = std::make_unique<PressWatch>(*this);
    engine::Input::AddRouter(_watch.get());
}

void UserOperationManager::OnStart() {
    world().DontDestroyOnLoad(&gameObject());
}

void UserOperationManager::OnDestroy() {
    if (_watch) engine::Input::RemoveRouter(_watch.get());
    _watch.reset();
}

void UserOperationManager::Update() {
    if (!_pressed) return;
    // Cleared before the effect is shown, so one press is handled once even when ShowTouch returns
    // early.
    _pressed = false;
    ShowTouch(_pressPosition);
}

void UserOperationManager::ShowTouch(engine::Vec2 screenPosition) {
    OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::TryInstance();
    engine::Canvas* canvas = popups ? popups->dialogCanvas.Get() : nullptr;
    if (!canvas) return;
    // Made once and kept. If the pool or the effect is not available, _touchAnim stays null and
    // the next press tries again.
    if (!_touchAnim) {
        OrvoFramework::PoolManager* pool = OrvoFramework::PoolManager::TryInstance();
        engine::GameObject* effect = pool ? pool->CreateObject(kTemplateName, true, nullptr) : nullptr;
        if (!effect) return;
        _touchAnim = effect->GetComponent<engine::SkeletonAnimation>();
        if (!_touchAnim) {
            engine::log::Warn("UserOperationManager: the template {0} has no animation", kTemplateName);
            return;
        }
    }
    engine::GameObject& object = _touchAnim->gameObject();
    engine::Transform& t = object.transform();
    // Attached anew for each press, so the effect follows the current dialog canvas; the resets
    // below clear any offset or scale left from before.
    t.SetParent(&canvas->transform(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale(1);
    // The last sibling is drawn on top, which keeps the effect above popups opened since the
    // previous press.
    t.SetAsLastSibling();
    object.SetActive(true);

    // The pressed point in the canvas's own units (the canvas rectangle is centred on its origin).
    engine::Vec2 local = canvas->ScreenToCanvas(screenPosition);
    // The canvas conversion is the fallback; the rectangle's own result replaces it when that
    // conversion succeeds.
    if (auto* rect = canvas->gameObject().GetComponent<engine::RectTransform>()) {
        engine::Vec2 inRect;
        if (rect->ScreenToLocal(screenPosition, inRect)) local = inRect;
    }
    t.SetLocalPosition({local.x, local.y, 0});

    // Clearing the track lets a press during a running animation start it from the beginning. The
    // final false plays it once without looping.
    _touchAnim->ClearTrack(0);
    _touchAnim->SetAnimation(0, kAnimationName, false);
}
