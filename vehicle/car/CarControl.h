#pragma once
// The drivable car's control: compares each input with the current state,
// drives the vehicle (key, gearbox, steering, pedals), applies the stall rules
// of a manual car, updates CarStateModel, lets the car model show the change
// and raises one CarStateChangeType event per change. Main thread.
//
// Timers it starts (the stall watch, the start blip, the delayed engine
// start) are cancelled by Dispose and by its destruction, so none of them
// reaches a car that is gone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleToolkit.h"
#include "foundation/TimerUtil.h"
#include "vehicle/car/CarConfigModel.h"
#include "vehicle/car/CarInputModel.h"
#include "vehicle/car/CarModel.h"
#include "vehicle/car/CarStateModel.h"
#include "vehicle/car/WeatherType.h"

namespace qorvi::Car {

class CarControl {
public:
    static inline const std::string StallRpmFlag = "STALL_RPM_FLAG";

    // Binds the car object's vehicle toolkit, vehicle controller, rigid body
    // and driver's head (a descendant named "DriverHead", if any), tunes the
    // vehicle from the engine record and applies the transmission.
    CarControl(const CarConfigModel& carConfigModel, engine::SceneObject* gameObject);
    ~CarControl();
    CarControl(const CarControl&) = delete;
    CarControl& operator=(const CarControl&) = delete;

    void UpdateCarState(const CarInputModel& carInputModel, bool isShowLog);
    void SetCarTransmissionType(bool isAutomatic);
    void SetCarMirrorsAngle(CarMirrorsType carMirrorsType, const engine::Vector2& angle);
    void SetAudioVolume(float volume);
    float GetAudioVolume() const;
    void SetTopViewSize(float size);
    void SetSleep(bool isSleep, bool isSleepRigidbody);
    void SetCarPosAndEuler(const engine::Vector3& position, const engine::Vector3& eulerRotation, PlacementSpace space);
    void SetWeatherAndDensity(WeatherType weatherType, float density);
    void SetCarSeatValue(float seatValue);
    engine::SceneObject* GetCarStructType(CarStructType carStructType) const;
    // An empty action is skipped.
    void SetOnCarColliderCallback(CarStructType carStructType, qorvi::Util::ColliderType colliderType,
                                  std::function<void(engine::SceneObject*)> action);
    static float GetSteeringAngle(float steering) { return steering * 540.0f; }
    void ShowLog(const std::string& objParams) const;
    // Cancels the control's timers and pending start.
    void Dispose();

    CarStateModel& State() { return _carStateModel; }
    const CarInputModel& LastInput() const { return _carInputModel; }
    CarModel* Model() const { return _carModel.get(); }
    float callBackPrecision = 1;

private:
    bool Changed(float state, float input) const;
    void EngineState();
    void GetStartState(bool isStart, const std::string& describe);
    void StartType(qorvi::Car::StartType startType);
    void EngineStart();
    void SafetyBelt(bool isSafetyBelt);
    void ShiftGears(GearsType gearsType);
    void Steering(float steering);
    void Throttle(float throttle);
    void Clutch(float clutch);
    void FootBrake(float footBrake);
    void HandBrake(float handBreak);
    void OperationLight(const std::optional<std::vector<bool>>& arr);
    void LookDirection(LookDirectionType type);
    void WindshieldWiper(WindshieldWiperType type);
    void CarDoorLock(bool isLock);
    void CarHorn(bool isOpen);
    void CarSeat(float seat);
    void KeyChange(const std::optional<std::vector<bool>>& arr);
    void StopEngine(const std::string& reason);
    // The blip timers and the pending start; the pending start alone.
    void CancelStartTimers();
    void CancelPendingStart();
    bool KeyOn() const;

    CarStateModel _carStateModel;
    bool _isShowLog = false;
    bool _isSleep = false;
    bool _isSleepRigidbody = false;
    engine::Handle<engine::SceneObject> _gameObject;
    engine::Handle<engine::VehicleToolkit> _vehicleToolkit;
    engine::Handle<engine::VehicleController> _vehicleController;
    std::unique_ptr<CarModel> _carModel;
    engine::Handle<engine::Rigidbody> _carRigidbody;
    CarConfigModel _carConfigModel;
    CarInputModel _carInputModel;
    WeatherType _curWeatherType = WeatherType::None;
    engine::Vector2 _clutchSection{0.4f, 0.7f};
    engine::Handle<engine::Transform> _driverHead;
    engine::Vector3 _originDriverHeadPos;
    std::vector<qorvi::Util::TimerUtil::Ptr> _blipTimers;
    bool _startPending = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace qorvi::Car
