#pragma once
// Runs layout over a subtree: sizes are gathered children first, then the
// controllers (size fitters before layout groups on the same object) set
// rectangles parents first; the horizontal pass runs over the whole
// subtree before the vertical one. After the late updates of each frame,
// every root canvas holding an active layout controller is rebuilt (the
// loop keeps the controllers, nothing searches the scene);
// ForceRebuildLayoutImmediate does it at once.
namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // Layout is rebuilt at the end of every frame; this only makes sure the
    // per-frame rebuild runs on the current loop.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds under every enabled root canvas that holds an active layout controller.
    static void RebuildAll();
};

}  // namespace engine
