/*
 * Looks up templates through prototypes, each built once under an inactive holder and kept until
 * the holder or a prototype is destroyed. New entities come from the resource table, not from
 * copying a prototype. SetTable drops all cached answers, so the next lookup reads the new table.
 */
#include "framework/ResManager.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace OrvoFramework {

namespace {
RunLocal<ResManager> s_instance;
}

ResManager& ResManager::Instance() {
    return s_instance.Get();
}

void ResManager::SetTable(engine::ResourceTable* table) {
    _table = table;
    // Must come before the Reset, which gives up the reference to the old holder.
    if (engine::GameObject* holder = _holder.Get()) engine::World::Current().Destroy(holder);
    _holder.Reset();
    _prototypeRefs.clear();
    _prototypes.clear();
    _prototypesBuilt = false;
    _configs.clear();
}

engine::ResourceTable& ResManager::table() const {
    return _table ? *_table : engine::ResourceTable::Instance();
}

engine::GameObject* ResManager::CreateEntity(const std::string& name, engine::Transform* parent) {
    if (!table().HasTemplate(name)) {
        engine::log::Warn("ResManager: no template named \"{0}\"", name);
        return nullptr;
    }
    return table().Instantiate(name, parent);
}

const std::vector<engine::GameObject*>& ResManager::Prototypes() {
    // A destroyed holder (or prototype) means the answers are stale: build them again.
    bool stale = _prototypesBuilt && !_holder;
    // One destroyed prototype is enough to rebuild all, since _prototypes holds plain pointers
    // that would dangle.
    for (auto& ref : _prototypeRefs) stale = stale || !ref;
    if (_prototypesBuilt && !stale) return _prototypes;

    engine::World& world = engine::World::Current();
    // The holder is still alive when just a prototype died; removing it keeps two sets from
    // existing side by side.
    if (engine::GameObject* old = _holder.Get()) world.Destroy(old);
    engine::GameObject* holder = world.CreateObject("ResManager");
    holder->SetActive(false);  // before any build, so no prototype ever wakes
    world.DontDestroyOnLoad(holder);
    _holder = holder;
    _prototypeRefs.clear();
    _prototypes.clear();
    for (const std::string& name : table().TemplateNames()) {
        engine::GameObject* proto = table().Instantiate(name, &holder->transform());
        if (!proto) continue;
        _prototypes.push_back(proto);
        _prototypeRefs.emplace_back(proto);
    }
    _prototypesBuilt = true;
    return _prototypes;
}

}  // namespace OrvoFramework
