/*
 * Builds the state-machine data that a player runs, either call by call through the chaining Add
 * methods or in one go from JSON. Both ways fill the same vectors, and references between items
 * stay names, resolved to indices by linear search with -1 for not found. The JSON path reads
 * parameters first, then named clips, then the layers whose states share those clips, and at the
 * end checks the names that the finished controller refers to. The Add methods do no such lookup,
 * so in code a transition may be added before the states it names.
 */
#include "engine/AnimatorController.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <cassert>
#include <map>

namespace engine {

// With duplicate names the lowest index wins, so a later state of the same name can't be reached
// by name.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return int(i);
    return -1;
}

// An entry name that matches no state falls back to the first one. With the states "Open" and
// "Close", an empty entry gives 0, "Close" gives 1 and "Shut" gives 0. Only controllers built in
// code can get that far with a wrong name, as Validate rejects it in JSON data.
int AnimatorLayer::EntryIndex() const {
    if (states.empty()) return -1;
    if (entryState.empty()) return 0;
    int index = FindState(entryState);
    return index >= 0 ? index : 0;
}

AnimatorController& AnimatorController::AddBool(std::string name, bool defaultValue) {
    parameters.push_back({std::move(name), AnimatorParameterType::Bool, defaultValue});
    return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string name) {
    parameters.push_back({std::move(name), AnimatorParameterType::Trigger, false});
    return *this;
}

// Grows the list on demand: with one layer present, asking for layer 3 resizes it to 4 and leaves
// layers 1 and 2 empty. The reference points into the vector, so it must not be kept across
// another call that may add a layer.
AnimatorLayer& AnimatorController::LayerAt(int layer) {
    assert(layer >= 0 && "layer indices start at 0");
    // Where asserts are compiled out, a negative index becomes layer 0 instead of turning into a
    // huge size_t.
    if (layer < 0) layer = 0;
    if (int(layers.size()) <= layer) layers.resize(size_t(layer) + 1);
    return layers[size_t(layer)];
}

AnimatorController& AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip,
                                                 int layer) {
    // The last value is the state's speed: 1 leaves the player's time unscaled.
    LayerAt(layer).states.push_back({std::move(name), std::move(clip), 1});
    return *this;
}

AnimatorController& AnimatorController::AddTransition(AnimatorTransition transition, int layer) {
    // This has to look at the conditions before the move below takes them away.
    assert((transition.hasExitTime || !transition.conditions.empty()) &&
           "a transition without conditions needs an exit time, or it fires every frame");
    LayerAt(layer).transitions.push_back(std::move(transition));
    return *this;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

namespace {

// Checks the names a controller refers to; logs the first problem.
bool Validate(const AnimatorController& c) {
    for (size_t l = 0; l < c.layers.size(); ++l) {
        const AnimatorLayer& layer = c.layers[l];
        // An empty entry name is valid and stands for the first state, so only a given name is
        // looked up.
        if (!layer.entryState.empty() && layer.FindState(layer.entryState) < 0) {
            log::Error("animator controller: layer {0} has no entry state \"{1}\"", l, layer.entryState);
            return false;
        }
        for (const AnimatorTransition& t : layer.transitions) {
            // An empty `from` means any state and passes; `to` has no such special value and is
            // looked up like any other name.
            if ((!t.from.empty() && layer.FindState(t.from) < 0) || layer.FindState(t.to) < 0) {
                log::Error("animator controller: transition {0} -> {1} names an unknown state", t.from, t.to);
                return false;
            }
            if (!t.hasExitTime && t.conditions.empty()) {
                log::Error("animator controller: transition {0} -> {1} has neither conditions nor exit time",
                           t.from, t.to);
                return false;
            }
            // Parameters belong to the controller, not to a layer, so conditions in every layer
            // are looked up in the same list.
            for (const AnimatorCondition& cond : t.conditions)
                if (c.FindParameter(cond.parameter) < 0) {
                    log::Error("animator controller: unknown parameter \"{0}\"", cond.parameter);
                    return false;
                }
        }
    }
    return true;
}

// One body serves both json and ordered_json, which are separate types with the same interface.
// at() and get() throw on a missing key or a wrong type, and the catch below turns that into a log
// line and nullptr, so callers never receive a half-filled controller.
template <class Json>
std::shared_ptr<AnimatorController> ControllerFromJson(const Json& data) {
    try {
        if (!data.is_object()) {
            log::Error("animator controller data is not an object");
            return nullptr;
        }
        auto controller = std::make_shared<AnimatorController>();
        if (data.contains("parameters")) {
            for (const auto& p : data.at("parameters")) {
                std::string type = p.value("type", std::string("bool"));
                std::string name = p.at("name").template get<std::string>();
                if (type == "trigger") {
                    controller->AddTrigger(std::move(name));
                } else if (type == "bool") {
                    controller->AddBool(std::move(name), p.value("default", false));
                } else {
                    log::Error("animator controller: parameter {0} has unknown type \"{1}\"", name, type);
                    return nullptr;
                }
            }
        }
        // Lets several states share one clip by name. A repeated name replaces the earlier clip,
        // and clips that no state picked up are released with the map.
        std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
        if (data.contains("clips")) {
            for (const auto& c : data.at("clips")) {
                auto clip = AnimationClip::FromJson(c);
                if (!clip) return nullptr;
                // The name is copied out before the clip is moved from on the next line.
                std::string name = clip->name;
                clips[name] = std::make_shared<const AnimationClip>(std::move(*clip));
            }
        }
        if (data.contains("layers")) {
            for (const auto& l : data.at("layers")) {
                AnimatorLayer& layer = controller->layers.emplace_back();
                layer.name = l.value("name", std::string());
                layer.entryState = l.value("entry", std::string());
                if (l.contains("states")) {
                    for (const auto& s : l.at("states")) {
                        AnimatorState& state = layer.states.emplace_back();
                        state.name = s.at("name").template get<std::string>();
                        state.speed = s.value("speed", 1.f);
                        // A missing or null clip is valid and leaves the pointer null; name and
                        // speed are already set by now.
                        if (!s.contains("clip") || s.at("clip").is_null()) continue;
                        const auto& clipData = s.at("clip");
                        if (clipData.is_string()) {
                            auto it = clips.find(clipData.template get<std::string>());
                            if (it == clips.end()) {
                                log::Error("animator controller: state {0} names an unknown clip {1}",
                                           state.name, clipData.template get<std::string>());
                                return nullptr;
                            }
                            state.clip = it->second;
                        } else {
                            auto clip = AnimationClip::FromJson(clipData);
                            if (!clip) return nullptr;
                            // Must happen before the clip becomes const below. An inline clip
                            // isn't entered in `clips`, so other states can't refer to it by this
                            // name.
                            if (clip->name.empty()) clip->name = state.name;
                            state.clip = std::make_shared<const AnimationClip>(std::move(*clip));
                        }
                    }
                }
                if (l.contains("transitions")) {
                    for (const auto& t : l.at("transitions")) {
                        AnimatorTransition& transition = layer.transitions.emplace_back();
                        transition.from = t.value("from", std::string());
                        transition.to = t.at("to").template get<std::string>();
                        // The key's presence is what switches the exit time on; null counts as
                        // absent. With 0.9 the transition waits for 90% of the clip.
                        if (t.contains("exitTime") && !t.at("exitTime").is_null()) {
                            transition.hasExitTime = true;
                            transition.exitTime = t.at("exitTime").template get<float>();
                        }
                        if (!t.contains("conditions")) continue;
                        for (const auto& c : t.at("conditions")) {
                            AnimatorCondition& condition = transition.conditions.emplace_back();
                            condition.parameter = c.at("parameter").template get<std::string>();
                            std::string mode = c.value("mode", std::string("if"));
                            // "if" needs no branch because a new condition already has that mode.
                            if (mode == "ifNot") {
                                condition.mode = AnimatorConditionMode::IfNot;
                            } else if (mode != "if") {
                                log::Error("animator controller: unknown condition mode \"{0}\"", mode);
                                return nullptr;
                            }
                        }
                    }
                }
            }
        }
        // Runs last because it needs every layer's states and the full parameter list.
        if (!Validate(*controller)) return nullptr;
        return controller;
    } catch (const nlohmann::json::exception& e) {
        log::Error("bad animator controller data: {0}", e.what());
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& data) {
    return ControllerFromJson(data);
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::ordered_json& data) {
    return ControllerFromJson(data);
}

}  // namespace engine
