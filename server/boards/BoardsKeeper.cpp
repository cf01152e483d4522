#include "server/boards/BoardsKeeper.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>

namespace server {

bool RebuildBoards(Boards& boards, Store& store, std::string& error) {
    std::unique_ptr<StoreConnection> connection = store.Connect();
    if (!connection) {
        error = "cannot connect to the store: " + store.error();
        return false;
    }
    std::string readError;
    const bool rebuilt = boards.Rebuild([&](const std::function<void(const BoardRow&)>& visit) {
        try {
            connection->ForEachBoardRow(visit);
        } catch (const std::exception& e) {
            readError = e.what();
            throw;
        }
    });
    if (rebuilt) return true;
    if (!readError.empty()) {
        error = "the store's rows could not be read: " + readError;
    } else {
        error = boards.lastError().empty() ? "the boards could not be filled" : boards.lastError();
    }
    return false;
}

BoardsKeeper::BoardsKeeper(Boards& boards, Store& store, std::function<void(const std::string&)> log,
                           int checkMs)
    : _boards(boards), _store(store), _log(std::move(log)), _checkMs(checkMs) {}

BoardsKeeper::~BoardsKeeper() {
    Stop();
}

bool BoardsKeeper::CheckNow() {
    if (!_boards.NeedsRebuild()) return true;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    if (!RebuildBoards(_boards, _store, error)) {
        if (!_failing && _log) _log("boards: rebuild from the store failed: " + error);
        _failing = true;
        return false;
    }
    _failing = false;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    if (_log) _log("boards: rebuilt from the store in " + std::to_string(ms) + " ms");
    return true;
}

void BoardsKeeper::Delivered(const std::vector<BoardRow>& rows) {
    if (!_boards.shared() || rows.empty()) return;
    std::lock_guard lock(_deliveredMutex);
    // While the store cannot be reached the list would only grow: past its bound the oldest are left
    // to the log's replay (their rows are put again, which changes nothing).
    if (_delivered.size() + rows.size() > kMaxDelivered) {
        _delivered.erase(_delivered.begin(), _delivered.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                      _delivered.size(), rows.size())));
    }
    for (const BoardRow& row : rows) _delivered.emplace_back(row.id, row.revision);
}

bool BoardsKeeper::ReplayNow() {
    if (!_boards.shared()) return true;
    std::lock_guard lock(_replayMutex);
    std::vector<std::pair<std::int64_t, std::int64_t>> delivered;
    {
        std::lock_guard deliveredLock(_deliveredMutex);
        delivered.swap(_delivered);
    }
    std::int64_t replayed = 0;
    try {
        if (!_connection) _connection = _store.Connect();
        if (!_connection) throw StoreError("cannot connect to the store: " + _store.error());
        StoreConnection& c = *_connection;
        auto forget = [&c](std::vector<std::pair<std::int64_t, std::int64_t>> changes) {
            if (changes.empty()) return;
            // By player id: instances forgetting overlapping notes take their rows in the same order.
            std::sort(changes.begin(), changes.end());
            c.Begin();
            for (const auto& [id, revision] : changes) c.ForgetBoardChange(id, revision);
            if (!c.Commit()) throw StoreError("the change log's commit failed");
        };
        forget(delivered);
        delivered.clear();
        for (;;) {
            c.Begin();
            std::vector<BoardRow> rows = c.NotedBoardRows(kReplayBatch);
            c.Commit();
            if (rows.empty()) break;
            // A row the boards hold already (or a newer one) is dropped by them: putting it again is
            // harmless.
            if (!_boards.PutAll(rows)) throw StoreError("the boards did not take the logged rows");
            std::vector<std::pair<std::int64_t, std::int64_t>> put;
            put.reserve(rows.size());
            for (const BoardRow& row : rows) put.emplace_back(row.id, row.revision);
            forget(put);
            replayed += static_cast<std::int64_t>(rows.size());
            if (static_cast<std::int64_t>(rows.size()) < kReplayBatch) break;
        }
    } catch (const std::exception& e) {
        _connection.reset();
        if (!delivered.empty()) {
            // Kept for the next check: those rows are on the boards, only their log entries stay.
            std::lock_guard deliveredLock(_deliveredMutex);
            _delivered.insert(_delivered.end(), delivered.begin(), delivered.end());
        }
        if (!_replayFailing && _log)
            _log(std::string("boards: the store's change log could not be replayed: ") + e.what());
        _replayFailing = true;
        return false;
    }
    _replayFailing = false;
    // Changes still logged here were put by nobody yet (their instance ended after its commit), or are
    // on their way from a writer right now; noted at most once a minute.
    _replayedSince += replayed;
    const auto now = std::chrono::steady_clock::now();
    if (_replayedSince > 0 && (now - _replayLoggedAt >= std::chrono::minutes(1) ||
                               _replayLoggedAt == std::chrono::steady_clock::time_point{})) {
        if (_log) {
            _log("boards: " + std::to_string(_replayedSince) +
                 " players' rows put again from the store's change log");
        }
        _replayLoggedAt = now;
        _replayedSince = 0;
    }
    return true;
}

void BoardsKeeper::Start() {
    std::lock_guard lock(_mutex);
    _stopping = false;
    if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
}

void BoardsKeeper::Stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _signal.notify_all();
    if (_thread.joinable()) _thread.join();
}

void BoardsKeeper::Loop() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        _signal.wait_for(lock, std::chrono::milliseconds(_checkMs), [this] { return _stopping; });
        if (_stopping) break;
        lock.unlock();
        if (CheckNow()) ReplayNow();
        lock.lock();
    }
}

}  // namespace server
