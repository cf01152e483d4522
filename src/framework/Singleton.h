#pragma once
// The plain singleton: one T, created with its default constructor on first use.

namespace OrvoFramework {

template <class T>
class Singleton {
public:
    /// The one T, created on first use and kept until the process ends.
    static T& Instance() {
        static T instance;
        return instance;
    }

protected:
    Singleton() = default;
};

}  // namespace OrvoFramework
