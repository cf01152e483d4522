#pragma once
// A scene object: a name, an active flag, a layer, a transform, components and ordered children.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

class Component;
class World;

/// Scene objects are owned by their parent (root objects by the world's scene or by its persistent
/// set); create them with `GameObject::Create` or `World::CreateObject` and remove them with
/// `World::Destroy`. Never delete one yourself.
class GameObject final : public Object {
public:
    ~GameObject() override;

    /// Creates an active object under `parent` (nullptr: a root of the current scene) in the current world.
    static GameObject* Create(std::string name, Transform* parent = nullptr);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    World& world() const { return *_world; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    /// Activation fires OnEnable (and Awake the first time) at once down the hierarchy;
    /// deactivation fires OnDisable and stops the timed routines of every component below.
    void SetActive(bool active);

    /// Layer number 0..31; cameras draw the layers in their culling mask.
    int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    /// Sets the layer of this object and everything below it.
    void SetLayerRecursively(int layer);

    /// Adds a component; Awake and OnEnable run at once when the object is active in the hierarchy.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    /// The first component of type T (or derived from it), or nullptr.
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <class T>
    T* GetOrAddComponent() {
        if (auto* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    /// Searches this object, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : _children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
        for (auto& child : _children) child->GetComponentsInChildren(out, includeInactive);
    }
    /// Searches this object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->_parent)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return _children; }

private:
    friend class Transform;
    friend class World;
    GameObject(World& world, std::string name);

    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    void FireActivated();
    void FireDeactivated();

    World* _world;
    std::string _name;
    Transform _transform;
    GameObject* _parent = nullptr;  // the hidden scene root for root objects
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _isHiddenRoot = false;
    int _layer = 0;
};

template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}

}  // namespace engine
