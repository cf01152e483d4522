#pragma once
// A value that belongs to one run of the game: static state of services and holders reads as new again
// once a new world exists (each test's world is a new run).

#include <cstdint>

#include "engine/World.h"

namespace OrvoFramework {

template <class T>
class RunLocal {
public:
    /// The value of the current run; default-constructed the first time a run asks for it.
    T& Get() {
        uint64_t serial = engine::World::HasCurrent() ? engine::World::Current().serial() : 0;
        if (serial != _serial) {
            _serial = serial;
            _value = T{};
        }
        return _value;
    }
    T* operator->() { return &Get(); }

private:
    T _value{};
    uint64_t _serial = 0;
};

}  // namespace OrvoFramework
