/*
 * Keeps a tree of game objects under two hidden roots, one cleared on scene loads and one that
 * survives them, and drives its components through the phases of a frame. New components wait in a
 * joining list until the next frame begins, while queued destruction and scene loads wait until
 * the frame ends, so the update loops work on a stable set. Other threads reach the world through
 * two queues guarded by one mutex, which are emptied before components update. The remaining state
 * belongs to the thread that runs the phases.
 */
#include "engine/World.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>
#include <utility>

#include "engine/Log.h"
#include "engine/Tween.h"

namespace engine {

namespace {
World* g_current = nullptr;
// Numbering starts at 1, so a static that still holds 0 matches no world.
uint64_t g_nextSerial = 1;
}  // namespace

World::World()
    : _serial(g_nextSerial++),
      _sceneRoot(new GameObject(*this, "<scene>")),
      _persistentRoot(new GameObject(*this, "<persistent>")),
      _tweens(std::make_unique<TweenManager>()) {
    assert(!g_current && "only one World may exist at a time");
    g_current = this;
    // The roots have no parent to take their active state from, so it is set here. CreateObject
    // copies the owner's flag, and without this every object would start inactive. The hidden flag
    // makes Destroy ignore the roots and stops the climb in DontDestroyOnLoad.
    for (GameObject* root : {_sceneRoot.get(), _persistentRoot.get()}) {
        root->_isHiddenRoot = true;
        root->_activeInHierarchy = true;
    }
}

World::~World() {
    // Objects go first, while the tweens and the current-world pointer still exist, so OnDestroy
    // hooks can use both. Emptiness is tested again after each removal, which also catches roots
    // that a hook adds.
    for (GameObject* root : {_sceneRoot.get(), _persistentRoot.get()})
        while (!root->_children.empty()) DestroyNow(root->_children.back().get());
    _tweens.reset();
    g_current = nullptr;
}

World& World::Current() {
    assert(g_current && "no World exists");
    return *g_current;
}

bool World::HasCurrent() {
    return g_current != nullptr;
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    GameObject* owner = parent ? &parent->gameObject() : _sceneRoot.get();
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* raw = owned.get();
    raw->_parent = owner;
    raw->_layer = parent ? owner->_layer : 0;
    owner->_children.push_back(std::move(owned));
    raw->_activeInHierarchy = owner->_activeInHierarchy;
    return raw;
}

// Marks the whole subtree at once, so a later Destroy on a descendant or one of its components
// returns early instead of queueing it again.
void World::MarkDestroying(GameObject* object) {
    object->_destroying = true;
    for (auto& c : object->_components) c->_destroying = true;
    for (auto& child : object->_children) MarkDestroying(child.get());
}

void World::Destroy(GameObject* object) {
    if (!object || object->_destroying || object->_isHiddenRoot) return;
    MarkDestroying(object);
    _destroyObjects.emplace_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->_destroying) return;
    component->_destroying = true;
    _destroyComponents.emplace_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    while (object->_parent && !object->_parent->_isHiddenRoot) object = object->_parent;
    // An object already in the persistent set, or one without a parent, stops here.
    if (object->_parent != _sceneRoot.get()) return;
    auto& list = _sceneRoot->_children;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == object; });
    // Ownership is moved out before the erase, which then removes only an empty pointer. Erasing
    // first would delete the object.
    auto owned = std::move(*it);
    list.erase(it);
    object->_parent = _persistentRoot.get();
    _persistentRoot->_children.push_back(std::move(owned));
}

namespace {
// Depth-first search in child order. An inactive object hides its whole subtree, while an active
// one that is being destroyed is passed over but its children are still searched.
GameObject* FindActive(const GameObject& at, const std::string& name) {
    for (auto& child : at.children()) {
        if (!child->activeInHierarchy()) continue;
        if (child->name() == name && !child->IsDestroying()) return child.get();
        if (GameObject* found = FindActive(*child, name)) return found;
    }
    return nullptr;
}
}  // namespace

GameObject* World::Find(const std::string& name) const {
    if (GameObject* o = FindActive(*_sceneRoot, name)) return o;
    return FindActive(*_persistentRoot, name);
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    for (GameObject* root : {_sceneRoot.get(), _persistentRoot.get()})
        for (auto& child : root->_children) out.push_back(child.get());
    return out;
}

void World::Register(Component* c) {
    _joining.push_back(c);
}
// The same component may be queued twice before Update. Update tests the started flag again for
// each entry, so Start still runs once.
void World::ScheduleStart(Component* c) {
    if (!c->_started) _startPending.push_back(c);
}

// Scenes ------------------------------------------------------------------------------------------

void World::RegisterScene(int index, SceneBuilder builder) {
    _sceneBuilders[index] = std::move(builder);
}

void World::LoadScene(int index) {
    if (!_sceneBuilders.count(index)) {
        log::Error("scene {0} is not registered", index);
        return;
    }
    // Only one request is kept: after LoadScene(1) and LoadScene(2) in one frame, scene 2 alone is
    // built. An unknown index leaves an earlier request in place.
    _pendingScene = index;
}

void World::ClearScene() {
    while (!_sceneRoot->_children.empty()) DestroyNow(_sceneRoot->_children.back().get());
}

void World::LoadSceneNow(int index) {
    auto it = _sceneBuilders.find(index);
    if (it == _sceneBuilders.end()) {
        log::Error("scene {0} is not registered", index);
        return;
    }
    ClearScene();
    // Set before the builder runs, so code called from it already sees the new index.
    _activeScene = index;
    it->second(*this);
    for (size_t i = 0; i < sceneLoaded.size(); ++i) sceneLoaded[i](index);
}

// Frame phases ------------------------------------------------------------------------------------

void World::BeginFrame(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    // The cap applies to scaled time only; the unscaled delta and the real-time clock take the
    // full step. After a long stall the two clocks therefore drift apart even at a time scale of
    // 1.
    float capped = std::min(realDelta, FrameTime::kMaximumDelta);
    _time.unscaledDeltaTime = realDelta;
    _time.deltaTime = capped * _time.timeScale;
    _time.time += _time.deltaTime;
    _time.realtimeSinceStartup += realDelta;
    ++_time.frameCount;
    // A request sets the counter to 2. The next BeginFrame lowers it to 1, which still counts as
    // busy, and the one after that to 0 unless it is renewed.
    if (_framesRequested > 0) --_framesRequested;
    if (_ambientRequested > 0) --_ambientRequested;
    _components.insert(_components.end(), _joining.begin(), _joining.end());
    _joining.clear();
}

void World::DeliverPosted() {
    std::vector<std::function<void()>> posted;
    std::vector<Message> messages;
    {
        std::lock_guard lock(_postMutex);
        // Both queues are swapped out under the lock and run after it is released. A callback can
        // then call Post or SendMessage without deadlocking, and what it queues waits for the next
        // frame. Posted functions run before messages, whatever order the two kinds arrived in.
        posted.swap(_posted);
        messages.swap(_messages);
    }
    for (auto& fn : posted) fn();
    for (auto& m : messages) {
        GameObject* target = Find(m.objectName);
        bool delivered = false;
        if (target) {
            for (size_t i = 0; i < target->_components.size(); ++i) {
                Component* c = target->_components[i].get();
                for (size_t k = 0; k < c->_messageHandlers.size(); ++k)
                    if (c->_messageHandlers[k].method == m.method) {
                        auto handler = c->_messageHandlers[k].handler;  // the handler may add handlers
                        handler(m.argument);
                        delivered = true;
                    }
            }
        }
        if (!delivered) log::Warn("message {0}.{1} has no receiver", m.objectName, m.method);
    }
}

void World::Update() {
    std::vector<Component*> starting;
    // Start hooks may schedule more components; those land in the emptied list and start in the
    // next Update. An entry that is inactive now is dropped until ScheduleStart queues it again.
    starting.swap(_startPending);
    for (Component* c : starting) {
        if (c->_started || !c->isActiveAndEnabled()) continue;
        c->_started = true;
        c->Start();
    }
    // A component created and scheduled during DeliverPosted gets Start in this frame, but its
    // first Update comes in the next, once BeginFrame has moved it into this list. The index loop
    // tolerates a list that grows.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c->_started && c->isActiveAndEnabled()) c->Update();
    }
}

void World::RunRoutines() {
    _routines.Tick(_time.time, _time.realtimeSinceStartup, _time.frameCount);
}

void World::RunTweens() {
    _tweens->Tick(_time.deltaTime, _time.unscaledDeltaTime);
}

void World::LateUpdate() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c->_started && c->isActiveAndEnabled()) c->LateUpdate();
    }
}

void World::EndFrame() {
    // Hooks run while destroying may destroy more; drain until nothing is queued.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        auto objects = std::move(_destroyObjects);
        auto components = std::move(_destroyComponents);
        // A moved-from vector has no guaranteed contents, so clearing it ensures that hooks append
        // to an empty queue.
        _destroyObjects.clear();
        _destroyComponents.clear();
        for (auto& ref : components)
            if (Component* c = ref.Get()) DestroyComponentNow(c);
        for (auto& ref : objects)
            if (GameObject* o = ref.Get()) DestroyNow(o);
    }
    if (_pendingScene >= 0) {
        // The request is reset before loading, so a builder for scene 3 that calls LoadScene(4)
        // leaves 4 pending for the next EndFrame.
        int index = std::exchange(_pendingScene, -1);
        LoadSceneNow(index);
    }
}

void World::Step(float realDelta) {
    BeginFrame(realDelta);
    DeliverPosted();
    Update();
    RunRoutines();
    RunTweens();
    LateUpdate();
    EndFrame();
}

// Destruction -------------------------------------------------------------------------------------

namespace {
void CollectTree(GameObject* o, std::vector<GameObject*>& objects) {
    objects.push_back(o);
    for (auto& child : o->children()) CollectTree(child.get(), objects);
}
}  // namespace

void World::DestroyNow(GameObject* object) {
    MarkDestroying(object);
    if (object->_activeInHierarchy) object->UpdateActiveInHierarchy(false);

    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    // Gathering the subtree's components in a set lets each list be purged in one pass. All three
    // lists must drop these raw pointers before the erase at the end frees the components.
    std::unordered_set<const Component*> dying;
    for (GameObject* o : tree)
        for (auto& c : o->_components) {
            dying.insert(c.get());
            _routines.StopAll(c.get());
            if (c->_awoken) c->OnDestroy();
        }
    auto isDying = [&](Component* c) { return dying.count(c) > 0; };
    std::erase_if(_components, isDying);
    std::erase_if(_joining, isDying);
    std::erase_if(_startPending, isDying);

    auto& siblings = object->_parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == object; });
    if (it != siblings.end()) siblings.erase(it);  // deletes the tree
}

void World::DestroyComponentNow(Component* c) {
    _routines.StopAll(c);
    if (c->_enableFired) {
        // Cleared before the hook runs, so OnDisable is not sent a second time for the same
        // enable. A component that never awoke gets no OnDestroy.
        c->_enableFired = false;
        c->OnDisable();
    }
    if (c->_awoken) c->OnDestroy();
    std::erase(_components, c);
    std::erase(_joining, c);
    std::erase(_startPending, c);
    auto& list = c->_owner->_components;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

// Pause, quit, cross-thread entries ---------------------------------------------------------------

void World::FireAll(const std::function<void(Component&)>& fn) {
    // Works on a copy, so hooks may create components without disturbing the loop; the new ones
    // miss this call. Components still waiting to join are included.
    auto all = _components;
    all.insert(all.end(), _joining.begin(), _joining.end());
    std::unordered_set<const Component*> live(all.begin(), all.end());
    for (Component* c : all) {
        // A hook may destroy objects only at the end of the frame, so every pointer stays valid here.
        if (live.count(c) && c->isActiveAndEnabled()) fn(*c);
    }
}

void World::SetPaused(bool paused) {
    if (_paused == paused) return;
    // Stored before the hooks run, so paused() already gives the new value inside them.
    _paused = paused;
    FireAll([paused](Component& c) { c.OnApplicationPause(paused); });
}

void World::Quit() {
    FireAll([](Component& c) { c.OnApplicationQuit(); });
}

void World::SendMessage(std::string objectName, std::string method, std::string argument) {
    {
        std::lock_guard lock(_postMutex);
        _messages.push_back({std::move(objectName), std::move(method), std::move(argument)});
    }
    // Called after the lock is released: a wake handler that asks IsBusy takes the same mutex and
    // would otherwise deadlock.
    if (_wake) _wake();
}

void World::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(_postMutex);
        _posted.push_back(std::move(fn));
    }
    if (_wake) _wake();
}

void World::RequestFrameIn(double seconds) {
    double at = time().realtimeSinceStartup + std::max(0.0, seconds);
    // Keeps a single time, the earliest still ahead. At real time 10, a request for 5 seconds
    // stores 15, one for 1 second replaces it with 11, and one for 3 is ignored. From 11 on the
    // stored time has passed, so any new request replaces it.
    if (_frameWantedAt < 0 || at < _frameWantedAt || _frameWantedAt <= time().realtimeSinceStartup)
        _frameWantedAt = at;
}

bool World::HasAmbientMotion() const {
    return _ambientRequested > 0 || _tweens->HasActive(true);
}

double World::SecondsUntilRoutineDue() const {
    double due = _routines.SecondsUntilDue();
    if (_frameWantedAt >= 0) {
        double wanted = _frameWantedAt - time().realtimeSinceStartup;
        // A time already reached is skipped, otherwise a stale request would keep the result at or
        // below zero. With a frame wanted at 11, the clock at 10.75 and a routine due in 2
        // seconds, the result is 0.25.
        if (wanted > 0) due = std::min(due, wanted);
    }
    return due;
}

bool World::IsBusy(double horizon) const {
    if (_framesRequested > 0 || _tweens->HasActive(false)) return true;
    {
        std::lock_guard lock(_postMutex);
        // Undelivered work counts as busy, so the loop does not go to sleep on a message that
        // arrived after this frame's delivery.
        if (!_messages.empty() || !_posted.empty()) return true;
    }
    return _routines.NeedsFrameWithin(horizon);
}

}  // namespace engine
