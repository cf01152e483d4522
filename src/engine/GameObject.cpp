/*
 * Keeps the active state of an object tree in step with the hooks of its components. SetActive
 * combines the object's own flag with its parent's state, fires this object's hooks and then goes
 * on to the children, so parents are told before their descendants. Attach gives a late component
 * the same Awake, OnEnable and scheduled Start sequence.
 */
#include "engine/GameObject.h"

#include "engine/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name)
    : _world(&world), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() {
    // Children and components go with their owner; the world has already run their hooks.
    _children.clear();
    _components.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return World::Current().CreateObject(std::move(name), parent);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    // An object without a parent counts as standing under an active one.
    UpdateActiveInHierarchy(_parent ? _parent->_activeInHierarchy : true);
}

void GameObject::SetLayerRecursively(int layer) {
    _layer = layer;
    for (auto& child : _children) child->SetLayerRecursively(layer);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Owner and registration come before Awake, so the hook can already reach its object and the
    // world.
    c->_owner = this;
    _components.push_back(std::move(component));
    _world->Register(c);
    if (_activeInHierarchy && !_destroying) {
        c->_awoken = true;
        c->Awake();
        // Checked again because Awake may have disabled the component or deactivated the object.
        if (c->_enabled && _activeInHierarchy && !c->_enableFired) {
            c->_enableFired = true;
            c->OnEnable();
            _world->ScheduleStart(c);
        }
    }
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && _activeSelf;
    // An unchanged state ends the walk here: below an object that is itself switched off, nothing
    // changes when an ancestor is toggled.
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    if (now) FireActivated();
    else FireDeactivated();
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->UpdateActiveInHierarchy(now);
}

void GameObject::FireActivated() {
    // Index loop: a hook may add components to this object.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_destroying) continue;
        if (!c->_awoken) {
            c->_awoken = true;
            c->Awake();
        }
        if (!_activeInHierarchy) return;  // a hook deactivated the object again
        if (c->_enabled && !c->_enableFired) {
            c->_enableFired = true;
            c->OnEnable();
            _world->ScheduleStart(c);
        }
    }
}

void GameObject::FireDeactivated() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        // Routines stop even for a disabled component, and before OnDisable runs.
        _world->_routines.StopAll(c);
        if (c->_enableFired) {
            c->_enableFired = false;
            c->OnDisable();
        }
    }
}

}  // namespace engine
