// Every test of this binary starts with no game server and no time host, as a bare run of the game
// does: a test that needs a server starts its own on a free port and names it, so no test reaches
// whatever happens to listen on the default port of the configuration.
#include <gtest/gtest.h>

#include "framework/TimeManager.h"
#include "puzzle/server/RqServerHelper.h"

namespace {

class OfflineByDefault : public testing::Environment {
public:
    void SetUp() override {
        RqServerHelper::SetNoServer();
        OrvoFramework::TimeManager::SetTimeHost("");
    }
};

[[maybe_unused]] testing::Environment* const kOffline =
    testing::AddGlobalTestEnvironment(new OfflineByDefault);

}  // namespace
