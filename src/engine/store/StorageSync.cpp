#include "engine/store/StorageSync.h"

namespace engine {

void StorageWritten() {}

}  // namespace engine
