#pragma once
// The parent of every record holder's object: a service object that survives scene changes, and so
// carries the holders with it.

#include "framework/VelaSingleton.h"

namespace engine {
class GameObject;
}

namespace OrvoFramework {

class DataRoot : public VelaSingleton<DataRoot> {
public:
    /// Makes `object` a child of the root's object (keeping its local placement).
    void AddData(engine::GameObject* object);
};

}  // namespace OrvoFramework
