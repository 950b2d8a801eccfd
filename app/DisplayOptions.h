#pragma once
// What the display options and settings choose: the screen's size (the
// window's, or the headless frames'), full-screen and its monitor, the
// multisampling both draw with, the pointer's idle time.
#include "app/CommandLine.h"
#include "engine/window/GlfwWindow.h"

namespace engine {
class Settings;
}

namespace groundscreen {

// Settings keys.
inline constexpr const char* kCursorHideSecondsKey = "cursorHideSeconds";  // default 3; 0: never hides
inline constexpr const char* kMultisamplingKey = "multisampling";          // default 0: none

// Sets Screen's size from --size (before anything lays out for it); without
// it the screen keeps its default, 1920 x 1080.
void ApplyScreenSize(const CommandLine& line);
// Samples per pixel of the window and the headless screen (0 or 2..16).
int MultisamplingFrom(const engine::Settings& settings);
// A full-screen run without --size takes the monitor's own mode.
engine::window::WindowOptions WindowOptionsFrom(const CommandLine& line, const engine::Settings& settings);

}  // namespace groundscreen
