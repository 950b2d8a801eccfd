#pragma once
// Alpha, interactivity and hit-test blocking for a whole subtree. Groups
// multiply down the hierarchy until one has ignoreParentGroups set.
#include "engine/core/Component.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    // Off: nothing in the subtree is hit by pointers.
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Effective values for `object` from the enabled groups on it and above it.
    static float GroupAlpha(const SceneObject* object);
    static bool AllowsInteraction(const SceneObject* object);
    static bool AllowsRaycasts(const SceneObject* object);

    void Fields(FieldIo& io) override;
};

}  // namespace engine
