#pragma once
// Keeps the boards filled from the store: once at start-up, then whenever the boards say they need it
// (Redis lost its keys, or this instance could not send a change), checked on a thread of its own so
// no request waits on a rebuild. Boards shared by instances also get what the store's change log holds
// (changes committed whose put may have been lost with the instance that made them): the log is read
// at start and at every check, its players' current rows are put, and the changes the boards have are
// forgotten, those this instance put itself (Delivered) without being read again.

#include "server/boards/Boards.h"
#include "server/store/Store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    /// Rows of the log read and put per step.
    static constexpr std::int64_t kReplayBatch = 1000;
    /// Delivered rows kept for their notes to be forgotten, at most.
    static constexpr size_t kMaxDelivered = 200'000;

    /// Rebuilds if the boards need it, on the caller's thread (before Start); whether they are filled.
    bool CheckNow();
    /// Puts the rows of the players the store's change log names and forgets their changes (shared
    /// boards only), on the caller's thread; false when the store or the boards failed.
    bool ReplayNow();
    /// The rows a writer put after its commit: their logged changes are forgotten at the next check.
    void Delivered(const std::vector<BoardRow>& rows);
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
    // The change log's reader (one thread at a time: start-up, then the keeper's own).
    std::mutex _replayMutex;
    std::unique_ptr<StoreConnection> _connection;
    bool _replayFailing = false;
    std::chrono::steady_clock::time_point _replayLoggedAt{};
    std::int64_t _replayedSince = 0;
    std::mutex _deliveredMutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> _delivered;  // player id, revision
    std::thread _thread;
};

}  // namespace server
