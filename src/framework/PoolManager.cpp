/*
 * Keeps finished objects in lists keyed by object name and hands them out again. CreateObject
 * takes a parked object out of its list or builds a new one, and Recycle deactivates it and puts
 * it back. Update runs Sweep at intervals to drop dead entries and destroy objects parked too
 * long. The object's name ties these steps together, so renaming an object in use cuts it off from
 * its list.
 */
#include "framework/PoolManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"

namespace OrvoFramework {

namespace {
// An object marked for destruction can still be reached through its Ref, so a non-null pointer
// alone is not enough.
bool Usable(const engine::Ref<PoolObject>& ref) {
    PoolObject* p = ref.Get();
    return p && !p->IsDestroying() && !p->gameObject().IsDestroying();
}
}  // namespace

engine::GameObject* PoolManager::CreateObject(PoolObject* templateObject, bool active,
                                              engine::Transform* parent) {
    if (!templateObject) return nullptr;
    const std::string name = templateObject->gameObject().name();
    // Indexing creates the list when it is missing, and Recycle lists an object only if a list for
    // its name exists.
    auto& list = _pools[name];
    const double now = world().time().time;

    engine::GameObject* object = nullptr;
    auto found = std::find_if(list.begin(), list.end(), [now](const engine::Ref<PoolObject>& ref) {
        // An object parked at 5.0 s is passed over at 5.05 s and can be reused at 5.2 s. Listed
        // objects that something else has activated are skipped too.
        return Usable(ref) && !ref->gameObject().activeSelf() && now - ref->destroyStartTime > kReuseDelay;
    });
    if (found != list.end()) {
        object = &(*found)->gameObject();
        // Leaving the list keeps the same object from being handed out twice.
        list.erase(found);
    } else {
        object = ResManager::Instance().CreateEntity(name, nullptr);
        if (!object) return nullptr;
        // The name must equal the list's key, or Recycle would not find the list later.
        object->SetName(name);
    }

    if (!parent) {
        PoolObject* pooled = object->GetComponent<PoolObject>();
        parent = Group(*PoolTemp(), pooled ? pooled->poolName : templateObject->poolName);
    }
    object->transform().SetParent(parent, true);
    // Activation comes after the parent is set, so OnEnable already sees the object in its final
    // place.
    object->SetActive(active);
    return object;
}

engine::GameObject* PoolManager::CreateObject(const std::string& name, bool active,
                                              engine::Transform* parent) {
    auto it = _originals.find(name);
    // A remembered template may have been destroyed since; its Ref is then empty and the template
    // is loaded again.
    if (it == _originals.end() || !it->second) {
        PoolObject* original = ResManager::Instance().Load<PoolObject>(name);
        if (!original) {
            engine::log::Warn("PoolManager: no pooled template named \"{0}\"", name);
            return nullptr;
        }
        it = _originals.insert_or_assign(name, engine::Ref<PoolObject>(original)).first;
    }
    return CreateObject(it->second.Get(), active, parent);
}

void PoolManager::Recycle(PoolObject* object) {
    if (!object) return;
    // Recycling an object that is already parked restarts its reuse delay and its parking time.
    object->destroyStartTime = float(world().time().time);
    engine::GameObject& go = object->gameObject();
    go.transform().SetParent(Group(gameObject(), object->poolName), true);
    go.SetActive(false);
    auto it = _pools.find(go.name());
    if (it == _pools.end()) return;
    auto& list = it->second;
    if (std::none_of(list.begin(), list.end(), [object](const auto& ref) { return ref == object; }))
        list.emplace_back(object);
}

void PoolManager::Clear(const std::string& name) {
    auto it = _pools.find(name);
    if (it == _pools.end()) return;
    for (auto& ref : it->second)
        if (PoolObject* p = ref.Get()) world().Destroy(&p->gameObject());
    // The emptied list stays in the map, so objects of this name still in use are listed again
    // when recycled.
    it->second.clear();
}

bool PoolManager::Contains(const PoolObject* object) const {
    if (!object) return false;
    auto it = _pools.find(object->gameObject().name());
    if (it == _pools.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [object](const auto& ref) { return ref.Get() == object; });
}

size_t PoolManager::ParkedCount(const std::string& name) const {
    auto it = _pools.find(name);
    // Counts list entries, which can include objects destroyed elsewhere until the next sweep
    // removes them.
    return it == _pools.end() ? 0 : it->second.size();
}

engine::GameObject* PoolManager::PoolTemp() {
    if (engine::GameObject* held = _poolTemp.Get(); held && !held->IsDestroying()) return held;
    engine::GameObject* found = world().Find("PoolTemp");
    if (!found || found->IsDestroying()) found = world().CreateObject("PoolTemp");
    _poolTemp = found;
    return found;
}

void PoolManager::Update() {
    // The cap means a very long frame leads to one sweep, not several.
    _timer = std::min(kSweepInterval, _timer + world().time().deltaTime);
    if (_timer < kSweepInterval) return;
    _timer = 0;
    Sweep();
}

void PoolManager::Sweep() {
    const double now = world().time().time;
    for (auto& [name, list] : _pools) {
        // Every entry is looked at in each sweep, also the one after a removed entry.
        std::erase_if(list, [&](const engine::Ref<PoolObject>& ref) {
            if (!Usable(ref)) return true;
            PoolObject& p = *ref;
            if (p.gameObject().activeSelf()) return false;
            float limit = kMaximumParkTime;
            // With autoDestroy, an interval of 30 gives a limit of 30 s, while 300 is held to 120.
            // As sweeps are 10 s apart, an object can outlive its limit by about that much.
            if (p.autoDestroy) limit = std::min(limit, p.destroyInterval);
            if (now - p.destroyStartTime <= limit) return false;
            world().Destroy(&p.gameObject());
            return true;
        });
    }
}

engine::Transform* PoolManager::Group(engine::GameObject& holder, const std::string& group) {
    if (group.empty()) return &holder.transform();
    if (engine::Transform* child = holder.transform().Find(group)) return child;
    return &world().CreateObject(group, &holder.transform())->transform();
}

}  // namespace OrvoFramework
