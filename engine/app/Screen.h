#pragma once
// Screen settings the loop and the UI read. The size is the drawn screen's
// (a window sets it from its framebuffer, the app from --size); a window
// keeps the display awake while the sleep timeout is NeverSleep.
namespace engine {

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// Values as the engines number them.
enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5 };

class Screen {
public:
    // Stored only: the host turns the display.
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
    // SleepTimeout::NeverSleep keeps the display on.
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);

    static int width();
    static int height();
    static float dpi();
    static void SetResolution(int width, int height);
    static void SetDpi(float dpi);

    static void Reset();  // 1920 x 1080, 96 dpi, system sleep setting, landscape left
};

}  // namespace engine
