/*
 * Combines the settings of the enabled groups on an object and its ancestors: alphas multiply,
 * while interaction and raycasts need the consent of each group visited. With no group in effect
 * the answers are 1 and true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
template <class F>
void ForEachGroup(const SceneObject* object, F&& f) {
    for (const SceneObject* o = object; o; o = o->Parent()) {
        bool stop = false;
        for (auto* g : o->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            f(*g);
            if (g->ignoreParentGroups) stop = true;
        }
        // Checked after all groups on the object have been visited, so their order does not
        // matter. A disabled group is skipped before its flag is read and cannot end the walk.
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::GroupAlpha(const SceneObject* object) {
    float a = 1.0f;
    ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject* object) {
    bool ok = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject* object) {
    bool ok = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

void CanvasGroup::Fields(FieldIo& io) {
    io("alpha", alpha);
    io("interactable", interactable);
    io("blocksRaycasts", blocksRaycasts);
    io("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace engine
