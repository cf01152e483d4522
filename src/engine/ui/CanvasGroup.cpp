/*
 * Answers whether controls may react by climbing from the object to the root; the first active
 * group found non-interactable ends the climb with false.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/GameObject.h"

namespace engine {

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto& c : t->gameObject().components()) {
            auto* group = dynamic_cast<const CanvasGroup*>(c.get());
            if (!group || !group->isActiveAndEnabled()) continue;
            if (!group->interactable) return false;
            // Acted on only after this object's remaining components are checked, so another group
            // beside it can still refuse.
            stop = stop || group->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

}  // namespace engine
