/*
 * Turns a std::type_info into a short class name by demangling it and dropping the namespaces
 * around it.
 */
#include "engine/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

std::string SimpleTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it is released with free rather than delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string full = (status == 0 && demangled) ? demangled.get() : type.name();
    // Cut the namespace of the outermost name only: "a::B<c::D>" gives "B<c::D>".
    size_t angle = full.find('<');
    std::string head = full.substr(0, angle);
    size_t colon = head.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace engine
