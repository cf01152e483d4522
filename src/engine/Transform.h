#pragma once
// Position, scale and rotation of a scene object relative to its parent, and the hierarchy around it.

#include <string_view>

#include "engine/Math.h"

namespace engine {

class GameObject;

/// Every `GameObject` has exactly one Transform, reached with `GameObject::transform()`.
/// Local values are relative to the parent; world values go through every ancestor.
/// Rotation is in degrees about the screen normal, counter-clockwise.
/// For UI elements (objects with a `RectTransform`) the local position is the pivot's offset from
/// the anchor reference point, in canvas units.
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}

    GameObject& gameObject() const { return *_owner; }

    Vec3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) { _localPosition = p; }
    Vec3 localScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) { _localScale = s; }
    void SetLocalScale(float uniform) { _localScale = {uniform, uniform, uniform}; }
    float localRotation() const { return _localRotation; }
    void SetLocalRotation(float degrees) { _localRotation = degrees; }

    /// Local-to-parent transform of the x and y plane.
    Affine2 LocalMatrix() const;
    /// Local-to-world transform of the x and y plane (world = the scene's space, or canvas space for UI).
    Affine2 LocalToWorld() const;

    Vec3 position() const;
    void SetPosition(Vec3 world);
    /// World scale, ignoring rotation and shear.
    Vec3 lossyScale() const;
    float rotation() const;

    Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return LocalToWorld().Inverse().Apply(world); }

    /// The parent, or nullptr for a root object of a scene.
    Transform* parent() const;
    /// Moves the object under `parent` (nullptr: to the root of the scene it lives in), as its last child.
    /// With `worldPositionStays` the world position is kept; otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    /// Child by name, or a path of names separated by '/'; nullptr when absent. Inactive children count.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;

private:
    GameObject* _owner;
    Vec3 _localPosition{0, 0, 0};
    Vec3 _localScale{1, 1, 1};
    float _localRotation = 0;
};

}  // namespace engine
