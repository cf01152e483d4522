#pragma once
// Told after every write that landed in a save store's file. On the desktop the file system keeps it and
// nothing more is done (store/StorageSync.cpp); in the browser the files live in memory and the page
// copies them to IndexedDB soon after (web/StorageSyncWeb.cpp).

namespace engine {

void StorageWritten();

}  // namespace engine
