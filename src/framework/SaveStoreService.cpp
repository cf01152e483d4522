/*
 * Holds one lazily opened store together with the folder it was opened on.
 */
#include "framework/SaveStoreService.h"

#include "framework/Framework.h"

#include <memory>

namespace OrvoFramework {

namespace {
std::unique_ptr<engine::SaveStore> g_store;
std::string g_openDir;
}  // namespace

engine::SaveStore& SaveStoreService::Store() {
    // The folder is compared on every call, so a reference from an earlier call dangles once a
    // changed folder reopens the store.
    if (!g_store || g_openDir != DataDir()) {
        g_store.reset();  // close the old file before another is opened
        g_openDir = DataDir();
        g_store = std::make_unique<engine::SaveStore>(g_openDir);
    }
    return *g_store;
}

void SaveStoreService::Reset() {
    g_store.reset();
    g_openDir.clear();
}

const std::string& SaveStoreService::openDir() {
    return g_openDir;
}

}  // namespace OrvoFramework
