#include "server/boards/BoardsKeeper.h"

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
        CheckNow();
        lock.lock();
    }
}

}  // namespace server
