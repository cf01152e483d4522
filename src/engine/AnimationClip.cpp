/*
 * Evaluates keyframe curves and writes their values to the objects of a tree. Sample resolves each
 * binding's path from the root, evaluates its curve and hands the value to Apply, which sets a
 * part of the transform, an alpha or the active flag. A clip holds no play position: the player
 * keeps its own clock, turns it into a time within the pass with PassTime and gives that to
 * Sample, so many players can share one clip. Clips are filled through AddCurve, by code or by the
 * JSON reader.
 */
#include "engine/AnimationClip.h"

#include "engine/Fadeable.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

// Curves ------------------------------------------------------------------------------------------

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys, CurveInterpolation interpolation)
    : _keys(std::move(keys)), _interpolation(interpolation) {
    // Evaluate's binary search needs sorted keys. The stable sort keeps keys of equal time in the
    // order given, which decides the direction of a step.
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Constant(float value) {
    // A single key is both first and last, so the range checks in Evaluate return it at every
    // time.
    return AnimationCurve({{0, value}});
}

AnimationCurve AnimationCurve::Line(float t0, float from, float t1, float to,
                                    CurveInterpolation interpolation) {
    return AnimationCurve({{t0, from}, {t1, to}}, interpolation);
}

void AnimationCurve::AddKey(float time, float value) {
    // Finds the first key strictly later than the new one, so no re-sorting is needed.
    auto at = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    _keys.insert(at, Keyframe{time, value});
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // The range checks above guarantee a later key and one before it, so both next and next - 1
    // are valid. Two keys at the same time make a step: with 1 and then 5 at second 1, the curve
    // runs up to 1 and jumps to 5 at that second.
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    // With keys 0 at 0 s and 10 at 2 s, time 0.5 gives t = 0.25 and the value 2.5; SmoothStep
    // turns t into 0.15625 and the value into about 1.56.
    float t = span > 0 ? (time - a.time) / span : 1;
    if (_interpolation == CurveInterpolation::SmoothStep) t = t * t * (3 - 2 * t);
    return Lerp(a.value, b.value, t);
}

// Properties --------------------------------------------------------------------------------------

namespace {
struct PropertyName {
    std::string_view name;
    AnimatedProperty property;
};
// The one place that ties data names to properties. A new property needs a row here and a case in
// Apply.
constexpr PropertyName kPropertyNames[] = {
    {"position.x", AnimatedProperty::PositionX}, {"position.y", AnimatedProperty::PositionY},
    {"position.z", AnimatedProperty::PositionZ}, {"scale", AnimatedProperty::Scale},
    {"scale.x", AnimatedProperty::ScaleX},       {"scale.y", AnimatedProperty::ScaleY},
    {"rotation", AnimatedProperty::Rotation},    {"alpha", AnimatedProperty::Alpha},
    {"active", AnimatedProperty::Active},
};

Fadeable* FindFadeable(GameObject& target) {
    // Components being destroyed are skipped so that they don't take the alpha meant for a live
    // one. If several can fade, only the first does.
    for (auto& c : target.components())
        if (auto* f = dynamic_cast<Fadeable*>(c.get()); f && !c->IsDestroying()) return f;
    return nullptr;
}

// The single-axis cases read the current vector and replace one part, so separate x and y curves
// on one object don't undo each other.
void Apply(GameObject& target, AnimatedProperty property, float value) {
    Transform& t = target.transform();
    switch (property) {
        case AnimatedProperty::PositionX: {
            Vec3 p = t.localPosition();
            t.SetLocalPosition({value, p.y, p.z});
            break;
        }
        case AnimatedProperty::PositionY: {
            Vec3 p = t.localPosition();
            t.SetLocalPosition({p.x, value, p.z});
            break;
        }
        case AnimatedProperty::PositionZ: {
            Vec3 p = t.localPosition();
            t.SetLocalPosition({p.x, p.y, value});
            break;
        }
        case AnimatedProperty::Scale:
            // Sets the axes together, so a "scale.x" or "scale.y" curve on the same object has to
            // come later in the clip to have an effect.
            t.SetLocalScale(value);
            break;
        case AnimatedProperty::ScaleX: {
            Vec3 s = t.localScale();
            t.SetLocalScale(Vec3{value, s.y, s.z});
            break;
        }
        case AnimatedProperty::ScaleY: {
            Vec3 s = t.localScale();
            t.SetLocalScale(Vec3{s.x, value, s.z});
            break;
        }
        case AnimatedProperty::Rotation:
            t.SetLocalRotation(value);
            break;
        case AnimatedProperty::Alpha:
            if (Fadeable* f = FindFadeable(target)) f->SetAlpha(value);
            break;
        case AnimatedProperty::Active: {
            // Curves interpolate, so one running from 0 to 1 over a second switches the object on
            // at 0.5 s. SetActive is called only on a change, not on every sample.
            bool active = value >= 0.5f;
            if (target.activeSelf() != active) target.SetActive(active);
            break;
        }
    }
}
}  // namespace

std::optional<AnimatedProperty> ParseAnimatedProperty(std::string_view name) {
    for (const PropertyName& p : kPropertyNames)
        if (p.name == name) return p.property;
    return std::nullopt;
}

// Clips -------------------------------------------------------------------------------------------

float AnimationClip::length() const {
    // A fixed length wins even when it is shorter than the keys: with 0.3 set, a key at 0.5 s is
    // never reached by PassTime.
    if (_length > 0) return _length;
    float longest = 0;
    for (const AnimationBinding& b : _bindings) longest = std::max(longest, b.curve.duration());
    return longest;
}

void AnimationClip::AddCurve(std::string path, AnimatedProperty property, AnimationCurve curve) {
    _bindings.push_back({std::move(path), property, std::move(curve)});
}

bool AnimationClip::AddCurve(std::string path, std::string_view property, AnimationCurve curve) {
    auto parsed = ParseAnimatedProperty(property);
    if (!parsed) {
        log::Error("animation clip {0}: unknown property \"{1}\" on \"{2}\"", name, property, path);
        return false;
    }
    AddCurve(std::move(path), *parsed, std::move(curve));
    return true;
}

float AnimationClip::PassTime(float elapsed, bool looping) const {
    float len = length();
    if (elapsed <= 0 || len <= 0) return 0;
    if (!looping) return std::min(elapsed, len);
    // With a length of 2, 5 s elapsed gives 1 here but 2 when not looping. Exactly 2 s wraps to 0,
    // so a looping pass never lands on its end.
    return std::fmod(elapsed, len);
}

void AnimationClip::Sample(GameObject& root, float time) const {
    // Curves apply in the order they were added, so the later of two on the same property wins.
    // Paths are looked up on every call, so children may be replaced between samples.
    for (const AnimationBinding& b : _bindings) {
        GameObject* target = &root;
        if (!b.path.empty()) {
            Transform* found = root.transform().Find(b.path);
            if (!found) continue;
            target = &found->gameObject();
        }
        if (target->IsDestroying()) continue;
        Apply(*target, b.property, b.curve.Evaluate(time));
    }
}

namespace {
// A template because json and ordered_json are different types that offer the same calls.
template <class Json>
std::optional<AnimationClip> ClipFromJson(const Json& data) {
    // A missing required key or a wrong type throws from anywhere below, and the half-built clip
    // is dropped.
    try {
        if (!data.is_object()) {
            log::Error("animation clip data is not an object");
            return std::nullopt;
        }
        AnimationClip clip(data.value("name", std::string()), data.value("loop", false));
        // Without a length, 0 leaves it to the latest key.
        clip.SetLength(data.value("length", 0.f));
        if (data.contains("curves")) {
            for (const auto& c : data.at("curves")) {
                std::string interpolation = c.value("interpolation", std::string("linear"));
                AnimationCurve curve;
                if (interpolation == "smooth" || interpolation == "smoothstep")
                    curve.SetInterpolation(CurveInterpolation::SmoothStep);
                else if (interpolation != "linear")
                    log::Warn("animation clip {0}: unknown interpolation \"{1}\", using linear", clip.name,
                              interpolation);
                for (const auto& k : c.at("keys")) {
                    if (k.is_array())
                        curve.AddKey(k.at(0).template get<float>(), k.at(1).template get<float>());
                    else
                        curve.AddKey(k.at("time").template get<float>(), k.at("value").template get<float>());
                }
                // An unknown property is logged by AddCurve and loses only this curve; the rest of
                // the clip still loads.
                clip.AddCurve(c.value("path", std::string()), c.at("property").template get<std::string>(),
                              std::move(curve));
            }
        }
        return clip;
    } catch (const nlohmann::json::exception& e) {
        log::Error("bad animation clip data: {0}", e.what());
        return std::nullopt;
    }
}
}  // namespace

std::optional<AnimationClip> AnimationClip::FromJson(const nlohmann::json& data) {
    return ClipFromJson(data);
}
std::optional<AnimationClip> AnimationClip::FromJson(const nlohmann::ordered_json& data) {
    return ClipFromJson(data);
}

}  // namespace engine
