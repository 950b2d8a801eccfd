#pragma once
// Decoder of the 43-field car-state text frames that the host relays
// (RecvSRGroupDataStr and the packaged replay). Each applied frame updates
// the text record RobotSRDataModel, the drivable car's CarInputModel and
// sends RobotCarStateChangeType events for the fields that changed.
//
// Off by default: nothing is decoded until _IsOpenSrAnalysis is set (a
// setting on the component). Past the OBD field a frame is applied only while
// the OBD state is valid and a student is logged in (IsStuLogin).
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/LogType.h"
#include "foundation/PersistentSingleton.h"
#include "vehicle/car/CarInputModel.h"
#include "vehicle/decoder/RobotCarStateChangeType.h"
#include "vehicle/decoder/RobotSRDataModel.h"

class RobotAppSRDataMgr : public PersistentSingleton<RobotAppSRDataMgr> {
public:
    // One answer of GetCurCarStateByVariableName.
    using CarStateValue = std::variant<std::string, float, int32_t, bool>;

    static inline const std::string cClassName = "RobotAppSRDataMgr";

    // Decodes one frame; breakStr is the brake-system text that travels with it.
    void AnalysisSRComStr(std::optional<std::string_view> str, std::string_view breakStr);
    // One current value by name, or nothing for an unknown name or a field
    // the frame left empty or unreadable; the integer 0
    // for every name before the first frame.
    std::optional<CarStateValue> GetCurCarStateByVariableName(std::string_view variableName) const;

    // Hands a copy of the input record to the car manager; a foot-brake change
    // is logged first as a brake call.
    void UpdateCarStateVal(float val, RobotCarStateChangeType changeType);

    // Loads the sample input "TextAssetLocalBak/carInputJsonSample". The first
    // call is the singleton's creation hook and loads nothing.
    void Init() override;
    void UnInit() override {}

    void CheckOnMoveLockMainDoor(float carSpeed, const std::string& mainDoor);
    void SetCarHeading(const std::string& heading);
    void updateGpsInfo(const std::string& east, const std::string& north);
    void SetUpdateCarObdState(const std::string& top, const std::string& headingState, const std::string& gpsState);
    void RealseBrake() {}
    void Trace(const std::string& msg, LogType lType) const;

    // The decoding steps, in the order AnalysisSRComStr runs them.
    void SetOBDState(const std::string& obdStr);
    void SetCarThrottle(const std::string& accelerator);
    void SetCarSteeringWheel(const std::string& strringVal);
    void SetCarFootbrake(const std::string& footbrake);
    void SetCarClutch(const std::string& clutchVal, const std::string& clutchMin, const std::string& clutchMax);
    void SetCarGear(const std::string& gearNum);
    void SetCarSpeed(const std::string& SpeedVel);
    void SetCarRotateSpeed(const std::string& rotatepeed);
    void SetCarHandBrake(const std::string& handbrake);
    void SetCarMainDoor(const std::string& maindoor);
    void SetCarSafetyBelt(const std::string& safetybelt);
    void SetCarTurnLight(const std::string& lightleft, const std::string& lightright);
    void SetSatelliteState(const std::string& SatelliteF, const std::string& SatelliteB);
    void SetAutoBreakState(const std::string& breakStr);
    void SetCarAbnormalEngine(const std::string& keySingnal);
    void SetCarKeyState(const std::string& carKey);
    void AutoReleaseBreakSYS(const std::string& handStr, const std::string& gearNum);
    void UpdateCarPositionAndEulerRotation(const std::string& east, const std::string& north);

    // Steering-wheel text to degrees: 32768 is the centre, one step 0.1 degree;
    // 0 for a missing, short (< 5 characters) or non-integer text and for 0.
    static float ConvertSteeringWheelEuler(std::optional<std::string_view> swNum);

    bool _IsOpenCarPosUpdate() const { return _isOpenCarPosUpdate; }
    void Set_IsOpenCarPosUpdate(bool value) { _isOpenCarPosUpdate = value; }
    bool IsStuLogin() const { return _IsStuLogin; }
    void SetIsStuLogin(bool value) { _IsStuLogin = value; }
    const std::optional<RobotSRDataModel>& GetSRData() const { return _robotSrData; }
    const qorvi::Car::CarInputModel& CarInput() const { return _carInputModel; }

    // The driving-licence class of the car; "C2" is automatic (CVT). Empty reads as "C1".
    static bool IsCVTMode();
    static inline std::string _LicenseType;
    static inline bool IsCalling = false;
    static inline bool IsOpenBrakeSys = false;
    static inline int32_t DefaultCOurseMode = 0;

    // A setting placed on the component in the scene: decoding on.
    bool _IsOpenSrAnalysis = false;

    bool GetGlobalOBDState = false;
    std::optional<std::string> GetComSRStr;
    float _CarRealSpeed = 0;
    float _SpeedFrameSumVal = 0;
    int32_t _SpeedFrameCount = 0;
    float _RealSteering = 0;
    std::optional<std::string> carInputJson;
    bool IsSendrAbnormalEngine = false;
    bool _IsMainDoorNotLock = false;
    int32_t _SatelliteCounter = 0;
    int32_t _BrakeUpdateRate = 0;
    bool _IsDoAutoReleaseBreak = false;
    bool _IsSendSafetyBeltGlobal = false;
    bool _IsGpsDiffNetOk = true;
    bool _IsUpdatePosImmediate = false;

    void Fields(engine::FieldIo& io) override;

private:
    // The record, made on first use (a step called before any frame finds one too).
    RobotSRDataModel& Data() {
        if (!_robotSrData) _robotSrData.emplace();
        return *_robotSrData;
    }

    bool _isOpenCarPosUpdate = false;
    bool _IsStuLogin = false;
    bool _creationHookDone = false;
    qorvi::Car::CarInputModel _carInputModel;
    std::optional<RobotSRDataModel> _robotSrData;
};
