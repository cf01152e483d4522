/*
 * Switches scenes behind a progress count that rises one percent a frame. LoadScene looks up the
 * scene's number and starts LoadRoutine, which raises the start and progress handlers and then
 * asks the world for the scene. The world's sceneLoaded callback leads to OnSceneLoaded, which
 * raises the end handlers and lets the routine finish through _loaded. The handler lists and the
 * name table live in s_events, not in the manager, and a name must be registered before LoadScene
 * can use it.
 */
#include "framework/LoadingManager.h"

#include "engine/Log.h"
#include "framework/RunLocal.h"

namespace OrvoFramework {

namespace {
struct Events {
    std::vector<std::function<void()>> start{[] {}};
    std::vector<std::function<void()>> end{[] {}};
    std::vector<std::function<void(float)>> process{[](float) {}};
    std::map<std::string, int> scenes;
};
RunLocal<Events> s_events;

template <class List, class... Args>
void Raise(const List& list, Args... args) {
    auto copy = list;  // handlers may subscribe or unsubscribe
    for (auto& handler : copy)
        if (handler) handler(args...);
}
}  // namespace

std::vector<std::function<void()>>& LoadingManager::LoadStartEvent() {
    return s_events->start;
}
std::vector<std::function<void()>>& LoadingManager::LoadEndEvent() {
    return s_events->end;
}
std::vector<std::function<void(float)>>& LoadingManager::LoadProcessEvent() {
    return s_events->process;
}

void LoadingManager::RegisterSceneName(const std::string& name, int index) {
    s_events->scenes[name] = index;
}

void LoadingManager::OnStart() {
    // The callback stays in the world's list, so it holds a Ref, which reads as null once the
    // manager is deleted, where a bare this would dangle.
    engine::Ref<LoadingManager> self(this);
    world().sceneLoaded.push_back([self](int index) {
        if (LoadingManager* manager = self.Get()) manager->OnSceneLoaded(index);
    });
}

void LoadingManager::OnSceneLoaded(int index) {
    auto it = s_events->scenes.find(_sceneName);
    // Scenes other than the one last requested are ignored, as is everything before the first
    // request.
    if (_sceneName.empty() || it == s_events->scenes.end() || it->second != index) return;
    _loaded = true;
    Raise(LoadEndEvent());
}

void LoadingManager::LoadScene(const std::string& sceneName) {
    if (sceneName.empty()) return;
    auto it = s_events->scenes.find(sceneName);
    if (it == s_events->scenes.end()) {
        engine::log::Warn("LoadingManager: no scene registered as \"{0}\"", sceneName);
        return;
    }
    _sceneName = sceneName;
    StartRoutine(LoadRoutine(it->second));
}

engine::Routine LoadingManager::LoadRoutine(int index) {
    Raise(LoadStartEvent());
    _loaded = false;
    const float backgroundProgress = 0.9f;  // the engine holds the whole scene ready at once
    int shown = 0;
    while (true) {
        int target = backgroundProgress >= 0.9f ? 100 : int(backgroundProgress * 100);
        // The count runs 1 to 100, so handlers get 0.01 first and 1.0 last, with 99 frame waits in
        // between.
        if (shown < target) ++shown;
        Raise(LoadProcessEvent(), shown / 100.f);
        if (shown >= 100) break;
        co_await engine::NextFrame();
    }
    world().LoadScene(index);
    co_await engine::WaitUntil([this] { return _loaded; });
}

}  // namespace OrvoFramework
