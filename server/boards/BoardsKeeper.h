#pragma once
// Keeps the boards filled from the store: once at start-up, then whenever the boards say they need it
// (Redis lost its keys, or this instance could not send a change), checked on a thread of its own so
// no request waits on a rebuild.

#include "server/boards/Boards.h"
#include "server/store/Store.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace server {

/// Fills `boards` with every player row of `store`, read on a connection of its own; false with
/// `error` set when the store or the boards failed.
bool RebuildBoards(Boards& boards, Store& store, std::string& error);

class BoardsKeeper {
public:
    /// How often the thread asks the boards whether they need a rebuild.
    static constexpr int kCheckMs = 1000;

    /// `log` receives one line per rebuild and per failure (repeated failures once until one succeeds).
    BoardsKeeper(Boards& boards, Store& store, std::function<void(const std::string&)> log,
                 int checkMs = kCheckMs);
    ~BoardsKeeper();
    BoardsKeeper(const BoardsKeeper&) = delete;
    BoardsKeeper& operator=(const BoardsKeeper&) = delete;

    /// Rebuilds if the boards need it, on the caller's thread (before Start); whether they are filled.
    bool CheckNow();
    void Start();
    /// Stops the thread (waits for a rebuild under way); safe twice.
    void Stop();

private:
    void Loop();

    Boards& _boards;
    Store& _store;
    std::function<void(const std::string&)> _log;
    const int _checkMs;
    std::mutex _mutex;
    std::condition_variable _signal;
    bool _stopping = false;
    std::atomic<bool> _failing{false};
    std::thread _thread;
};

}  // namespace server
