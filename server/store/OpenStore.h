#pragma once
// The store a server runs on, chosen by its address (the --store flag): "sqlite" for the --db file (the
// default), "postgresql://USER@HOST:PORT/DB" for a database shared by several server instances.

#include "server/store/Store.h"

#include <memory>
#include <string>

namespace server {

struct StoreOptions {
    /// The SQLite file ("sqlite" only).
    std::string dbPath;
    /// As in the configuration: without it, an old SQLite file has its unverified bests moved to the
    /// claims at its first open.
    bool rankUnverifiedScores = false;
    /// Where the simulated payment provider keeps its ledger; empty for the store's default (beside
    /// the SQLite file). Every instance of a cluster names the same one.
    std::string paymentLedger;
    /// Names this server instance among those sharing a store (host:port), the same across its
    /// restarts: a restarted instance resumes the payouts it left paying at once, where another one
    /// waits until their lease has run out. Empty: a name of its own for every start.
    std::string instance;
};

/// Whether `address` names a kind of store this server knows ("sqlite", "postgresql://…"); `error` says
/// why not.
bool IsStoreAddress(const std::string& address, std::string& error);
/// The store `address` names; nullptr with `error` for an address this server cannot open. A store that could
/// not be opened is returned with its error() set.
std::unique_ptr<Store> OpenStore(const std::string& address, const StoreOptions& options, std::string& error);

}  // namespace server
