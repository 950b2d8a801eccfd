#pragma once
// Frame time of the running loop. Written by the loop once per frame; every
// getter may be called from any thread (each value is an atomic snapshot).
#include <cstdint>

namespace engine {

class Time {
public:
    // Frames stepped so far (the first frame is 1).
    static std::int64_t FrameCount();
    // Game time: sum of scaled frame lengths; frozen while the time scale is 0.
    static double GameTime();
    static float DeltaTime();
    // Time that ignores the time scale (sum of raw frame lengths).
    static double UnscaledTime();
    static float UnscaledDeltaTime();
    // Clock time since the loop started (ManualClock in tests).
    static double RealtimeSinceStartup();

    static float TimeScale();
    static void SetTimeScale(float scale);  // main thread; negative becomes 0

    // Fixed step length (0.02 s by default) and the game time of the last fixed step.
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static double FixedTime();

    // Frame rate that Loop::Run aims at (30 by default; <= 0 means 30).
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // True while a fixed step runs (DeltaTime() then gives the fixed step).
    static bool InFixedStep();
};

}  // namespace engine
