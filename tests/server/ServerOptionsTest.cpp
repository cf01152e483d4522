// The server's command line: defaults, every flag, and the mistakes that must stop it.
#include "server/ServerOptions.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(ServerOptionsTest, FlagsOverrideTheDefaults) {
    std::string error;
    auto defaults = ServerOptions::Parse({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 8765);
    EXPECT_EQ(defaults->dbPath, "honeycomb-server.db");
    EXPECT_FALSE(defaults->configPath);
    EXPECT_EQ(defaults->store, "sqlite");
    EXPECT_EQ(defaults->boards, "memory");
    EXPECT_FALSE(defaults->rebuildBoards);
    EXPECT_FALSE(defaults->trustedProxies);

    auto options = ServerOptions::Parse(
        {"--port", "9000", "--host", "0.0.0.0", "--db", "/tmp/x.db", "--config", "c.json", "--help"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->port, 9000);
    EXPECT_EQ(options->host, "0.0.0.0");
    EXPECT_EQ(options->dbPath, "/tmp/x.db");
    EXPECT_EQ(options->configPath, "c.json");
    EXPECT_TRUE(options->help);

    auto cluster = ServerOptions::Parse(
        {"--store", "postgresql://honeycomb@127.0.0.1:5432/honeycomb", "--boards", "redis://127.0.0.1:6379/2",
         "--payment-ledger", "/tmp/ledger", "--rebuild-boards", "--trusted-proxies", "127.0.0.1,10.0.0.0/8"},
        error);
    ASSERT_TRUE(cluster) << error;
    EXPECT_EQ(cluster->store, "postgresql://honeycomb@127.0.0.1:5432/honeycomb");
    EXPECT_EQ(cluster->boards, "redis://127.0.0.1:6379/2");
    EXPECT_EQ(cluster->paymentLedger, "/tmp/ledger");
    EXPECT_TRUE(cluster->rebuildBoards);
    EXPECT_EQ(cluster->trustedProxies, (std::vector<std::string>{"127.0.0.1", "10.0.0.0/8"}));
}

TEST(ServerOptionsTest, MistakesAreRefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--port"},
        {"--port", "0"},
        {"--port", "65536"},
        {"--port", "80x"},
        {"--port", "-1"},
        {"--db"},
        {"--host", ""},
        {"9000"},
        {"--store"},
        {"--store", "mysql://x"},
        {"--store", "SQLITE"},
        {"--boards", "memcached://x"},
        {"--boards"},
        {"--payment-ledger"},
        // A PostgreSQL store has no SQLite file for the ledger to lie beside.
        {"--store", "postgresql://honeycomb@127.0.0.1:5432/honeycomb"},
        {"--trusted-proxies"},
        {"--trusted-proxies", "balancer"},
        {"--trusted-proxies", "127.0.0.1,"},
        {"--trusted-proxies", "127.0.0.1/33"},
        // A password in the address would show in the process list and the logs.
        {"--store", "postgresql://honeycomb:secret@127.0.0.1:5432/honeycomb"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ServerOptions::Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace server
