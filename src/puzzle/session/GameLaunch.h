#pragma once
// The launch component: at its first frame it lets the screen adapters measure the screen (the
// adaptation service's onScreenResize, when the service exists) and loads the main scene (SceneIndex
// Login).

#include "engine/Component.h"

class GameLaunch : public engine::Component {
protected:
    void Start() override;
};
