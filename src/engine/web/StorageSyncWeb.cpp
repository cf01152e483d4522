// The save store's files are in the page's memory file system, mounted on IndexedDB: after a write the
// page copies what changed (index.html's persist, which folds writes that come while a copy runs into
// one more copy).
#include <emscripten.h>

#include "engine/store/StorageSync.h"

namespace engine {

void StorageWritten() {
    EM_ASM({
        if (Module.honeycombPersist) Module.honeycombPersist();
    });
}

}  // namespace engine
