/*
 * Gathers record holders under one object; a null object asserts, or is ignored where asserts are
 * off.
 */
#include "framework/DataRoot.h"

#include "engine/GameObject.h"

#include <cassert>

namespace OrvoFramework {

void DataRoot::AddData(engine::GameObject* object) {
    assert(object && "AddData needs an object");
    if (!object) return;
    object->transform().SetParent(&transform(), false);
}

}  // namespace OrvoFramework
