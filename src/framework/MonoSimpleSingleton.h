#pragma once
// Scene components reachable as T::Instance(): the instance created last, absent until then. Never creates.

#include "engine/GameObject.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "framework/RunLocal.h"
#include "framework/ServiceAccess.h"

namespace OrvoFramework {

template <class T>
class MonoSimpleSingleton : public engine::Component {
public:
    /// The instance created last; aborts with T's name before any, and after it was destroyed.
    static T& Instance() { return ServiceOrAbort(TryInstance(), engine::SimpleTypeName<T>()); }
    /// The instance created last, or nullptr (before any, and after it was destroyed).
    static T* TryInstance() { return s_inst.Get().Get(); }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}

    void Awake() override {
        s_inst.Get() = static_cast<T*>(this);
        OnAwake();
    }
    void Start() override { OnStart(); }

private:
    static inline RunLocal<engine::Ref<T>> s_inst;  // empties itself when the instance is deleted
};

}  // namespace OrvoFramework
