/*
 * Builds the popup camera, canvas and staging holder once, then keeps track of popups in a map
 * from class name to instance. A new popup is built under the inactive staging holder and adopted
 * onto the canvas, where it wakes. Which popup is on top is read from the order of the canvas's
 * children, while the map decides which of them count as popups of this manager.
 */
#include "framework/PopupManager.h"

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "framework/AdaptationCamera2D.h"

namespace OrvoFramework {

void PopupManager::OnAwake() {
    engine::GameObject* cameraObject = world().CreateObject("Camera", &transform());
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClear::DepthOnly;  // draws over the game camera's picture
    camera->depth = 10;
    camera->farClipPlane = 10;
    camera->orthographicSize = 6.4f;
    camera->cullingMask = uint32_t(cullingLayer);
    cameraObject->AddComponent<AdaptationCamera2D>();
    uiCamera = camera;

    engine::GameObject* canvasObject = world().CreateObject("Canvas", &transform());
    canvasObject->SetLayer(kDialogLayer);
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    // Has to stay below the camera's far clip distance of 10, or the popups would be clipped away.
    canvas->planeDistance = 5;
    canvas->sortingOrder = 6;
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->screenMatchMode = engine::ScreenMatchMode::Expand;
    dialogCanvas = canvas;

    engine::GameObject* staging = world().CreateObject("Staging", &transform());
    staging->SetActive(false);
    _staging = staging;

    // The handler captures `this`, so OnDestroy has to remove it before the manager goes away.
    _backHandler =
        engine::Input::AddBackHandler(engine::BackLayer::kPopup, [this] { return HandleBackKey(); });
}

void PopupManager::OnDestroy() {
    engine::Input::RemoveBackHandler(_backHandler);
}

PopupBase* PopupManager::Pooled(const std::string& key) const {
    auto it = _dialogPool.find(key);
    // An entry whose popup has been destroyed also gives nullptr, so ShowDialog builds a new one
    // and Adopt overwrites the entry.
    return it == _dialogPool.end() ? nullptr : it->second.Get();
}

engine::Transform* PopupManager::StagingArea() const {
    if (!dialogCanvas || !_staging) {
        engine::log::Error("PopupManager: the dialog canvas is gone");
        return nullptr;
    }
    return &_staging->transform();
}

void PopupManager::Adopt(const std::string& key, PopupBase& popup) {
    engine::GameObject& object = popup.gameObject();
    // Pooled before the move, because leaving the inactive holder can wake the popup, and code run
    // by its opening may already look it up.
    _dialogPool[key] = &popup;
    object.transform().SetParent(&dialogCanvas->transform(), false);
    // Needed only for a template whose root was built inactive; otherwise the new parent alone
    // makes it active.
    if (!object.activeSelf()) object.SetActive(true);
}

bool PopupManager::IsShowing() const {
    for (const auto& [key, popup] : _dialogPool)
        if (popup && popup->gameObject().activeInHierarchy()) return true;
    return false;
}

PopupBase* PopupManager::Topmost() const {
    if (!dialogCanvas) return nullptr;
    engine::Transform& canvas = dialogCanvas->transform();
    // Walks from the last child, the one drawn on top. With children A, B, C, where C is closing
    // and B hidden, the result is A.
    for (int i = canvas.childCount() - 1; i >= 0; --i) {
        auto* popup = canvas.GetChild(i)->gameObject().GetComponent<PopupBase>();
        if (!popup || !popup->gameObject().activeInHierarchy() || popup->isClosing()) continue;
        // Looks the popup up by its object's name, which must therefore stay equal to its pool
        // key; a renamed popup would be passed over here and miss the back key.
        if (Pooled(popup->gameObject().name()) == popup) return popup;
    }
    return nullptr;
}

bool PopupManager::HandleBackKey() {
    PopupBase* top = Topmost();
    return top && top->OnBackKey();
}

void PopupManager::CloseDialog(const std::string& dialogName) {
    std::vector<PopupBase*> matches;  // Close may run listeners that show or close other popups
    for (const auto& [key, popup] : _dialogPool)
        if (popup && popup->gameObject().activeInHierarchy() && popup->gameObject().name() == dialogName)
            matches.push_back(popup.Get());
    for (PopupBase* popup : matches) popup->Close();
}

void PopupManager::HideAllDialog() {
    // Works on a copy because deactivation runs OnDisable hooks, which may show a new popup and so
    // change the map; the Refs let the loop skip a popup destroyed meanwhile.
    std::vector<engine::Ref<PopupBase>> all;
    for (const auto& [key, popup] : _dialogPool) all.push_back(popup);
    for (auto& popup : all)
        if (popup) popup->gameObject().SetActive(false);
}

bool PopupManager::WorldPointToWorldPointInRectangle(engine::Vec3 worldPoint, const engine::RectTransform& rt,
                                                     engine::Vec3& worldPointInRt) const {
    engine::Camera* camera = uiCamera.Get();
    engine::Canvas* canvas = rt.canvas();
    if (!camera || !canvas) return false;
    // Depth is dropped here, so points that share a screen position map to the same result.
    engine::Vec2 screen = camera->WorldToScreenPoint(worldPoint);
    // Every element of a canvas lies in the canvas plane, so the point on the rectangle's plane is the
    // canvas point under that screen position.
    worldPointInRt = canvas->CanvasToWorld(canvas->ScreenToCanvas(screen));
    return true;
}

}  // namespace OrvoFramework
