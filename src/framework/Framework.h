#pragma once
// Start-up of the framework services that need the launcher's choices (the data folder).

#include <string>

namespace OrvoFramework {

/// Where the framework keeps what it writes (the save store's database, the device id). Set once by the
/// launcher before the first scene; tests set their own temporary folder.
void SetDataDir(std::string dir);
const std::string& DataDir();
/// False when the launcher found that nothing can be written in the data folder: the game still runs, and
/// the start screen tells the player that progress is not kept.
void SetDataDirWritable(bool writable);
bool DataDirWritable();

}  // namespace OrvoFramework
