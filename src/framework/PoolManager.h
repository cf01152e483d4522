#pragma once
// Reuses short-lived objects (blocks, pieces, effects): a finished object is parked inactive under the
// manager and handed out again later; objects parked too long are destroyed by a sweep every 10 s of
// game time.
//
// Ownership: objects in use sit under PoolTemp, which belongs to the current scene (a scene change
// destroys them); parked objects sit under the manager's object, which survives scene changes.
// Main thread only.

#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "framework/PoolObject.h"
#include "framework/ResManager.h"
#include "framework/VelaSingleton.h"

namespace OrvoFramework {

class PoolManager : public VelaSingleton<PoolManager> {
public:
    /// An object parked more recently than this (game seconds) is never handed out again.
    static constexpr float kReuseDelay = 0.1f;
    /// Game seconds between sweeps.
    static constexpr float kSweepInterval = 10;
    /// Game seconds after which the sweep destroys any parked object.
    static constexpr float kMaximumParkTime = 120;

    /// Hands out an object built from `templateObject` (a parked one when one was parked more than
    /// 0.1 s ago, else a fresh build of the template named like it), placed under `parent` (nullptr: the
    /// group `poolName` under PoolTemp) keeping its world position, and set active as `active` says.
    /// Nothing else about a reused object is reset. nullptr for a null template or one that cannot be built.
    engine::GameObject* CreateObject(PoolObject* templateObject, bool active = true,
                                     engine::Transform* parent = nullptr);
    /// The same with the template found by name through ResManager (remembered once found). nullptr
    /// when the table has no such template.
    engine::GameObject* CreateObject(const std::string& name, bool active = true,
                                     engine::Transform* parent = nullptr);
    /// The handed-out object's T (nullptr if it has none); the template name is T's simple class name.
    template <class T>
    T* CreateObject(bool active = true, engine::Transform* parent = nullptr) {
        return CreateObject<T>(engine::SimpleTypeName<T>(), active, parent);
    }
    template <class T>
    T* CreateObject(const std::string& name, bool active = true, engine::Transform* parent = nullptr) {
        engine::GameObject* object = CreateObject(name, active, parent);
        return object ? object->GetComponent<T>() : nullptr;
    }
    /// Keeps a string literal from choosing the (bool active) form above.
    template <class T>
    T* CreateObject(const char* name, bool active = true, engine::Transform* parent = nullptr) {
        return CreateObject<T>(std::string(name), active, parent);
    }

    /// Parks `object`: stamps the time, moves it under the group `poolName` of the manager and
    /// deactivates it. Listed for reuse only when its name was handed out by the pool; listed once.
    void Recycle(PoolObject* object);
    /// Destroys every parked object named `name` and empties its list.
    void Clear(const std::string& name);
    /// Whether `object` is listed among the parked objects of its name.
    bool Contains(const PoolObject* object) const;
    /// The holder of objects in use: the remembered one while it lives, else an active "PoolTemp" in the
    /// loaded scenes, else a new top-level object of the current scene.
    engine::GameObject* PoolTemp();

    /// Parked objects listed under `name` (tests and diagnostics).
    size_t ParkedCount(const std::string& name) const;

protected:
    void Update() override;

private:
    void Sweep();
    // The child named `group` of `holder`, created when missing; `holder` itself for an empty name.
    engine::Transform* Group(engine::GameObject& holder, const std::string& group);

    std::map<std::string, engine::Ref<PoolObject>> _originals;
    std::map<std::string, std::vector<engine::Ref<PoolObject>>> _pools;
    float _timer = 0;
    engine::Ref<engine::GameObject> _poolTemp;
};

}  // namespace OrvoFramework
