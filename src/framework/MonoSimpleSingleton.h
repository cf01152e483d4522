#pragma once
// Scene components reachable as T::Instance(): the instance created last, absent until then. Never creates.

#include "engine/GameObject.h"
#include "engine/World.h"

namespace OrvoFramework {

template <class T>
class MonoSimpleSingleton : public engine::Component {
public:
    /// The instance created last (nullptr before any, and after it was destroyed).
    static T* Instance() {
        SyncWithWorld();
        return s_inst.Get();
    }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}

    void Awake() override {
        SyncWithWorld();
        s_inst = static_cast<T*>(this);
        OnAwake();
    }
    void Start() override { OnStart(); }

private:
    static void SyncWithWorld() {
        uint64_t serial = engine::World::HasCurrent() ? engine::World::Current().serial() : 0;
        if (serial != s_worldSerial) {
            s_worldSerial = serial;
            s_inst.Reset();
        }
    }
    static inline engine::Ref<T> s_inst;  // empties itself when the instance is deleted
    static inline uint64_t s_worldSerial = 0;
};

}  // namespace OrvoFramework
