#pragma once
// The system's shared constants: steering calibration, timing values, tags,
// colours, content-package and scene names, and the brake command keys.
// Plain statics (not compile-time constants), as readers may take their
// address; only sLogFileBasePath changes after start-up.
#include <optional>
#include <string>

class ConsDef {
public:
    ConsDef() = default;

    static inline int steeringWheelBaseAngleNum = 32768;
    static inline float steeringWheelFullAngle = 540.0f;
    // Absent until the start-up command sets it to the persistent data folder.
    static inline std::optional<std::string> sLogFileBasePath;
    static inline float UpdateFrameCount = 0.5f;
    static inline float FixedCheckDeviceTime = 10.0f;
    static inline float sUpdateCheckDist = 0.25f;
    static inline float sAudioCallingCountDown = 30.0f;
    static inline std::string sRobotAirWall = "TagAirWall";
    static inline float sCarGpsInitEuler = 89.7f;
    static inline float sPoQiHeigh = 2.3f;
    static inline std::string sSOSTxtColorBGWhite = "#1D1D34";
    static inline std::string sSOSTxtColorBGDark = "#FFFFFF";
    static inline std::string sCarDefaultAbName = "car_robot_sangtana_release";
    static inline std::string sSceneDefaultName = "RobotCourseFinally";
    static inline std::string sSysBreakKey = "$MPARA1";
    static inline std::string sSysRealseBreakKey = "$RELEASETIME";
    static inline std::string sBrakeSysStateKey = "robotAutoBrakeState";
    static inline std::string sCarEffectModelName = "toumingche";
};
