/*
 * Funnels a component or plain object down to the PoolObject overload, which passes it to
 * PoolManager and quietly does nothing when TryInstance yields no pool.
 */
#include "framework/PoolMgrExternal.h"

#include "framework/PoolManager.h"

namespace OrvoFramework::PoolMgrExternal {

void Recycle(PoolObject* object) {
    if (!object) return;
    if (PoolManager* pool = PoolManager::TryInstance()) pool->Recycle(object);
}

void Recycle(engine::Component* component) {
    if (component) Recycle(&component->gameObject());
}

void Recycle(engine::GameObject* object) {
    if (object) Recycle(object->GetOrAddComponent<PoolObject>());
}

// Reports false, too, when there is no pool.
bool IsInPool(const PoolObject* object) {
    PoolManager* pool = PoolManager::TryInstance();
    return pool && pool->Contains(object);
}

}  // namespace OrvoFramework::PoolMgrExternal
