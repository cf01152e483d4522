/*
 * Stores an object's local position, rotation and scale, and derives world values by walking up
 * its parents on each call. Nothing is cached, so a change to a parent shows at once. These walks
 * stop at a hidden root, which counts as no parent. The class also edits the hierarchy: a parent's
 * child list owns its objects, and the order of that list is the sibling order.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cassert>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Affine2 Transform::LocalMatrix() const {
    return Affine2::Trs(_localPosition.xy(), _localRotation, {_localScale.x, _localScale.y});
}

Affine2 Transform::LocalToWorld() const {
    Affine2 m = LocalMatrix();
    for (const GameObject* p = _owner->_parent; p && !p->_isHiddenRoot; p = p->_parent)
        m = p->_transform.LocalMatrix() * m;
    return m;
}

Vec3 Transform::position() const {
    Vec2 xy = LocalToWorld().Apply({0, 0});
    float z = _localPosition.z;
    // Depth is a plain sum of local z values; parents' scale and rotation do not affect it.
    for (const GameObject* p = _owner->_parent; p && !p->_isHiddenRoot; p = p->_parent)
        z += p->_transform._localPosition.z;
    return {xy.x, xy.y, z};
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = parent();
    if (!p) {
        _localPosition = world;
        return;
    }
    Vec2 local = p->InverseTransformPoint(world.xy());
    _localPosition = {local.x, local.y, world.z - p->position().z};
}

// Multiplies the scales axis by axis and ignores rotation, so it is only approximate below a
// rotated parent with uneven scale.
Vec3 Transform::lossyScale() const {
    Vec3 s = _localScale;
    for (const GameObject* p = _owner->_parent; p && !p->_isHiddenRoot; p = p->_parent) {
        const Vec3& ps = p->_transform._localScale;
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

float Transform::rotation() const {
    float r = _localRotation;
    for (const GameObject* p = _owner->_parent; p && !p->_isHiddenRoot; p = p->_parent)
        r += p->_transform._localRotation;
    return r;
}

Transform* Transform::parent() const {
    GameObject* p = _owner->_parent;
    return (p && !p->_isHiddenRoot) ? &p->_transform : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& self = *_owner;
    GameObject* target = newParent ? &newParent->gameObject() : self._world->_sceneRoot.get();
    // Keep persistent objects persistent when they are moved back to the root.
    if (!newParent && self._parent == self._world->_persistentRoot.get()) target = self._parent;
    // Staying under the same parent only moves the object to the end of the list; its local values
    // are untouched.
    if (target == self._parent) {
        SetAsLastSibling();
        return;
    }
    // IsChildOf counts an object as its own child, so parenting an object to itself trips this
    // too.
    assert(!(newParent && newParent->IsChildOf(*this)) && "cannot parent an object under its own descendant");

    // World values depend on the parent chain, so they must be read before the object moves.
    Vec3 worldPos = position();
    Vec3 worldScale = lossyScale();
    float worldRot = rotation();

    auto& oldList = self._parent->_children;
    auto it = std::find_if(oldList.begin(), oldList.end(), [&](auto& c) { return c.get() == &self; });
    assert(it != oldList.end());
    // Ownership is taken out before the erase, which would otherwise destroy the object.
    std::unique_ptr<GameObject> owned = std::move(*it);
    oldList.erase(it);
    self._parent = target;
    target->_children.push_back(std::move(owned));

    if (worldPositionStays) {
        SetPosition(worldPos);
        Transform* p = parent();
        Vec3 ps = p ? p->lossyScale() : Vec3{1, 1, 1};
        // World scale 2 under a parent scale of 4 gives a local 0.5. A parent scale of 0 cannot be
        // undone, so the world value is then stored as it is.
        auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
        _localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        _localRotation = worldRot - (p ? p->rotation() : 0);
    }
    self.UpdateActiveInHierarchy(target->_activeInHierarchy);
}

int Transform::childCount() const { return int(_owner->_children.size()); }

Transform* Transform::GetChild(int index) const {
    auto& list = _owner->_children;
    if (index < 0 || index >= int(list.size())) return nullptr;
    return &list[size_t(index)]->_transform;
}

int Transform::GetSiblingIndex() const {
    auto& list = _owner->_parent->_children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == _owner) return int(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = _owner->_parent->_children;
    int from = GetSiblingIndex();
    // The index is the final position, after removal: moving A to 2 in A B C D gives B C A D.
    index = std::clamp(index, 0, int(list.size()) - 1);
    if (from == index) return;
    auto owned = std::move(list[size_t(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(int(_owner->_parent->_children.size()) - 1); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Takes one name per level, so "Body/Arm" looks for Arm under the first child called Body. Only
// the first match at a level is followed, even if a later sibling of that name has the rest of the
// path. An empty path gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : at->_owner->_children)
            if (child->name() == head) {
                next = &child->_transform;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at == this ? nullptr : at);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const GameObject* o = _owner; o; o = o->_parent)
        if (o == ancestor._owner) return true;
    return false;
}

}  // namespace engine
