/*
 * Simulates a payment provider whose decisions live in an SQLite table keyed by order key. Pay
 * first has Decide look up or write the decision in one transaction, and then waits out the delay
 * before handing the answer back. Calls may come from several threads: the mutex covers the
 * connection and the random generator, while the wait runs outside it, so a batch of calls waits
 * in parallel. A failure of the ledger comes out as Unavailable and leaves no new decision behind,
 * so the caller can ask again.
 */
#include "server/PaymentProvider.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace server {

namespace {

const char* const kLedgerSchema = R"sql(
CREATE TABLE IF NOT EXISTS payments (
    order_key TEXT PRIMARY KEY,
    openid TEXT NOT NULL,
    cash INTEGER NOT NULL,
    paid INTEGER NOT NULL,
    decided_ms INTEGER NOT NULL
);
)sql";

std::int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SimulatedPaymentProvider::SimulatedPaymentProvider(const std::string& ledgerPath, std::int64_t delayMs,
                                                   double failureRate)
    : _delayMs(delayMs), _failureRate(failureRate), _random(std::random_device{}()) {
    // The steps run in order and stop at the first failure. Full synchronisation makes a commit
    // reach the disk before it returns, so an answer given after it is not forgotten in a crash.
    if (sqlite3_open_v2(ledgerPath.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(_db, kLedgerSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "honeycomb-server: cannot open the payment ledger %s: %s\n", ledgerPath.c_str(),
                     _db ? sqlite3_errmsg(_db) : "out of memory");
        // SQLite can hand back a connection even when opening fails, so it is closed here, after
        // its error text has been read; closing null does nothing. The null pointer left behind is
        // what ok() and Decide test.
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    // A lock held by another connection is waited for up to two seconds; after that the statement
    // fails and Decide answers Unavailable.
    sqlite3_busy_timeout(_db, 2000);
}

SimulatedPaymentProvider::~SimulatedPaymentProvider() {
    sqlite3_close(_db);
}

PaymentResult SimulatedPaymentProvider::Pay(const PaymentOrder& order) {
    if (_cancelled) return PaymentResult::Unavailable;
    // The decision is committed before the wait starts, so a cancelled wait loses only the answer:
    // the next call with this key finds the row.
    PaymentResult result = Decide(order);
    // The answer's way back; a stop cuts it short, and the order is then asked again after the restart.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(_delayMs);
    while (std::chrono::steady_clock::now() < until) {
        if (_cancelled) return PaymentResult::Unavailable;
        // Sleeping in short steps lets a cancel take effect within about 5 ms, whatever the full
        // delay is.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return result;
}

PaymentResult SimulatedPaymentProvider::Decide(const PaymentOrder& order) {
    std::lock_guard lock(_mutex);
    if (_db == nullptr) return PaymentResult::Unavailable;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;
    PaymentResult result = PaymentResult::Unavailable;
    // IMMEDIATE takes the write lock before the SELECT, so two processes sharing the ledger file
    // cannot both find the key absent and both decide it.
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return result;
    bool done = false;
    if (sqlite3_prepare_v2(_db, "SELECT paid, openid, cash FROM payments WHERE order_key = ?1", -1, &find,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(find, 1, order.key.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(find);
        if (rc == SQLITE_ROW) {
            // Asked before: the first decision stands, nothing is paid again; and only for the same
            // payment: the key of another payee or amount is refused, and nothing is written.
            const char* openId = reinterpret_cast<const char*>(sqlite3_column_text(find, 1));
            if (openId == nullptr || order.openId != openId || sqlite3_column_int64(find, 2) != order.cash) {
                result = PaymentResult::Mismatch;
            } else {
                result = sqlite3_column_int(find, 0) != 0 ? PaymentResult::Paid : PaymentResult::Refused;
            }
            done = true;
        } else if (rc == SQLITE_DONE) {
            // The draw is from 0 up to 1: with a failure rate of 0.2, a draw of 0.15 refuses the
            // order and 0.7 pays it.
            const bool paid = std::uniform_real_distribution<double>(0.0, 1.0)(_random) >= _failureRate;
            if (sqlite3_prepare_v2(_db,
                                   "INSERT INTO payments (order_key, openid, cash, paid, decided_ms) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                                   -1, &insert, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(insert, 1, order.key.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, order.openId.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 3, order.cash);
                sqlite3_bind_int(insert, 4, paid ? 1 : 0);
                sqlite3_bind_int64(insert, 5, WallMs());
                if (sqlite3_step(insert) == SQLITE_DONE) {
                    result = paid ? PaymentResult::Paid : PaymentResult::Refused;
                    done = true;
                }
            }
        }
    }
    // Both statements are finished before the transaction ends; finalizing one that was never
    // prepared is a no-op.
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    // A result counts only once COMMIT succeeds. If the insert or the commit fails, the rollback
    // drops the decision and the next request draws a new one.
    if (!done || sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return PaymentResult::Unavailable;
    }
    return result;
}

}  // namespace server
