#pragma once
// Service objects: one component T on an object named after T, created on first use, surviving scene
// changes. Once an instance has existed, Instance never makes another: after it is destroyed it is absent.

#include "engine/GameObject.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "framework/RunLocal.h"
#include "framework/ServiceAccess.h"

namespace OrvoFramework {

template <class T>
class VelaSingleton : public engine::Component {
public:
    /// The service. On the first call of a run: a live T found in the loaded scenes, or a new object
    /// named after T with T attached (then OnCreate). Aborts with T's name once the instance has been
    /// destroyed.
    static T& Instance() { return ServiceOrAbort(TryInstance(), engine::SimpleTypeName<T>()); }
    /// As Instance(), but nullptr once the instance has been destroyed.
    static T* TryInstance() {
        State& s = s_state.Get();
        if (s.inst || s.everCreated) return s.inst.Get();
        engine::World& world = engine::World::Current();
        auto found = world.FindObjectsOfType<T>(true);
        if (!found.empty()) return found.front();  // its Awake makes it the instance
        engine::GameObject* object = world.CreateObject(engine::SimpleTypeName<T>());
        T* created = object->AddComponent<T>();
        static_cast<VelaSingleton*>(created)->OnCreate();
        return s.inst ? s.inst.Get() : created;
    }
    /// True when the service exists now, without creating it.
    static bool Exists() { return bool(s_state->inst); }

    /// Start-up entry of a service; calling it through Instance() also creates the service.
    virtual void Init() {}

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnCreate() {}

    void Awake() override {
        State& s = s_state.Get();
        s.inst = static_cast<T*>(this);
        s.everCreated = true;
        world().DontDestroyOnLoad(&gameObject());
        OnAwake();
    }
    void Start() override { OnStart(); }

private:
    struct State {
        engine::Ref<T> inst;  // empties itself when the instance is deleted
        bool everCreated = false;
    };
    static inline RunLocal<State> s_state;
};

}  // namespace OrvoFramework
