#pragma once
// Behaviour attached to a scene object, with the lifecycle hooks the world calls.

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
struct PointerEvent;

/// A component lives on one `GameObject`, which owns it; create it with `GameObject::AddComponent<T>()`
/// and remove it with `World::Destroy(component)`.
///
/// Lifecycle, in order:
///   Awake      once, when the object is first active in the hierarchy (at once if it already is)
///   OnEnable   each time the component becomes active and enabled
///   Start      once, at the next frame's update phase after it was first active and enabled
///   Update     every frame while active and enabled, after Start
///   LateUpdate every frame after routines and tweens
///   OnDisable  each time it stops being active and enabled (also before destruction)
///   OnDestroy  once, at the end of the frame in which Destroy was requested (only if Awake ran)
/// Timed routines started by a component stop when its object is deactivated or destroyed.
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *_owner; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return _enabled; }
    /// Enabling or disabling fires OnEnable/OnDisable at once when the object is active in the hierarchy.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    /// Starts a timed routine hosted by this component. It runs at once up to its first wait.
    /// Refused (empty handle, logged) when the object is not active in the hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

    /// Registers `handler` for messages named `method` sent to this component's object by name
    /// (see `World::SendMessage`).
    void ListenMessage(const std::string& method, std::function<void(const std::string&)> handler);

    // Pointer handlers of UI elements. Return true when the event was taken; false lets it go to the
    // nearest ancestor that takes it.
    virtual bool OnPointerDown(PointerEvent&) { return false; }
    virtual bool OnPointerUp(PointerEvent&) { return false; }
    virtual bool OnPointerClick(PointerEvent&) { return false; }
    virtual bool OnBeginDrag(PointerEvent&) { return false; }
    virtual bool OnDrag(PointerEvent&) { return false; }
    virtual bool OnEndDrag(PointerEvent&) { return false; }

    // Pointer handlers of 2D colliders under the world camera: down on the collider, every frame while
    // held after that down, and release (sent to the component that got the down).
    virtual void OnMouseDown() {}
    virtual void OnMouseDrag() {}
    virtual void OnMouseUp() {}

protected:
    virtual void Awake() {}
    virtual void Start() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    /// True when the app goes to the background (focus loss, minimise), false when it returns.
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class World;

    GameObject* _owner = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enableFired = false;  // OnEnable ran and OnDisable has not yet
    struct MessageHandler {
        std::string method;
        std::function<void(const std::string&)> handler;
    };
    std::vector<MessageHandler> _messageHandlers;
};

}  // namespace engine

#include "engine/GameObject.h"  // GetComponent's body
