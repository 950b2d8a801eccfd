/*
 * Asks the X server, over GLFW's own connection, to hold back its screensaver, after checking that
 * the extension is there and new enough.
 */
#include "engine/window/X11ScreenSaver.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/extensions/scrnsaver.h>

namespace engine::window {

std::unique_ptr<X11ScreenSaver> X11ScreenSaver::ForGlfw() {
    Display* display = glfwGetX11Display();
    if (!display) return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) return nullptr;
    // Suspend needs version 1.1.
    if (!XScreenSaverQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 1)) return nullptr;
    return std::unique_ptr<X11ScreenSaver>(new X11ScreenSaver(display));
}

bool X11ScreenSaver::Suspend(bool suspend) {
    auto* display = static_cast<Display*>(display_);
    XScreenSaverSuspend(display, suspend ? True : False);
    if (suspend) XResetScreenSaver(display);  // a blanked screen wakes now, not on the next input
    // Xlib buffers requests, so without the flush this one could wait until later traffic.
    XFlush(display);
    // The suspend request has no reply, so a refusal by the server would not show here.
    return true;
}

}  // namespace engine::window
