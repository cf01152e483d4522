#include "engine/Tween.h"

namespace engine {
void TweenManager::Tick(float, float) {}
bool TweenManager::HasActive() const { return false; }
}  // namespace engine
