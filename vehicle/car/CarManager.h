#pragma once
// Facade of the drivable car: Init binds a scene car and its configuration,
// UpdateCarState feeds one input per frame, GetCurCarState reads the state.
// Calls before Init or after Dispose: UpdateCarState logs "车辆未初始化", the
// readers raise std::logic_error, the forwarding setters do nothing.
#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderTexture.h"
#include "foundation/Singleton.h"
#include "vehicle/car/CarConfigModel.h"
#include "vehicle/car/CarControl.h"
#include "vehicle/car/CarInputModel.h"
#include "vehicle/car/CarStateModel.h"

namespace qorvi::Manager {

class CarManager : public qorvi::Common::Singleton<CarManager> {
public:
    // Parses the JSON (a parse failure reaches the caller, nothing is stored).
    void Init(std::string_view carConfigJsonData, engine::SceneObject* gameObject);
    void Init(const qorvi::Car::CarConfigModel& carConfigModel, engine::SceneObject* gameObject);
    void Creat(const qorvi::Car::CarConfigModel& carConfigModel);
    // Destroys the car object and forgets the control and the configuration.
    void Dispose();

    void SetStateCallBackPrecision(float callBackPrecision);
    void UpdateCarState(const qorvi::Car::CarInputModel& carInputModel);
    qorvi::Car::CarConfigModel GetCarConfigModel() const;
    qorvi::Car::CarStateModel& GetCurCarState();
    qorvi::Car::CarInputModel GetCurInputModel() const;
    // The state's value by (case-insensitive) name; empty for any other name.
    std::any GetCurCarStateByVariableName(std::string_view variableName);

    void SetCarMirrorsAngle(qorvi::Car::CarMirrorsType carMirrorsType, const engine::Vector2& angle);
    void SetOnCarColliderCallback(qorvi::Car::CarStructType carStructType, qorvi::Util::ColliderType colliderType,
                                  std::function<void(engine::SceneObject*)> action);
    // The image of a mirror's camera ("Cameras/CameraLeft", ...Right, ...Middle),
    // copied into a new width x height texture; None switches the three off
    // and gives nothing.
    std::shared_ptr<engine::RenderTexture> GetCarMirrorsTexture(qorvi::Car::CarMirrorsType carMirrorsType, int width,
                                                                int height);
    void SetAudioVolume(float volume);
    float GetAudioVolume() const;
    void SetCarPositionAndEulerRotation(const engine::Vector3& position, const engine::Vector3& eulerRotation,
                                        qorvi::Car::PlacementSpace space);
    void SetTopViewSize(float size);
    void SetWeatherAndDensity(qorvi::Car::WeatherType weatherType, float density);
    void SetSleep(bool isSleep, bool isSleepRigidbody);
    void SetIsShowLog(bool isShowLog);
    // The car object carries a vehicle controller, visual effects and exactly four wheel colliders.
    bool CheckCarIntegrity() const;
    void SetCarConfigByModel(const qorvi::Car::CarConfigModel&) {}
    qorvi::Car::CarControl* GetCurCarControl() const { return _carControl.get(); }

    bool IsInited() const { return _isInited; }
    bool IsShowLog() const { return _isShowLog; }
    engine::SceneObject* GameObject() const { return gameObject.Get(); }

private:
    friend class qorvi::Common::Singleton<CarManager>;
    CarManager() = default;
    qorvi::Car::CarControl& Control(const char* message) const;

    engine::Handle<engine::SceneObject> gameObject;
    bool _isShowLog = true;
    std::unique_ptr<qorvi::Car::CarControl> _carControl;
    qorvi::Car::CarConfigModel _carConfigModel;
    bool _isInited = false;
};

}  // namespace qorvi::Manager
