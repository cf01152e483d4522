#pragma once
// A scene loader with a smoothed progress value for loading screens.
//
// Our engine builds a scene at the end of a frame, so the background progress is complete (0.9, the
// point where activation waits) at once; the shown progress still climbs by 1 percent per frame, so a
// load takes at least 100 frames. Scenes are numbered in the engine: a name is mapped to its number
// through RegisterSceneName.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "framework/VelaSingleton.h"

namespace OrvoFramework {

class LoadingManager : public VelaSingleton<LoadingManager> {
public:
    /// Handlers of this run; each list starts with a no-op handler.
    static std::vector<std::function<void()>>& LoadStartEvent();
    static std::vector<std::function<void()>>& LoadEndEvent();
    /// Called every frame of a load with the shown progress, 0..1.
    static std::vector<std::function<void(float)>>& LoadProcessEvent();

    /// Maps a scene name to the engine's scene number (registered with World::RegisterScene).
    static void RegisterSceneName(const std::string& name, int index);

    /// Starts loading `sceneName`: raises LoadStartEvent, then LoadProcessEvent each frame, switches the
    /// scene when the shown progress reaches 100 %, and LoadEndEvent once the scene has loaded. An empty
    /// name does nothing; an unregistered one is logged and does nothing.
    void LoadScene(const std::string& sceneName);

    /// The scene being (or last) loaded.
    const std::string& sceneName() const { return _sceneName; }

protected:
    void OnStart() override;

private:
    engine::Routine LoadRoutine(int index);
    void OnSceneLoaded(int index);

    std::string _sceneName;
    bool _loaded = false;
};

}  // namespace OrvoFramework
