#pragma once
// Keyframed animation data: curves of one value over time, and clips whose curves drive properties of
// the objects in a tree (position, scale, rotation, alpha, active). The animation player, the
// skeletal-animation stand-in and the particle system all sample these.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

enum class CurveInterpolation {
    Linear,      ///< straight lines between keys
    SmoothStep,  ///< eases in and out between each pair of keys (zero slope at every key)
};

struct Keyframe {
    float time = 0;  ///< seconds (or, for particle curves, the fraction 0..1 of a particle's life)
    float value = 0;
};

/// One value over time. Before the first key the first value holds, after the last key the last one;
/// an empty curve is 0 everywhere.
class AnimationCurve {
public:
    AnimationCurve() = default;
    /// Keys in any order; they are kept sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys,
                            CurveInterpolation interpolation = CurveInterpolation::Linear);
    static AnimationCurve Constant(float value);
    /// Two keys: `from` at `t0`, `to` at `t1`.
    static AnimationCurve Line(float t0, float from, float t1, float to,
                               CurveInterpolation interpolation = CurveInterpolation::Linear);

    /// Inserts a key in time order (after existing keys at the same time).
    void AddKey(float time, float value);
    float Evaluate(float time) const;
    /// Time of the last key (0 when empty).
    float duration() const { return _keys.empty() ? 0 : _keys.back().time; }
    const std::vector<Keyframe>& keys() const { return _keys; }
    CurveInterpolation interpolation() const { return _interpolation; }
    void SetInterpolation(CurveInterpolation interpolation) { _interpolation = interpolation; }

private:
    std::vector<Keyframe> _keys;
    CurveInterpolation _interpolation = CurveInterpolation::Linear;
};

/// What a clip's curve drives on its target object.
enum class AnimatedProperty {
    PositionX,  ///< "position.x", local
    PositionY,  ///< "position.y", local
    PositionZ,  ///< "position.z", local
    Scale,      ///< "scale", uniform local scale
    ScaleX,     ///< "scale.x"
    ScaleY,     ///< "scale.y"
    Rotation,   ///< "rotation", local degrees
    Alpha,      ///< "alpha", of the first Fadeable component on the target (CanvasGroup, Graphic, sprite)
    Active,     ///< "active", the object is active while the value is 0.5 or more
};

/// The property named `name` ("position.x", "scale", "alpha", ...), or nullopt when there is none.
std::optional<AnimatedProperty> ParseAnimatedProperty(std::string_view name);

/// One curve of a clip and what it drives: `path` names the target from the animated root through child
/// names separated by '/' ("" is the root itself, "Panel/Title" a grandchild).
struct AnimationBinding {
    std::string path;
    AnimatedProperty property = AnimatedProperty::PositionX;
    AnimationCurve curve;
};

/// A named set of curves played together, `length()` seconds per pass. Clips are plain values; players
/// share them through `shared_ptr<const AnimationClip>` since every instance of a template plays the
/// same unchanging data.
class AnimationClip {
public:
    std::string name;
    /// The animation player repeats a looping clip; the skeletal stand-in decides per play instead.
    bool loop = false;

    AnimationClip() = default;
    explicit AnimationClip(std::string clipName, bool looping = false)
        : name(std::move(clipName)), loop(looping) {}

    /// Seconds of one pass: the length set with SetLength, else the time of the latest key of any curve.
    float length() const;
    /// Fixes the length of a pass; 0 returns to the length given by the keys.
    void SetLength(float seconds) { _length = seconds > 0 ? seconds : 0; }

    /// Adds a curve for `property` of the object at `path`.
    void AddCurve(std::string path, AnimatedProperty property, AnimationCurve curve);
    /// Adds a curve for a property given by name; returns false (logged, nothing added) for an unknown name.
    bool AddCurve(std::string path, std::string_view property, AnimationCurve curve);
    const std::vector<AnimationBinding>& bindings() const { return _bindings; }

    /// The time within a pass after `elapsed` seconds of playing: wrapped when `looping`, else held at
    /// the end.
    float PassTime(float elapsed, bool looping) const;
    /// Applies every curve at `time` (seconds within a pass) to the tree under `root`. Curves whose target
    /// is missing are skipped; an alpha curve on an object without a Fadeable component does nothing.
    void Sample(GameObject& root, float time) const;

    /// A clip from data:
    ///   {"name": "Open", "loop": false, "length": 0.3,
    ///    "curves": [{"path": "Panel", "property": "scale", "interpolation": "smooth",
    ///                "keys": [[0, 0.8], [0.3, 1]]}]}
    /// Keys are [time, value] pairs or {"time": t, "value": v} objects; "length" and "interpolation"
    /// ("linear" or "smooth") are optional. Bad data is logged and yields nullopt.
    static std::optional<AnimationClip> FromJson(const nlohmann::json& data);
    static std::optional<AnimationClip> FromJson(const nlohmann::ordered_json& data);

private:
    float _length = 0;
    std::vector<AnimationBinding> _bindings;
};

}  // namespace engine
