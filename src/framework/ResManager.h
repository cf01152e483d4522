#pragma once
// The resource table of the framework: every loadable template object and configuration asset, found by
// class name or object name. A thin layer over engine::ResourceTable.
//
// Templates are factories, so a "copy of a template" is a fresh build by its factory. To answer which
// templates carry a component class, each template is built once, on the first LoadAll<T>() of a component
// class, into a hidden holder object ("ResManager", inactive, kept across scenes): these prototypes never
// wake (no Awake, no Update) and only serve as the answers of LoadAll/Load. Note that FindObjectsOfType
// with includeInactive sees them.
//
// Configuration assets are record classes (declared with HONEYCOMB_RECORD): LoadAll<T>() decodes every
// JSON file under config/<T>/ (or config/<T>*.json) once per run and keeps the records; Load<T>(n) matches
// the file name without ".json".
//
// Main thread only. Pointers returned stay valid for the run (records) or until the prototype holder is
// destroyed (components).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/TypeName.h"
#include "engine/store/Record.h"
#include "framework/RunLocal.h"

namespace OrvoFramework {

class ResManager {
public:
    /// The table of this run, over engine::ResourceTable::Instance() unless SetTable chose another.
    static ResManager& Instance();

    /// Uses `table` (nullptr: the engine's) from now on and forgets the prototypes built so far.
    void SetTable(engine::ResourceTable* table);
    engine::ResourceTable& table() const;

    /// Every T in the table, in table order (template name order for components, file name order for
    /// configuration assets); empty when there is none.
    template <class T>
    std::vector<T*> LoadAll() {
        std::vector<T*> out;
        if constexpr (std::is_base_of_v<engine::Component, T>) {
            for (engine::GameObject* proto : Prototypes())
                if (T* t = proto->GetComponent<T>()) out.push_back(t);
        } else {
            static_assert(engine::record::Record<T>, "LoadAll: T must be a component or a record class");
            for (auto& [name, record] : Configs<T>()) out.push_back(record.get());
        }
        return out;
    }

    /// The first of LoadAll<T>() whose object (or file) name is `name`; nullptr when none.
    template <class T>
    T* Load(std::string_view name) {
        if constexpr (std::is_base_of_v<engine::Component, T>) {
            for (T* t : LoadAll<T>())
                if (t->gameObject().name() == name) return t;
        } else {
            for (auto& [fileName, record] : Configs<T>())
                if (fileName == name) return record.get();
        }
        return nullptr;
    }
    /// Load<T> by T's simple class name.
    template <class T>
    T* Load() {
        return Load<T>(engine::SimpleTypeName<T>());
    }

    /// A fresh build of the template `name` (empty: T's simple class name) under `parent` (nullptr: the
    /// scene's top level), named `name`, when its root carries T; nullptr otherwise.
    template <class T>
    T* CreateEntity(std::string name = {}, engine::Transform* parent = nullptr) {
        static_assert(std::is_base_of_v<engine::Component, T>);
        if (name.empty()) name = engine::SimpleTypeName<T>();
        if (!Load<T>(name)) return nullptr;
        engine::GameObject* copy = CreateEntity(name, parent);
        return copy ? copy->GetComponent<T>() : nullptr;
    }
    /// A fresh build of the plain template `name` under `parent`, named `name`; nullptr when unknown.
    engine::GameObject* CreateEntity(const std::string& name, engine::Transform* parent = nullptr);

private:
    // Prototype roots of every template, in name order; built on first use.
    const std::vector<engine::GameObject*>& Prototypes();

    template <class T>
    using RecordList = std::vector<std::pair<std::string, std::unique_ptr<T>>>;

    template <class T>
    RecordList<T>& Configs() {
        auto& slot = _configs[std::type_index(typeid(T))];
        if (!slot) {
            auto list = std::make_shared<RecordList<T>>();
            for (engine::ConfigAsset& asset : table().LoadAllConfigs(engine::SimpleTypeName<T>())) {
                auto record = std::make_unique<T>();
                engine::record::Decode(asset.data, *record);
                list->emplace_back(asset.name, std::move(record));
            }
            slot = list;
        }
        return *std::static_pointer_cast<RecordList<T>>(slot);
    }

    engine::ResourceTable* _table = nullptr;
    engine::Ref<engine::GameObject> _holder;
    std::vector<engine::Ref<engine::GameObject>> _prototypeRefs;
    std::vector<engine::GameObject*> _prototypes;
    bool _prototypesBuilt = false;
    // Type-erased record lists, one per record class (shared_ptr<void> only to erase the type).
    std::map<std::type_index, std::shared_ptr<void>> _configs;
};

}  // namespace OrvoFramework
