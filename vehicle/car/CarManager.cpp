/*
 * Owns the car's CarControl and passes calls on to it, holding the scene object by handle and a
 * copy of the configuration beside it. Init stores both and then builds the control,
 * UpdateCarState feeds it one input per call, and Dispose takes the control down before the scene
 * object. CarModel reaches back through the singleton for the current state and the mirror images,
 * so _isInited has to be true before the model asks for the state.
 */
#include "vehicle/car/CarManager.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleVisualEffects.h"
#include "foundation/ReflectJson.h"
#include "vehicle/effects/GraphOverlay.h"

namespace qorvi::Manager {

using namespace qorvi::Car;

namespace {
constexpr const char* kReleased = "请检查汽车控制器, 确认车辆是否已被释放";
}

// Gate for the callers that cannot go on without a control: it raises with the caller's message
// instead of returning null. The reference is good until the control is replaced or disposed.
CarControl& CarManager::Control(const char* message) const {
    if (!_carControl) throw std::logic_error(message);
    return *_carControl;
}

void CarManager::Init(std::string_view json, engine::SceneObject* go) {
    const CarConfigModel model = refl::FromJsonValue<CarConfigModel>(refl::Json::parse(json.begin(), json.end()));
    Init(model, go);
}

void CarManager::Init(const CarConfigModel& model, engine::SceneObject* go) {
    // The handle, not _isInited, decides whether a car is bound. While it still gives an object, a
    // second Init only logs, so Dispose must come first to switch cars.
    if (gameObject.Get()) {
        engine::Log::Warning("已经初始化过车辆信息, 请勿再次初始化");
        return;
    }
    gameObject = go;
    _carConfigModel = model;
    Creat(model);
    // Set after Creat, so on a first Init GetCurCarState still raises while the CarControl
    // constructor runs; nothing reached from that constructor may read the state through the
    // manager.
    _isInited = true;
}

void CarManager::Creat(const CarConfigModel& model) { _carControl = std::make_unique<CarControl>(model, gameObject.Get()); }

void CarManager::Dispose() {
    _carControl.reset();  // cancels its timers first
    if (engine::SceneObject* go = gameObject.Get()) engine::Object::Destroy(go);
    gameObject.Reset();
    _carConfigModel = CarConfigModel{};
    _isInited = false;
}

void CarManager::SetStateCallBackPrecision(float precision) { Control(kReleased).callBackPrecision = precision; }

void CarManager::UpdateCarState(const CarInputModel& input) {
    if (!_carControl || !_isInited) {
        engine::Log::Error("车辆未初始化");
        return;
    }
    _carControl->UpdateCarState(input, _isShowLog);
}

CarConfigModel CarManager::GetCarConfigModel() const { return _carConfigModel; }

CarStateModel& CarManager::GetCurCarState() {
    if (!_isInited) throw std::logic_error(kReleased);
    return Control(kReleased).State();
}

CarInputModel CarManager::GetCurInputModel() const { return Control(kReleased).LastInput(); }

std::any CarManager::GetCurCarStateByVariableName(std::string_view variableName) {
    CarStateModel& s = Control("请检查汽车控制器").State();
    std::string name(variableName);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be as plain char.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // The any holds the member's own type, so the reader's any_cast must name exactly that type; a
    // merely convertible one fails.
    if (name == "throttle") return s.throttle;
    if (name == "clutch") return s.clutch;
    if (name == "footbrake") return s.footBrake;
    if (name == "handbreak") return s.handBreak;
    if (name == "steering") return s.steering;
    if (name == "issafetybelt") return s.isSafetyBelt;
    if (name == "iscardoorlock") return s.isCarDoorLock;
    if (name == "iscarhornopen") return s.isCarHornOpen;
    if (name == "startstate") return s.isEngineStarted;
    if (name == "gearstype") return s.gearsType;
    if (name == "windshieldwipertype") return s.windshieldWiperType;
    if (name == "transmissiontype") return s.GetTransmissionType();
    if (name == "lookdirectiontype") return s.lookDirectionType;
    if (name == "operationlighttype") return s.OperationLightType();
    if (name == "carmirrorsangle") return s.carMirrorsAngle;
    return {};
}

void CarManager::SetCarMirrorsAngle(CarMirrorsType type, const engine::Vector2& angle) {
    if (_carControl) _carControl->SetCarMirrorsAngle(type, angle);
}

void CarManager::SetOnCarColliderCallback(CarStructType type, qorvi::Util::ColliderType kind,
                                          std::function<void(engine::SceneObject*)> action) {
    if (_carControl) _carControl->SetOnCarColliderCallback(type, kind, std::move(action));
}

std::shared_ptr<engine::RenderTexture> CarManager::GetCarMirrorsTexture(CarMirrorsType type, int width, int height) {
    engine::SceneObject* go = gameObject.Get();
    auto texture = std::make_shared<engine::RenderTexture>(width, height, 16, engine::RenderTextureFormat::ARGB32);
    auto camera = [go](const char* path) -> engine::Camera* {
        // A missing path, or an object without a camera, gives null here, and the code below skips
        // it or answers with null.
        engine::Transform* t = go ? go->GetTransform()->Find(path) : nullptr;
        return t ? t->Owner()->GetComponent<engine::Camera>() : nullptr;
    };
    engine::Camera* left = camera("Cameras/CameraLeft");
    engine::Camera* right = camera("Cameras/CameraRight");
    engine::Camera* middle = camera("Cameras/CameraMiddle");
    if (type == CarMirrorsType::None) {
        for (engine::Camera* c : {left, right, middle})
            if (c) c->SetEnabled(false);
        return nullptr;
    }
    // Values other than Left and Right select the middle camera; the two cameras not chosen keep
    // their enabled state.
    engine::Camera* cam = type == CarMirrorsType::Left ? left : type == CarMirrorsType::Right ? right : middle;
    if (!cam) return nullptr;
    cam->SetEnabled(true);
    // A target already set on the camera stays, so callers asking for the same mirror share one
    // texture.
    if (!cam->targetTexture) cam->targetTexture = texture;
    const engine::Material mirror(engine::Shader::Find("Unlit/Mirror"));
    engine::Graphics::Blit(cam->targetTexture.get(), texture.get(), &mirror);
    return cam->targetTexture;
}

void CarManager::SetAudioVolume(float volume) {
    if (_carControl) _carControl->SetAudioVolume(volume);
}

float CarManager::GetAudioVolume() const { return _carControl ? _carControl->GetAudioVolume() : 0.0f; }

void CarManager::SetCarPositionAndEulerRotation(const engine::Vector3& position, const engine::Vector3& euler,
                                                PlacementSpace space) {
    if (_carControl) _carControl->SetCarPosAndEuler(position, euler, space);
}

void CarManager::SetTopViewSize(float size) {
    if (_carControl) _carControl->SetTopViewSize(size);
}

void CarManager::SetWeatherAndDensity(WeatherType type, float density) {
    // A density of 1.7 arrives at the control as 1, and -0.2 as 0.
    if (_carControl) _carControl->SetWeatherAndDensity(type, std::clamp(density, 0.0f, 1.0f));
}

void CarManager::SetSleep(bool isSleep, bool isSleepRigidbody) {
    if (gameObject.Get() && _carControl) _carControl->SetSleep(isSleep, isSleepRigidbody);
}

void CarManager::SetIsShowLog(bool isShowLog) {
    if (isShowLog == _isShowLog) return;
    // Stored before the car check, so the flag reaches UpdateCarState even when it was set with no
    // car bound; the overlay is touched only when there is an object to carry it.
    _isShowLog = isShowLog;
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    auto* overlay = go->GetOrAddComponent<GraphOverlay>();
    overlay->vehicleBody = go->GetComponent<engine::Rigidbody>();
    overlay->RebuildWheels();
    overlay->SetEnabled(isShowLog);
}

bool CarManager::CheckCarIntegrity() const {
    engine::SceneObject* go = gameObject.Get();
    if (!go || !go->GetComponent<engine::VehicleController>() || !go->GetComponent<engine::VehicleVisualEffects>())
        return false;
    return go->GetComponentsInChildren<engine::WheelCollider>(true).size() == 4;
}

}  // namespace qorvi::Manager
