/*
 * Logs a missing service's name at error level, then aborts, so control never returns.
 */
#include "framework/ServiceAccess.h"

#include "engine/Log.h"

#include <cstdlib>

namespace OrvoFramework {

void ServiceMissing(std::string_view name) {
    engine::log::Error("the service {0} is not there (destroyed, or never made in this scene)", name);
    std::abort();
}

}  // namespace OrvoFramework
