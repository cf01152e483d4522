#pragma once
// The simple name of a C++ class ("PopupManager" for OrvoFramework::PopupManager): the key under which
// records are stored, templates found and service objects named.

#include <string>
#include <typeinfo>

namespace engine {

/// Demangled name of `type` without namespaces (template arguments are kept as written).
std::string SimpleTypeName(const std::type_info& type);

template <class T>
const std::string& SimpleTypeName() {
    static const std::string name = SimpleTypeName(typeid(T));
    return name;
}

}  // namespace engine
