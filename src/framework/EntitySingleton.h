#pragma once
// Service objects built from a template: on the first access, the template named after T is built from
// the resource table (a bare object with T when there is no such template). Later accesses never try
// again. The object survives scene changes.

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "framework/ResManager.h"
#include "framework/RunLocal.h"
#include "framework/ServiceAccess.h"

namespace OrvoFramework {

template <class T>
class EntitySingleton : public engine::Component {
public:
    /// The service: built at the first call of a run; aborts with T's name after it was destroyed.
    static T& Instance() { return ServiceOrAbort(TryInstance(), engine::SimpleTypeName<T>()); }
    /// As Instance(), but nullptr after it was destroyed.
    static T* TryInstance() {
        State& s = s_state.Get();
        if (s.inst || s.tried) return s.inst.Get();
        s.tried = true;
        const std::string& name = engine::SimpleTypeName<T>();
        engine::ResourceTable& table = OrvoFramework::ResManager::Instance().table();
        engine::GameObject* object = table.HasTemplate(name) ? table.Instantiate(name) : nullptr;
        if (!object) object = engine::World::Current().CreateObject(name);
        // A template without T gets one on its root, so the service exists either way.
        if (!object->GetComponentInChildren<T>(true)) object->AddComponent<T>();
        return s.inst.Get();
    }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}

    void Awake() override {
        s_state->inst = static_cast<T*>(this);
        world().DontDestroyOnLoad(&gameObject());
        OnAwake();
    }
    void Start() override { OnStart(); }

private:
    struct State {
        engine::Ref<T> inst;
        bool tried = false;
    };
    static inline RunLocal<State> s_state;
};

}  // namespace OrvoFramework
