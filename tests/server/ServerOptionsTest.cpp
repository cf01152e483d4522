// The server's command line: defaults, every flag, and the mistakes that must stop it.
#include "server/ServerOptions.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(ServerOptionsTest, FlagsOverrideTheDefaults) {
    std::string error;
    // An empty argument list is valid and yields the defaults alone.
    auto defaults = ServerOptions::Parse({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 8765);
    EXPECT_EQ(defaults->dbPath, "honeycomb-server.db");
    // Without --config the path stays unset, which differs from an empty path.
    EXPECT_FALSE(defaults->configPath);

    // The flags come in no special order, and --help stands alone without a value.
    auto options = ServerOptions::Parse(
        {"--port", "9000", "--host", "0.0.0.0", "--db", "/tmp/x.db", "--config", "c.json", "--help"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->port, 9000);
    EXPECT_EQ(options->host, "0.0.0.0");
    EXPECT_EQ(options->dbPath, "/tmp/x.db");
    EXPECT_EQ(options->configPath, "c.json");
    EXPECT_TRUE(options->help);
}

TEST(ServerOptionsTest, MistakesAreRefusedWithAReason) {
    // Port 65536 is one past the highest TCP port, and 80x must not be read as 80. The rest are an
    // unknown flag, flags whose value is missing or empty, and a value without a flag.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},       {"--port"},       {"--port", "0"}, {"--port", "65536"},
        {"--port", "80x"}, {"--port", "-1"}, {"--db"},        {"--host", ""},
        {"9000"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ServerOptions::Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace
}  // namespace server
