#pragma once
// A list of callbacks that a UI control runs when something happens (a click, a new value).

#include <functional>
#include <memory>
#include <vector>

namespace engine {

/// Listeners run in the order they were added. A listener added while the event runs first runs at the
/// next `Invoke`; one removed while the event runs does not run any more, not even in this `Invoke`.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Adds a listener; keep the id to remove it again.
    int AddListener(Listener listener) {
        int id = _nextId++;
        _slots.push_back(std::make_shared<Slot>(Slot{id, std::move(listener), false}));
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(_slots, [id](const std::shared_ptr<Slot>& s) {
            if (s->id != id) return false;
            s->removed = true;
            return true;
        });
    }
    void RemoveAllListeners() {
        for (auto& s : _slots) s->removed = true;
        _slots.clear();
    }
    void Invoke(Args... args) const {
        auto slots = _slots;  // listeners may add or remove listeners
        for (auto& s : slots)
            if (!s->removed && s->fn) s->fn(args...);
    }
    size_t listenerCount() const { return _slots.size(); }

private:
    struct Slot {
        int id;
        Listener fn;
        bool removed;
    };
    std::vector<std::shared_ptr<Slot>> _slots;
    int _nextId = 1;
};

}  // namespace engine
