#pragma once
// The base of scene components that the resource selector can pick out; it has no behaviour of its own.

#include "engine/Component.h"

namespace OrvoFramework {

class ResSelectorBehaviour : public engine::Component {};

}  // namespace OrvoFramework
