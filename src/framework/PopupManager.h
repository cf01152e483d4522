#pragma once
// The dialog service: one instance of each popup class for the whole run, drawn by a dedicated UI camera
// on a canvas above the game, the most recently opened on top.

#include <map>
#include <string>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/TypeName.h"
#include "engine/ui/Canvas.h"
#include "framework/PopupBase.h"
#include "framework/ResManager.h"
#include "framework/VelaSingleton.h"

namespace engine {
class RectTransform;
}

namespace OrvoFramework {

/// There is no stack: every showing puts the popup last among the canvas's children, so it draws on
/// top and gets touches first, and closing it reveals whatever is still open beneath. The manager owns
/// nothing itself: the popups live under its "Canvas" child, which survives scene changes with it.
class PopupManager : public VelaSingleton<PopupManager> {
public:
    /// Layer of the dialog canvas; the popup camera draws only this layer.
    static constexpr int kDialogLayer = 10;

    /// The popup camera (child object "Camera").
    engine::Ref<engine::Camera> uiCamera;
    /// The canvas every popup lives under (child object "Canvas").
    engine::Ref<engine::Canvas> dialogCanvas;
    /// What the popup camera draws: layer 10 only. Read when the manager is created.
    int cullingLayer = 1 << kDialogLayer;

    /// Shows the popup of class T, made on first use from the template named after T (through
    /// ResManager) under the dialog canvas, and returns it.
    /// An already open popup moves on top; one that is closing opens again. nullptr when the template is
    /// missing or the pooled popup of that name is not a T.
    template <class T>
    T* ShowDialog() {
        const std::string& key = engine::SimpleTypeName<T>();
        if (PopupBase* pooled = Pooled(key)) {
            pooled->Reshow();
            return dynamic_cast<T*>(pooled);
        }
        engine::Transform* staging = StagingArea();
        if (!staging) return nullptr;
        T* popup = ResManager::Instance().CreateEntity<T>(key, staging);
        if (popup) Adopt(key, *popup);
        return popup;
    }

    /// True while any pooled popup is active, through both its animations.
    bool IsShowing() const;
    /// Close() on every active pooled popup whose object is named `dialogName`.
    void CloseDialog(const std::string& dialogName);
    /// The back key, the manager's handler in the engine's chain (engine::BackLayer::kPopup, held while
    /// the manager lives): offered to the topmost open popup (the last shown that is active and not
    /// closing), which takes it (PopupBase::OnBackKey). False when no popup is open: the key goes on to
    /// the scene.
    bool HandleBackKey();
    /// The topmost open popup, or nullptr.
    PopupBase* Topmost() const;
    /// Deactivates every pooled popup at once: no animation, no OnClose.
    void HideAllDialog();
    /// Maps `worldPoint` to the screen through the popup camera, then onto the plane of `rt` as the popup
    /// camera sees it. False (out untouched) without a camera or when `rt` is under no canvas.
    bool WorldPointToWorldPointInRectangle(engine::Vec3 worldPoint, const engine::RectTransform& rt,
                                           engine::Vec3& worldPointInRt) const;

    /// The pooled popup named `key`, or nullptr (for tests and diagnostics).
    PopupBase* Pooled(const std::string& key) const;

protected:
    void OnAwake() override;
    void OnDestroy() override;

private:
    /// The inactive holder new popups are built under, so each wakes and opens only once its whole tree
    /// exists (a template may add the animator after the popup component); nullptr when it is gone.
    engine::Transform* StagingArea() const;
    /// Pools a new popup, moves it under the dialog canvas and opens it.
    void Adopt(const std::string& key, PopupBase& popup);

    std::map<std::string, engine::Ref<PopupBase>> _dialogPool;
    engine::Ref<engine::GameObject> _staging;
    int _backHandler = -1;
};

}  // namespace OrvoFramework
