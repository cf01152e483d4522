#include "framework/UpdateManager.h"

#include <algorithm>

namespace OrvoFramework {

UpdateManager::UpdateManager() {
    AddEvent([] {});
}

int UpdateManager::AddEvent(Handler handler) {
    int id = _nextId++;
    _updateEvent.push_back({id, std::move(handler)});
    return id;
}

void UpdateManager::RemoveEvent(int id) {
    std::erase_if(_updateEvent, [id](const Entry& e) { return e.id == id; });
}

void UpdateManager::Update() {
    _timer = std::min(1.f, _timer + world().time().deltaTime);
    // The tick keeps its second while the loop sleeps on a still screen.
    world().RequestFrameIn(_timer < 1 ? 1.0 - _timer : 1.0);
    if (_timer < 1) return;
    // Walk a copy of the ids: handlers may change the list.
    std::vector<int> ids;
    ids.reserve(_updateEvent.size());
    for (const Entry& e : _updateEvent) ids.push_back(e.id);
    for (int id : ids) {
        auto it = std::find_if(_updateEvent.begin(), _updateEvent.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == _updateEvent.end()) continue;
        Handler handler = it->handler;  // a copy: the handler may remove itself
        handler();
    }
    _timer = 0;
}

}  // namespace OrvoFramework
