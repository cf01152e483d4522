/*
 * Opens shared libraries on demand and looks up their symbols, with one mutex held across both the
 * load and the lookup.
 */
#include "engine/LazyLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "engine/Log.h"

namespace engine {

void* LibrarySymbol(const char* file, const char* symbol) {
    static std::mutex mutex;
    static std::map<std::string, void*> libraries;  // nullptr: tried and failed
    std::lock_guard lock(mutex);
    // A failed load leaves its null entry behind, so later calls neither retry nor log again.
    auto [it, added] = libraries.try_emplace(file, nullptr);
    if (added) {
        it->second = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!it->second) log::Error("cannot load {0}: {1}", file, dlerror());
    }
    if (!it->second) return nullptr;
    void* address = dlsym(it->second, symbol);
    if (!address) log::Error("{0} has no {1}", file, symbol);
    return address;
}

}  // namespace engine
