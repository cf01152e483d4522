#pragma once
// The data an animation player runs: parameters, and per layer named states (each playing a clip), an
// entry state and the transitions between states. Built in code or from JSON; never changed while a
// player uses it.

#include "engine/AnimationClip.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType {
    Bool,
    Trigger,  ///< set by SetTrigger, cleared by the transition that consumes it
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool defaultValue = false;  ///< the value after every (re-)activation of the player
};

enum class AnimatorConditionMode {
    If,     ///< the parameter is true (a trigger is set)
    IfNot,  ///< the parameter is false
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  ///< may be null: the state then lasts one second, still
    float speed = 1;                            ///< multiplies the player's time in this state
};

/// Fires when all conditions hold and, with `hasExitTime`, the source state's normalised time has
/// reached `exitTime`. A transition without conditions needs an exit time. Switching is immediate
/// (no cross-fade); the target state starts at its beginning.
struct AnimatorTransition {
    std::string from;  ///< source state; empty: any state other than `to`
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::string entryState;  ///< empty: the first state
    std::vector<AnimatorTransition> transitions;

    /// Index of the state named `stateName`, or -1.
    int FindState(std::string_view stateName) const;
    /// Index of the entry state, or -1 when the layer has no states.
    int EntryIndex() const;
};

class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    /// Adds a boolean parameter (or a trigger); returns *this to chain.
    AnimatorController& AddBool(std::string name, bool defaultValue);
    AnimatorController& AddTrigger(std::string name);
    /// Adds a state to `layer` (layers up to it are created); the first state of a layer is its entry
    /// state unless one is named.
    AnimatorController& AddState(std::string name, std::shared_ptr<const AnimationClip> clip, int layer = 0);
    AnimatorController& AddTransition(AnimatorTransition transition, int layer = 0);

    /// Index of the parameter named `name`, or -1.
    int FindParameter(std::string_view name) const;

    /// A controller from data:
    ///   {"parameters": [{"name": "IsOpen", "type": "bool", "default": true}],
    ///    "clips": [<clip>, ...],
    ///    "layers": [{"name": "Base", "entry": "Open",
    ///                "states": [{"name": "Open", "clip": "PopupOpen"}, {"name": "Close", "clip": {<clip>}}],
    ///                "transitions": [{"from": "Open", "to": "Close",
    ///                                 "conditions": [{"parameter": "IsOpen", "mode": "ifNot"}],
    ///                                 "exitTime": 0.9}]}]}
    /// A state's "clip" names an entry of "clips" or is a clip object (see AnimationClip::FromJson);
    /// "exitTime" present means the transition has an exit time; "mode" is "if" (default) or "ifNot";
    /// "type" is "bool" (default) or "trigger". Bad data, and names of unknown states, clips or
    /// parameters, are logged and yield nullptr.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& data);
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::ordered_json& data);

private:
    AnimatorLayer& LayerAt(int layer);
};

}  // namespace engine
