#pragma once
// Runs layout over a subtree: sizes are gathered children first, then the
// controllers (size fitters before layout groups on the same object) set
// rectangles parents first; the horizontal pass runs over the whole
// subtree before the vertical one. Every root canvas is rebuilt after the
// late updates of each frame; ForceRebuildLayoutImmediate does it at once.
namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // Layout is rebuilt at the end of every frame; this only makes sure the
    // per-frame rebuild runs on the current loop.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds under every enabled root canvas.
    static void RebuildAll();
};

}  // namespace engine
