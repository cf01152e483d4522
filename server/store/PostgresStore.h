#pragma once
// The store of any number of server instances sharing one PostgreSQL database (libpq). Every query is a
// prepared statement with text parameters; each connection prepares a statement on its first use, and
// again after it has reconnected. The tables are created when missing.
//
// Concurrency: transactions run at READ COMMITTED, and what must not interleave across instances is
// serialised by locks held until the transaction ends: the player's row (`LoadPlayer` with kForUpdate),
// an advisory lock per tier and day, an advisory lock for the weekly settlement, the reward's row for a
// claim. Each statement after a lock reads what the previous holder committed. Payout orders are
// claimed with `FOR UPDATE SKIP LOCKED` and a lease: an order left paying by an instance that stopped
// or crashed is taken again once its lease has run out.
//
// Durability: every session runs with synchronous_commit on, so a commit is on disk before it returns.
//
// Addresses: postgresql://USER@HOST:PORT/DB[?param=value...] as libpq reads them. An address that
// carries a password is refused: libpq reads the password from PGPASSFILE (or ~/.pgpass), and no
// password appears in a message of this store.

#include "server/store/Store.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class PostgresStore : public Store {
public:
    struct Options {
        std::string url;                ///< postgresql://USER@HOST:PORT/DB, without a password
        std::string paymentLedgerPath;  ///< the simulated payment provider's shared ledger
        int writers = 4;                ///< connections that write at once
        /// How long a payout order stays with the worker that claimed it before another may take it.
        std::int64_t payoutLeaseMs = 60'000;
        /// Names this instance's payout claims, stable across its restarts (for example host:port), so
        /// that a restarted instance resumes its own orders at once; empty: a random name, and the
        /// orders of an earlier run wait out their lease.
        std::string claimer;
    };

    /// Connects once and creates the tables that are missing; error() tells what failed.
    explicit PostgresStore(Options options);

    const std::string& error() const override { return _error; }
    std::unique_ptr<StoreConnection> Connect() override;
    int writers() const override { return _options.writers; }
    std::string PaymentLedgerPath() const override { return _options.paymentLedgerPath; }

    /// Whether `address` names a PostgreSQL database (postgresql:// or postgres://).
    static bool IsAddress(std::string_view address);

private:
    Options _options;
    std::string _error;
    /// Names this store's payout claims: an order claimed under it is this instance's own.
    std::string _claimer;
    bool _opened = false;  ///< the tables are there; connections may be made
    std::mutex _mutex;
};

}  // namespace server
