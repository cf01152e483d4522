#pragma once
// Configuration assets as classes: T declares its fields with HONEYCOMB_RECORD and is read from
// assets/config/<T's simple name>.json through the resource table.

#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/store/Record.h"
#include "framework/ResManager.h"
#include "framework/RunLocal.h"

#include <memory>

namespace OrvoFramework {

/// Loads the asset of T once per run into a T. A missing or malformed file gives a blank T (fields at
/// their class defaults); fields the file lacks keep their defaults, wrong-typed ones are logged.
template <class T>
std::unique_ptr<T> LoadConfigAsset() {
    auto asset = std::make_unique<T>();
    const std::string& name = engine::SimpleTypeName<T>();
    auto json = OrvoFramework::ResManager::Instance().table().LoadConfig(name);
    if (!json) return asset;
    engine::record::Issues issues;
    if (!engine::record::Decode(*json, *asset, &issues))
        engine::log::Warn("config {0}: not an object; using a blank asset", name);
    for (const auto& issue : issues) engine::log::Warn("config {0}: {1} has the wrong type", name, issue);
    return asset;
}

template <class T>
class ScriptableSingleton {
public:
    /// The asset, loaded on the first call of a run; never absent.
    static T& Instance() {
        auto& inst = s_inst.Get();
        if (!inst) inst = LoadConfigAsset<T>();
        return *inst;
    }

private:
    static inline RunLocal<std::unique_ptr<T>> s_inst;
};

}  // namespace OrvoFramework
