#pragma once
// Which platform the system runs on (engine::Application's platform
// setting). IsAndroid also goes false once the detail panel's quit flag is
// up; the panel layer, which sits above the foundation, hands that flag in
// through SetQuitFlagSource.
#include <functional>

namespace qorvi::Util {

class PlatformUtil {
public:
    static bool IsAndroid();
    static bool IsRobot();
    static bool IsAndroidOrEditorSimulate() { return true; }
    static bool IsEditorAndroid();
    static bool IsEditor();
    static bool IsWindows();
    static bool IsWindowsPlayer();
    static bool IsWindowsEditor();
    static bool IsIos();
    static bool IsMacOs();
    static bool IsiPhoneX();
    static bool IsSimulator() { return _srcClutch != 0.0f; }
    static void SetSrcClutch(float srcClutch) { _srcClutch = srcClutch; }

    // Reads UpdateInfomation.isQuit; absent: never quit.
    static void SetQuitFlagSource(std::function<bool()> source);

    static inline float _srcClutch = 0.0f;
};

}  // namespace qorvi::Util
