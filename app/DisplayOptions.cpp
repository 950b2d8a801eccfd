/*
 * Translates the command line and the settings into what the drawing code takes: the global screen
 * size, the samples per pixel and the window's options. An explicit size goes to both Screen and
 * the window options, so the two agree.
 */
#include "app/DisplayOptions.h"

#include <algorithm>

#include "engine/app/Screen.h"
#include "engine/app/Settings.h"

namespace groundscreen {

void ApplyScreenSize(const CommandLine& line) {
    if (line.size) engine::Screen::SetResolution(line.size->first, line.size->second);
}

int MultisamplingFrom(const engine::Settings& settings) {
    const int samples = settings.GetInt(kMultisamplingKey, 0);
    // One sample is no multisampling, so 1, 0 and negative numbers all give 0, while 32 is cut to
    // 16.
    return samples < 2 ? 0 : std::min(samples, 16);
}

engine::window::WindowOptions WindowOptionsFrom(const CommandLine& line, const engine::Settings& settings) {
    engine::window::WindowOptions options;
    options.fullscreen = line.fullscreen;
    options.monitor = line.monitor;
    if (line.size) {
        options.width = line.size->first;
        options.height = line.size->second;
    } else if (line.fullscreen) {
        options.width = options.height = 0;
    } else {
        // Screen's current size, so the window matches what is laid out.
        options.width = engine::Screen::width();
        options.height = engine::Screen::height();
    }
    options.samples = MultisamplingFrom(settings);
    options.cursorIdleSeconds = settings.GetDouble(kCursorHideSecondsKey, engine::window::CursorIdle::kDefaultIdleSeconds);
    return options;
}

}  // namespace groundscreen
