#pragma once
// Shorthands for sending objects back to the pool from anywhere.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "framework/PoolObject.h"

namespace OrvoFramework::PoolMgrExternal {

/// PoolManager::Recycle(object); nothing when null or when the pool no longer exists.
void Recycle(PoolObject* object);
/// Recycles the component's object, adding a PoolObject to it first if it has none.
void Recycle(engine::Component* component);
/// Recycles the object, adding a PoolObject to it first if it has none.
void Recycle(engine::GameObject* object);
/// Whether the object is listed among the parked objects of the pool.
bool IsInPool(const PoolObject* object);

}  // namespace OrvoFramework::PoolMgrExternal
