/*
 * Holds two process-wide settings; until the launcher sets them, the data folder is the current
 * directory and counts as writable.
 */
#include "framework/Framework.h"

namespace OrvoFramework {

namespace {
std::string g_dataDir = ".";
bool g_dataDirWritable = true;
}  // namespace

void SetDataDir(std::string dir) {
    g_dataDir = std::move(dir);
}
const std::string& DataDir() {
    return g_dataDir;
}

void SetDataDirWritable(bool writable) {
    g_dataDirWritable = writable;
}
bool DataDirWritable() {
    return g_dataDirWritable;
}

}  // namespace OrvoFramework
