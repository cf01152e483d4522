/*
 * Keeps a registry of colliders in creation order and scans it for the frontmost one under a
 * point.
 */
#include "engine/Collider2D.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

Collider2D::Collider2D() {
    s_colliders.push_back(this);
}
Collider2D::~Collider2D() {
    std::erase(s_colliders, this);
}

Collider2D* Collider2D::OverlapPointTopmost(Vec2 worldPoint) {
    Collider2D* best = nullptr;
    float bestZ = 0;
    for (Collider2D* c : s_colliders) {
        if (!c->isActiveAndEnabled() || !c->OverlapPoint(worldPoint)) continue;
        float z = c->transform().position().z;
        // For hits at z 0, -1 and -1 in creation order, the third wins.
        if (!best || z <= bestZ) {  // `<=`: a later collider at the same depth lies on top
            best = c;
            bestZ = z;
        }
    }
    return best;
}

}  // namespace engine
