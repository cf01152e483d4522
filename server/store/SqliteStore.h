#pragma once
// The store in one SQLite file: the embedded default, for one server process. The file is opened with
// the "unix-excl" file system, so a second process on the same file fails to open it; WAL with full
// sync puts every commit on disk before its answer leaves, and a checkpoint thread copies the log back
// into the database on a connection of its own. One writer (writers() is 1), so the row and
// settlement locks of the seam are no-ops here.
//
// Opening makes the tables when missing and brings older files up to date (added columns, the
// reopenable weekly payments, the payout statuses, the verified-score tables).

#include "server/store/Store.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace server {

class SqliteStore : public Store {
public:
    /// Opens (or creates) the database at `dbPath` (":memory:" for one that lives as long as its first
    /// connection). `rankUnverifiedScores` as in the configuration: without it, a file from before
    /// verified scores has its ranked values moved to the claims at its first open. `paymentLedger`
    /// names the payment provider's ledger; empty for the one beside the database (LedgerPathFor).
    SqliteStore(const std::string& dbPath, bool rankUnverifiedScores, std::string paymentLedger = {});
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::string& error() const override { return _error; }
    /// The first connection is the one that opened the file (so ":memory:" keeps its tables); later ones
    /// open it again.
    std::unique_ptr<StoreConnection> Connect() override;
    int writers() const override { return 1; }
    std::string PaymentLedgerPath() const override { return _paymentLedger; }
    void SetWarningSink(std::function<void(const std::string&)> sink) override;

    /// The payment ledger beside a database at `dbPath`.
    static std::string LedgerPathFor(const std::string& dbPath);

    /// The write-ahead log's pages at the last checkpoint; a connection empties it between groups when
    /// it has grown past this many.
    static constexpr int kTruncateWalPages = 2048;

private:
    bool Open();
    bool Fail(const std::string& error);
    void CheckpointLoop();
    void Warn(const std::string& text);

    friend class SqliteConnection;

    std::string _dbPath;
    bool _rankUnverifiedScores;
    std::string _paymentLedger;
    std::string _error;
    sqlite3* _first = nullptr;  // the connection that opened the file, until Connect() hands it out
    std::mutex _mutex;
    std::function<void(const std::string&)> _warningSink;
    std::condition_variable _signal;
    bool _stopping = false;
    std::thread _checkpointer;
    std::atomic<int> _walPages{0};
};

}  // namespace server
