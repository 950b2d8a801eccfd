#pragma once
// Per-frame work of the UI toolkit on the current loop, installed once per
// loop by the first canvas, layout component or GUI drawer: canvases
// refresh at the start of the frame, dirty layouts rebuild after the late
// updates, GUI drawers run on the render pass.
namespace engine::ui {

void EnsureFrameHooks();

}  // namespace engine::ui
