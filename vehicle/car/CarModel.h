#pragma once
// The visible and audible side of the drivable car: speed needle, steering
// wheel, light stalk, the six car sounds, volume, placement, the top-view
// camera and the car's parts by CarStructType. CarControl makes one per car
// and calls it on every state change; the model reads the state back through
// CarManager. Every operation does nothing once the car object is gone.
//
// The wiper arms sweep by tweens of their local rotation between the rest
// angles and 125 degrees; the windshield effect's blades follow them.
//
// Parts are found below the car object: "OperationUnit/<name>" for the
// operation parts (steering wheel "Steering", needle "Dial", light stalk
// "LightHandler", wiper arms: the children of "WindshieldWiper"),
// "Cameras/<name>", "Colliders/<name>" and the wheel colliders' objects.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/vehicle/VehicleController.h"
#include "foundation/ColliderListener.h"
#include "vehicle/car/CarAudioType.h"
#include "vehicle/car/CarConfigModel.h"
#include "vehicle/car/CarMirrorsType.h"
#include "vehicle/car/CarResources.h"
#include "vehicle/car/CarStateModel.h"
#include "vehicle/car/CarStructType.h"
#include "vehicle/car/CarWeather.h"
#include "vehicle/car/LightsType.h"
#include "vehicle/car/StartType.h"
#include "vehicle/car/TurnLightType.h"
#include "vehicle/car/WeatherType.h"
#include "vehicle/car/WindshieldWiperType.h"

namespace qorvi::Car {

enum class PlacementSpace { World = 0, Self = 1 };

class CarModel {
public:
    CarModel(engine::SceneObject* gameObject, const CarConfigModel& carConfigModel);
    ~CarModel();
    CarModel(const CarModel&) = delete;
    CarModel& operator=(const CarModel&) = delete;

    // CarManager's current state.
    CarStateModel& curCarState() const;

    void InitAudio();
    // Each mirror part's glass ("left_mirror", "middle_mirror", "right_mirror")
    // shows its mirror camera's image; the outline mirror the right one at 512 x 512.
    void InitCarMirrors();
    // Copies of the body materials (every mesh renderer whose object name has
    // no "Wheel"), for SetCarAlpha's restore.
    void InitOriginMaterials();
    // Holds the top camera at _cameraOriginEuler every frame.
    void MonoEventHandle();
    // Alpha within 0.05 of 1 restores the recorded materials; otherwise the
    // body's slots matching a see-through material of CarResources by name take
    // a copy of it with the slot's colour at that alpha.
    void SetCarAlpha(float alpha);
    void SetSleep(bool isSleep);
    void SetStart(bool isStart);
    void SetStartType(StartType startType);
    void PlayCarAudio(CarAudioType carAudioType, float time, float pitch);
    void StopCarAudio(CarAudioType carAudioType);
    void PlayHorn(bool isPlay);
    void SetAudioPitch(float pitch);
    void WindshieldWiper(WindshieldWiperType windshieldWiper, bool isStartOff);
    void SetDial(const CarStateModel& carState);
    void SetSteeringAngle(float angle);
    void SetLightHandler(const std::vector<bool>& operationLightArr);
    void SetRainfall(float rainfall);
    void SetWeatherAndDensity(WeatherType weatherType, float density);
    engine::SceneObject* GetCarStructType(CarStructType carStructType) const;
    // Calls `action` with the touching object: a wheel part ("Wheels/<name>")
    // each frame it touches ground (enter/exit kinds when the ground object
    // changes, stay kinds while it is the same), any other part
    // ("Colliders/<name>") through its collider listener, which sets the
    // collider's trigger flag by kind. A part without a collider raises
    // std::invalid_argument.
    void SetOnCarColliderCallback(CarStructType carStructType, qorvi::Util::ColliderType colliderType,
                                  std::function<void(engine::SceneObject*)> action);
    void SetAudioVolume(float volume);
    float GetAudioVolume() const;
    void SetCarPosAndEuler(const engine::Vector3& position, const engine::Vector3& eulerRotation,
                           PlacementSpace space);
    void SetTopViewSize(float size);

    // The outside temperature, asked at most once a day: when the stored date
    // "carTemperature" is not today, GETs "<base>/s6/weather/now?location=auto_ip&key=<key>"
    // from the settings "weatherServiceUrl" (https unless it names a scheme)
    // and "weatherServiceKey" (a secret). Either empty: one log line
    // "weather service not configured" and no request. A reply without a
    // numeric "HeWeather6"[0]."now"."tmp" or a date at ..."update"."loc" is a
    // failure and changes nothing.
    void ShowTemperature();
    static inline const std::string kWeatherUrlSetting = "weatherServiceUrl";
    static inline const std::string kWeatherKeySetting = "weatherServiceKey";
    // Today as "yyyy-MM-dd"; the local date unless a test sets another source.
    static void SetTodaySource(std::function<std::string()> today);

    // Hooks without a visible effect.
    void SetCarSelfCheck(bool) {}
    void SetLightIsOn(LightsType, bool) {}
    void SetSafetyBelt(bool) {}
    void SetMileage(float) {}
    void SetOil(float) {}
    void SetMirrorLeftAngle(CarMirrorsType, const engine::Vector2&) {}
    void SetTurnLightType(TurnLightType, bool) {}
    void SetCarSeatValue(float) {}

    void SetCarMaxSpeed(float kmh) { _carMaxSpeed = kmh; }
    const CarConfigModel& ConfigModel() const { return _carConfigModel; }
    engine::AudioSource* Source(CarAudioType type) const;
    bool IsSleep() const { return _isSleep; }
    bool IsMute() const { return _isMute; }
    engine::SceneObject* GameObject() const { return gameObject.Get(); }
    const engine::Vector3& CameraOriginEuler() const { return _cameraOriginEuler; }

private:
    void Bind();
    void Forget();
    engine::SceneObject* Part(const std::string& path) const;
    std::shared_ptr<engine::AudioClip> Clip(CarAudioType type) const;
    // Passes of a sweep: out to t, back to o, ...; passes < 0: endless. The
    // wiper sound plays after each pass when `sound`; `done` after the last.
    void OnWeatherReply(const std::string& address, int status, bool ok, const std::string& body);
    void Sweep(engine::Transform* arm, const engine::Vector3& o, const engine::Vector3& t, float passTime, int passes,
               bool sound, std::function<void()> done, int pass = 0);

    engine::Handle<engine::SceneObject> gameObject;
    engine::Handle<CarResources> _carResources;
    CarConfigModel _carConfigModel;
    engine::Handle<engine::SceneObject> _steering, _mirrorLeft, _mirrorMiddle, _mirrorRight, _carSpeedNeedle,
        _lightHandler;
    std::vector<engine::Handle<engine::SceneObject>> _wheels;
    std::optional<std::vector<std::pair<engine::Handle<engine::SceneObject>,
                                        std::vector<std::shared_ptr<engine::Material>>>>> _originMaterials;
    std::vector<engine::Handle<engine::Transform>> _windshieldWipers;
    bool _isMute = false;
    engine::Handle<engine::Camera> _topCamera;
    engine::Handle<engine::AudioSource> _audioSourceStart, _audioSourceRuning, _audioSourceTurnLight, _audioSourceHorn,
        _audioSourceSafetyBelt, _audioWindshield;
    std::vector<std::string> _timerFlagList;
    engine::Handle<engine::VehicleController> _vehicleController;
    std::unique_ptr<CarWeather> _carWeather;
    engine::Vector3 _cameraOriginEuler{90, 180, -90};
    engine::Vector3 _lightHandlerOriginPosition, _lightHandlerOriginEuler;
    std::vector<engine::Vector3> _windshieldWipersOriginAngle;
    float _curVolume = 1;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // lets late callbacks see the model is gone
    float _carMaxSpeed = 220;
    bool _isSleep = false;
};

}  // namespace qorvi::Car
