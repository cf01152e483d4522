#pragma once
// The process-wide save store: one engine::SaveStore on the framework's data folder, opened on first use.

#include "engine/store/SaveStore.h"

#include <string>

namespace OrvoFramework {

class SaveStoreService {
public:
    /// The store in DataDir(). Opened at the first call, and opened again when DataDir() has changed
    /// since (tests point it at their own folder). Main thread only; never fails (see SaveStore).
    static engine::SaveStore& Store();
    /// Closes the store; the next Store() opens it again. Keep no reference to the old one.
    static void Reset();
    /// The folder of the open store; empty when none is open.
    static const std::string& openDir();
};

}  // namespace OrvoFramework
