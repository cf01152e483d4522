#pragma once
// Configuration assets that carry a default record: assets/config/<T's simple name>.json holds
// {"data": {...the record's fields...}}, set by the game's authors.

#include "framework/ScriptableSingleton.h"

namespace OrvoFramework {

/// T is the asset class itself (declaring HONEYCOMB_RECORD(T, data) is not needed), D the record. When
/// the asset is missing, `data` is a default-constructed D, so Default() implementations that clone it
/// still work.
template <class T, class D>
class DataDefault {
public:
    /// The default record.
    D data{};

    /// The asset, loaded on the first call of a run; never absent.
    static T& Instance() {
        auto& inst = s_inst.Get();
        if (!inst) inst = LoadConfigAsset<T>();
        return *inst;
    }

    HONEYCOMB_RECORD(DataDefault, data)

private:
    static inline RunLocal<std::unique_ptr<T>> s_inst;
};

}  // namespace OrvoFramework
