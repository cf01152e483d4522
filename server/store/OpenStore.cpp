/*
 * Turns a --store address into a store: IsStoreAddress judges the text, and OpenStore runs the
 * same check first, so what it builds from is either exactly `sqlite` or an address with the
 * postgresql scheme.
 */
#include "server/store/OpenStore.h"

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

#include <utility>

namespace server {

namespace {

constexpr const char* kPostgresScheme = "postgresql://";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

bool IsStoreAddress(const std::string& address, std::string& error) {
    if (address == "sqlite") return true;
    if (StartsWith(address, kPostgresScheme)) {
        // A password in the address would show in the process list and in logs; libpq reads it from
        // PGPASSFILE or ~/.pgpass instead.
        const std::string rest = address.substr(std::string(kPostgresScheme).size());
        const size_t at = rest.find('@');
        const size_t slash = rest.find('/');
        // Only what stands before the first slash can hold the user, so a later '@' does not
        // count. `USER:PW@HOST/DB` is refused; `USER@HOST:5432/DB` passes, because its colon comes
        // after the '@'.
        if (at != std::string::npos && (slash == std::string::npos || at < slash) &&
            rest.substr(0, at).find(':') != std::string::npos) {
            error = "--store: the address must not carry a password; put it in PGPASSFILE or ~/.pgpass";
            return false;
        }
        return true;
    }
    error = "--store needs sqlite or postgresql://USER@HOST:PORT/DB";
    return false;
}

std::unique_ptr<Store> OpenStore(const std::string& address, const StoreOptions& options,
                                 std::string& error) {
    if (!IsStoreAddress(address, error)) return nullptr;
    if (address == "sqlite") {
        return std::make_unique<SqliteStore>(options.dbPath, options.rankUnverifiedScores,
                                             options.paymentLedger);
    }
    PostgresStore::Options postgres;
    postgres.url = address;
    // Without a ledger path the one beside --db is used, although this store opens no database
    // file there.
    postgres.paymentLedgerPath =
        options.paymentLedger.empty() ? SqliteStore::LedgerPathFor(options.dbPath) : options.paymentLedger;
    postgres.claimer = options.instance;
    return std::make_unique<PostgresStore>(std::move(postgres));
}

}  // namespace server
