#include "framework/Framework.h"

namespace OrvoFramework {

namespace {
std::string g_dataDir = ".";
}

void SetDataDir(std::string dir) { g_dataDir = std::move(dir); }
const std::string& DataDir() { return g_dataDir; }

}  // namespace OrvoFramework
