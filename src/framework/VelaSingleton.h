#pragma once
// Service objects: one component T on an object named after T, created on first use, surviving scene
// changes. Once an instance has existed, Instance never makes another: after it is destroyed it is absent.

#include "engine/GameObject.h"
#include "engine/TypeName.h"
#include "engine/World.h"

namespace OrvoFramework {

template <class T>
class VelaSingleton : public engine::Component {
public:
    /// The service. On the first call of a run: a live T found in the loaded scenes, or a new object
    /// named after T with T attached (then OnCreate). nullptr once the instance has been destroyed.
    static T* Instance() {
        SyncWithWorld();
        if (s_inst || s_everCreated) return s_inst.Get();
        engine::World& world = engine::World::Current();
        auto found = world.FindObjectsOfType<T>(true);
        if (!found.empty()) return found.front();  // its Awake sets s_inst
        engine::GameObject* object = world.CreateObject(engine::SimpleTypeName<T>());
        T* created = object->AddComponent<T>();
        static_cast<VelaSingleton*>(created)->OnCreate();
        return s_inst ? s_inst.Get() : created;
    }
    /// True when the service exists now, without creating it.
    static bool Exists() {
        SyncWithWorld();
        return bool(s_inst);
    }

    /// Start-up entry of a service; calling it through Instance() also creates the service.
    virtual void Init() {}

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnCreate() {}

    void Awake() override {
        SyncWithWorld();
        s_inst = static_cast<T*>(this);
        s_everCreated = true;
        world().DontDestroyOnLoad(&gameObject());
        OnAwake();
    }
    void Start() override { OnStart(); }

private:
    // Static state belongs to one run; a new world (a test) starts a new run.
    static void SyncWithWorld() {
        uint64_t serial = engine::World::HasCurrent() ? engine::World::Current().serial() : 0;
        if (serial != s_worldSerial) {
            s_worldSerial = serial;
            s_inst.Reset();
            s_everCreated = false;
        }
    }
    static inline engine::Ref<T> s_inst;  // empties itself when the instance is deleted
    static inline bool s_everCreated = false;
    static inline uint64_t s_worldSerial = 0;
};

}  // namespace OrvoFramework
