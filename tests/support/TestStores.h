#pragma once
// The stores the server suites run over, and one test's own store of them. A suite over stores is
// value-parameterised by a store name from StoreNames() (INSTANTIATE_TEST_SUITE_P(Stores, Suite,
// testing::ValuesIn(testsupport::StoreNames()), testsupport::StoreTestName)); each test makes one
// TestStore in its set-up, which gives the test a store of its own that starts empty, and opens
// services and servers over it as often as the test restarts them.
//
// "sqlite" is always there; "postgresql" runs in the private PostgreSQL the test set-up starts (its
// address in the folder HONEYCOMB_TEST_SERVICES names), each test in an empty schema of its own.

#include "server/GameServer.h"
#include "server/GameService.h"
#include "server/boards/OpenBoards.h"
#include "server/store/OpenStore.h"
#include "support/PostgresTestSchema.h"
#include "support/WechatProof.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// The stores every suite over stores runs with.
inline std::vector<std::string> StoreNames() {
    return {"sqlite", "postgresql"};
}

/// The test's name suffix for a store name ("sqlite").
inline std::string StoreTestName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

/// One test's store: empty at the start of the test, kept across the services the test opens over it.
/// `dbPath` is the test's own file: the SQLite database, and for every store the payment provider's
/// ledger beside it (`dbPath`.payments), so a test may read the ledger whatever the store.
class TestStore {
public:
    /// A store shared by several instances (PostgreSQL) gets a database of its own for the test here,
    /// and Address() names it.
    TestStore(std::string name, std::string dbPath) : _name(std::move(name)), _dbPath(std::move(dbPath)) {
        Remove();
        if (_name == "postgresql") _schema = std::make_unique<PostgresSchema>();
    }
    ~TestStore() { Remove(); }
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    const std::string& name() const { return _name; }
    const std::string& dbPath() const { return _dbPath; }
    bool sqlite() const { return _name == "sqlite"; }
    std::string ledgerPath() const { return _dbPath + ".payments"; }

    /// The store's address for OpenStore.
    std::string Address() const { return _schema ? _schema->url() : _name; }
    /// The PostgreSQL schema of the test; null for SQLite.
    PostgresSchema* schema() const { return _schema.get(); }

    /// A new connection to the store (null with a failure reported when it does not open).
    std::unique_ptr<server::Store> OpenStore(const server::ServerConfig& config) const {
        std::string error;
        auto store =
            server::OpenStore(Address(), {_dbPath, config.rankUnverifiedScores, ledgerPath(), {}}, error);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }

    /// A service over the store with boards in memory, with the suites' WeChat proof key unless
    /// `config` names one.
    std::unique_ptr<server::GameService> Service(server::ServerConfig config,
                                                 const server::Clock& clock) const {
        auto store = OpenStore(config);
        std::string error;
        auto boards = server::OpenBoards("memory", error);
        if (!store || !boards) return nullptr;
        return std::make_unique<server::GameService>(std::move(store), std::move(boards),
                                                     WithWechatKey(std::move(config)), clock);
    }

    /// A server over the store with boards in memory, with the suites' WeChat proof key unless `config`
    /// names one.
    std::unique_ptr<server::GameServer> Server(server::ServerConfig config,
                                               const server::Clock& clock) const {
        auto store = OpenStore(config);
        std::string error;
        auto boards = server::OpenBoards("memory", error);
        if (!store || !boards) return nullptr;
        return std::make_unique<server::GameServer>(std::move(store), std::move(boards), _dbPath,
                                                    WithWechatKey(std::move(config)), clock);
    }

private:
    void Remove() {
        for (const char* suffix : {"", "-wal", "-shm", ".payments", ".payments-journal", ".payments-wal"}) {
            std::filesystem::remove(_dbPath + suffix);
        }
    }

    std::string _name;
    std::string _dbPath;
    std::unique_ptr<PostgresSchema> _schema;
};

}  // namespace testsupport
