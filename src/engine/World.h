#pragma once
// The runtime of one game: scene objects, components, scenes, the frame phases, time, routines,
// tweens and messages. One world exists at a time; `World::Current()` reaches it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace engine {

class TweenManager;

/// Frame phases, called by the app loop in this order:
///   BeginFrame(realDelta) → [input dispatch] → DeliverPosted() → Update() → RunRoutines() →
///   RunTweens() → LateUpdate() → [render, present] → EndFrame()
/// `Step(realDelta)` runs them all without input or rendering (tests).
///
/// Structural rules: objects and components created during a frame exist at once, but join the update
/// list at the next frame; destruction and scene loading are applied in EndFrame.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The live world; asserts that there is one.
    static World& Current();
    static bool HasCurrent();
    /// A number unique to this world within the process. Services that keep static state compare it to
    /// tell a new run (a new world, as in tests) from the one they were made in.
    uint64_t serial() const { return _serial; }

    // Objects -------------------------------------------------------------------------------------
    /// Creates an active object under `parent`, or as a root of the current scene when nullptr.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    /// Destroys the object and everything below it at the end of the frame. Safe to call twice.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    /// Moves a root object (or the root of the object's tree) to the set that survives scene loads.
    void DontDestroyOnLoad(GameObject* object);
    /// The first active object with this name, in the scene and then the persistent set; or nullptr.
    GameObject* Find(const std::string& name) const;
    /// Root objects of the current scene, then the persistent ones.
    std::vector<GameObject*> Roots() const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        _sceneRoot->GetComponentsInChildren(out, includeInactive);
        _persistentRoot->GetComponentsInChildren(out, includeInactive);
        return out;
    }

    // Scenes --------------------------------------------------------------------------------------
    using SceneBuilder = std::function<void(World&)>;
    void RegisterScene(int index, SceneBuilder builder);
    /// Loads scene `index` at the end of this frame: the current scene's objects are destroyed, then
    /// the builder runs. Unknown indices are logged and ignored.
    void LoadScene(int index);
    /// Loads a scene at once (start-up; never from inside a component callback).
    void LoadSceneNow(int index);
    int activeSceneIndex() const { return _activeScene; }
    /// True when LoadScene was called this frame: EndFrame loads that scene.
    bool sceneLoadPending() const { return _pendingScene >= 0; }
    /// Called after each scene has been built, with its index.
    std::vector<std::function<void(int)>> sceneLoaded;

    // Time ----------------------------------------------------------------------------------------
    const FrameTime& time() const { return _time; }
    void SetTimeScale(float scale) { _time.timeScale = scale < 0 ? 0 : scale; }

    // Frame phases --------------------------------------------------------------------------------
    void BeginFrame(float realDelta);
    void DeliverPosted();
    void Update();
    void RunRoutines();
    void RunTweens();
    void LateUpdate();
    void EndFrame();
    /// All phases of one frame without input or drawing.
    void Step(float realDelta);

    /// Sends OnApplicationPause to every component (true: going to the background).
    void SetPaused(bool paused);
    bool paused() const { return _paused; }
    /// Sends OnApplicationQuit to every component. The loop ends afterwards.
    void Quit();
    bool quitRequested() const { return _quitRequested; }
    /// Asks the loop to end after this frame (OnApplicationQuit is sent then).
    void RequestQuit() { _quitRequested = true; }

    // Cross-thread entry points ------------------------------------------------------------------
    /// Queues `method` with `argument` for every component of the active object named `objectName`
    /// that listens for it (Component::ListenMessage); delivered at the next frame. Any thread.
    void SendMessage(std::string objectName, std::string method, std::string argument);
    /// Runs `fn` on the main thread in the next frame's delivery phase. Any thread.
    void Post(std::function<void()> fn);
    /// Called (on the posting thread) after every SendMessage and Post, so a loop asleep while nothing
    /// moves wakes for the delivery. Set by the loop's owner before other threads start.
    void SetWakeHandler(std::function<void()> wake) { _wake = std::move(wake); }

    RoutineScheduler& routines() { return _routines; }
    TweenManager& tweens() { return *_tweens; }

    /// True when something needs frames soon: a tween that ends, a routine due within `horizon`, or a
    /// component that asked for frames this frame (see RequestFrames). Tweens that loop for ever do not
    /// count: they are ambient decoration (see HasAmbientMotion).
    bool IsBusy(double horizon) const;
    /// True while some tween plays, those that loop for ever included (hints at rest excepted, see
    /// Tween::SetHint), or a component asked for ambient frames (RequestAmbientFrames): once IsBusy is
    /// false, the screen still moves, but only with ambient decoration.
    bool HasAmbientMotion() const;
    /// Seconds until the earliest routine should run (see RoutineScheduler::SecondsUntilDue), or a
    /// frame asked for with RequestFrameIn is due, whichever is sooner.
    double SecondsUntilRoutineDue() const;
    /// Asks for a frame `seconds` of real time from now, for a component that keeps time in Update (a
    /// once-per-second tick): a loop asleep while nothing moves wakes for it.
    void RequestFrameIn(double seconds);
    /// Keeps the loop at full rate for this frame and the next (animations, particles call it).
    void RequestFrames() { _framesRequested = 2; }
    /// As RequestFrames, for motion that is only decoration (a looping hint, see
    /// SkeletonAnimation::hint): it counts as ambient motion, not as busy.
    void RequestAmbientFrames() { _ambientRequested = 2; }

    /// Every component currently in the update list (tests and diagnostics).
    size_t componentCount() const { return _components.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void Register(Component* c);
    void ScheduleStart(Component* c);
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* c);
    void MarkDestroying(GameObject* object);
    void ClearScene();
    void FireAll(const std::function<void(Component&)>& fn);

    uint64_t _serial;
    FrameTime _time;
    std::unique_ptr<GameObject> _sceneRoot;
    std::unique_ptr<GameObject> _persistentRoot;
    std::vector<Component*> _components;    // updated every frame
    std::vector<Component*> _joining;       // join _components at the next frame
    std::vector<Component*> _startPending;  // Start not yet called
    std::vector<Ref<GameObject>> _destroyObjects;
    std::vector<Ref<Component>> _destroyComponents;
    std::map<int, SceneBuilder> _sceneBuilders;
    int _activeScene = -1;
    int _pendingScene = -1;
    RoutineScheduler _routines;
    std::unique_ptr<TweenManager> _tweens;
    bool _paused = false;
    bool _quitRequested = false;
    int _framesRequested = 0;
    int _ambientRequested = 0;

    struct Message {
        std::string objectName, method, argument;
    };
    mutable std::mutex _postMutex;
    std::function<void()> _wake;
    double _frameWantedAt = -1;  // real time since start-up of the earliest RequestFrameIn; -1: none
    std::vector<Message> _messages;
    std::vector<std::function<void()>> _posted;
};

}  // namespace engine
