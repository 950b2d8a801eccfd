/*
 * Holds the screen settings as separate process-wide atomics, so threads can read and set them
 * without a lock. Setters store the value as given and notify nobody; readers see it on their next
 * call.
 */
#include "engine/app/Screen.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<int> gSleep{SleepTimeout::SystemSetting};
std::atomic<int> gWidth{1920};
std::atomic<int> gHeight{1080};
std::atomic<float> gDpi{96.0f};
std::atomic<ScreenOrientation> gOrientation{ScreenOrientation::LandscapeLeft};

}  // namespace

int Screen::sleepTimeout() { return gSleep.load(); }
void Screen::SetSleepTimeout(int timeout) { gSleep = timeout; }
int Screen::width() { return gWidth.load(); }
int Screen::height() { return gHeight.load(); }
float Screen::dpi() { return gDpi.load(); }

void Screen::SetResolution(int width, int height) {
    gWidth = width;
    gHeight = height;
}

void Screen::SetDpi(float dpi) { gDpi = dpi; }

ScreenOrientation Screen::orientation() { return gOrientation.load(); }
void Screen::SetOrientation(ScreenOrientation orientation) { gOrientation = orientation; }

// Repeats the initial values of the variables above, so a new default has to be changed in both
// places.
void Screen::Reset() {
    gSleep = SleepTimeout::SystemSetting;
    gWidth = 1920;
    gHeight = 1080;
    gDpi = 96.0f;
    gOrientation = ScreenOrientation::LandscapeLeft;
}

}  // namespace engine
