#pragma once
// A once-per-second tick on game time that screens use to refresh counters and timers.

#include <functional>
#include <vector>

#include "framework/VelaSingleton.h"

namespace OrvoFramework {

/// Runs every registered handler on the manager's first frame and then once per second of game time;
/// not at all while the time scale is 0. Handlers may add or remove handlers while they run: one added
/// then first runs on the next tick, one removed does not run any more. Main thread only.
class UpdateManager : public VelaSingleton<UpdateManager> {
public:
    using Handler = std::function<void()>;

    UpdateManager();

    /// Registers `handler` and returns its id, the handle for RemoveEvent (0 is never an id).
    int AddEvent(Handler handler);
    /// Unregisters the handler with this id; unknown ids are ignored.
    void RemoveEvent(int id);

protected:
    void Update() override;

private:
    struct Entry {
        int id;
        Handler handler;
    };
    std::vector<Entry> _updateEvent;
    int _nextId = 1;
    float _timer = 1;
};

}  // namespace OrvoFramework
