#pragma once
// How callers reach a service: T::Instance() gives the service itself, made on first use where its kind
// makes one; a service that cannot be had then (destroyed already, or a scene component not made yet)
// ends the run loudly with its name instead of handing out nothing. T::TryInstance() is the same
// service or nullptr, for the few callers that may run after it is gone (shutdown, a world's last
// frame) or that must not make it.

#include <string_view>

namespace OrvoFramework {

/// Logs that the service `name` is missing and aborts.
[[noreturn]] void ServiceMissing(std::string_view name);

/// The service `service` points to; ServiceMissing(`name`) when it is null.
template <class T>
T& ServiceOrAbort(T* service, std::string_view name) {
    if (!service) ServiceMissing(name);
    return *service;
}

}  // namespace OrvoFramework
