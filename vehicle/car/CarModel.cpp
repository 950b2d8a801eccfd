/*
 * Shows the car's state on its scene object: it moves the steering wheel, speed needle, light
 * stalk and wiper arms, plays the sounds, fades the body, fills the mirrors and fetches the
 * outside temperature. The constructor looks the parts up once, and later calls go through
 * handles, so a missing part is simply not shown. The current state is read through CarManager, so
 * methods that need it work only after Init has finished. Tweens, timers and web replies finish
 * later and check life_ before they touch the model; Forget ends its timers and lets go of the
 * car.
 */
#include "vehicle/car/CarModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/app/Log.h"
#include "engine/app/Preferences.h"
#include "engine/app/Settings.h"
#include "engine/core/Transform.h"
#include "engine/http/HttpClient.h"
#include "engine/http/UrlEncode.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/vehicle/VehicleAudio.h"
#include "foundation/LifecycleEventListener.h"
#include "foundation/ReflectJson.h"
#include "foundation/TimeUtil.h"
#include "foundation/TimerUtil.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/effects/WindshieldControl.h"
#include "net/HttpDoor.h"

namespace qorvi::Car {

namespace {

constexpr const char* kWindTimerFlag = "WindTimerFlag";
constexpr const char* kTemperatureDateKey = "carTemperature";

std::function<std::string()>& TodaySource() {
    static std::function<std::string()> source;
    return source;
}

std::string Today() {
    if (TodaySource()) return TodaySource()();
    return qorvi::Util::TimeUtil::GetCurrentTime("yyyy-MM-dd");
}

// A number that is the whole text (blanks around allowed).
std::optional<float> NumberText(const std::string& text) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // "21 C" stops at the C and is refused, since *end is not the terminator. strtof also accepts
    // "nan" and "inf" and returns infinity on overflow, which isfinite turns away.
    if (text.empty() || end == text.c_str() || *end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "yyyy-MM-dd" from a date or date-time text that begins with one.
std::optional<std::string> DatePart(const std::string& text) {
    int y = 0, m = 0, d = 0;
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return std::nullopt;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    char buf[32];
    // Written back with zero padding so that the text compares equal, character for character,
    // with the "yyyy-MM-dd" text of Today in ShowTemperature.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return std::string(buf);
}

// Angle in degrees between two triples taken as vectors.
float Angle(const engine::Vector3& a, const engine::Vector3& b) {
    // For (30, 0, 0) and (30, 0, 125) the lengths are 30 and about 128.5 and the dot product is
    // 900, so the cosine is about 0.233 and the result about 76.5 degrees. A zero-length triple
    // has no direction and gives 0.
    const double denom = double(a.Magnitude()) * double(b.Magnitude());
    if (denom < 1e-15) return 0.0f;
    // Rounding can push the quotient just past 1, where acos returns NaN; the clamp keeps it in
    // range.
    const double c = std::clamp(double(engine::Vector3::Dot(a, b)) / denom, -1.0, 1.0);
    return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
}

}  // namespace

CarModel::CarModel(engine::SceneObject* go, const CarConfigModel& config) : gameObject(go), _carConfigModel(config) {
    if (!go) return;
    _carResources = go->GetComponentInChildren<CarResources>(true);
    _vehicleController = go->GetComponent<engine::VehicleController>();
    for (engine::WheelCollider* w : go->GetComponentsInChildren<engine::WheelCollider>(true))
        _wheels.emplace_back(w->Owner());
    Bind();
    InitAudio();
    if (_vehicleController.Get()) _carWeather = std::make_unique<CarWeather>(_vehicleController.Get());
    // The car object's end ends the model's work.
    qorvi::Util::LifecycleEventListener::Get(go)->onDestroy += [life = std::weak_ptr<int>(life_), this] {
        if (life.lock()) Forget();
    };
}

CarModel::~CarModel() { Forget(); }

// Runs from the destructor and from the car object's onDestroy, possibly both; a second run finds
// an empty list and empty handles. Resetting gameObject is what makes later calls, such as
// PlayCarAudio from a tween, return at once. HasTimer filters out flags whose timer has already
// ended.
void CarModel::Forget() {
    for (const std::string& flag : _timerFlagList)
        if (qorvi::Util::TimerUtil::HasTimer(flag)) qorvi::Util::TimerUtil::DelTimer(flag);
    _timerFlagList.clear();
    gameObject.Reset();
    _carWeather.reset();
}

engine::SceneObject* CarModel::Part(const std::string& path) const {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return nullptr;
    engine::Transform* t = go->GetTransform()->Find(path);
    return t ? t->Owner() : nullptr;
}

// Looks each part up by its path under the car; a missing part leaves its handle empty. The poses
// of the stalk and the wiper arms are saved as the rest positions that SetLightHandler and
// WindshieldWiper go back to, so Bind must run before either moves them. An arm and its rest
// angles are stored under the same index.
void CarModel::Bind() {
    _steering = Part("OperationUnit/Steering");
    _mirrorLeft = Part("OperationUnit/MirrorLeft");
    _mirrorMiddle = Part("OperationUnit/MirrorMiddle");
    _mirrorRight = Part("OperationUnit/MirrorRight");
    _carSpeedNeedle = Part("OperationUnit/Dial");
    _lightHandler = Part("OperationUnit/LightHandler");
    if (auto* stalk = _lightHandler.Get()) {
        _lightHandlerOriginPosition = stalk->GetTransform()->LocalPosition();
        _lightHandlerOriginEuler = stalk->GetTransform()->LocalEulerAngles();
    }
    if (auto* wipers = Part("OperationUnit/WindshieldWiper")) {
        for (engine::SceneObject* arm : wipers->Children()) {
            _windshieldWipers.emplace_back(arm->GetTransform());
            _windshieldWipersOriginAngle.push_back(arm->GetTransform()->LocalEulerAngles());
        }
    }
    if (auto* cam = Part("Cameras/CameraTop")) _topCamera = cam->GetComponent<engine::Camera>();
}

// Goes through the singleton rather than a member, so it raises std::logic_error until the first
// CarManager::Init has finished and again after Dispose.
CarStateModel& CarModel::curCarState() const { return qorvi::Manager::CarManager::Instance().GetCurCarState(); }

namespace {
std::vector<engine::MeshRenderer*> BodyRenderers(engine::SceneObject* go) {
    std::vector<engine::MeshRenderer*> out;
    for (engine::MeshRenderer* r : go->GetComponentsInChildren<engine::MeshRenderer>(true))
        if (r->Owner()->Name().find("Wheel") == std::string::npos) out.push_back(r);
    return out;
}
}  // namespace

// Saves copies of the body's materials for SetCarAlpha to restore. A renderer already saved is
// skipped, so a repeated call, even during a fade, keeps the first copies. The first call must
// come before the first fade, or the faded look would be what is saved.
void CarModel::InitOriginMaterials() {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    if (!_originMaterials) _originMaterials.emplace();
    for (engine::MeshRenderer* r : BodyRenderers(go)) {
        const bool known = std::any_of(_originMaterials->begin(), _originMaterials->end(),
                                       [&](const auto& e) { return e.first.Get() == r->Owner(); });
        if (known) continue;
        std::vector<std::shared_ptr<engine::Material>> copies;
        // Null slots are kept as null, so copy i still belongs to slot i when SetCarAlpha
        // restores.
        for (const auto& m : r->sharedMaterials()) copies.push_back(m ? std::make_shared<engine::Material>(*m) : nullptr);
        _originMaterials->emplace_back(r->Owner(), std::move(copies));
    }
}

void CarModel::InitCarMirrors() {
    auto& manager = qorvi::Manager::CarManager::Instance();
    auto show = [](engine::SceneObject* glass, std::shared_ptr<engine::RenderTexture> image) {
        if (!glass) return;
        if (auto* r = glass->GetComponent<engine::MeshRenderer>())
            if (auto m = r->material()) m->SetTexture("_MainTex", std::move(image));
    };
    auto child = [](const engine::Handle<engine::SceneObject>& part, const char* name) -> engine::SceneObject* {
        engine::SceneObject* p = part.Get();
        engine::Transform* t = p ? p->GetTransform()->Find(name) : nullptr;
        return t ? t->Owner() : nullptr;
    };
    show(child(_mirrorLeft, "left_mirror"), manager.GetCarMirrorsTexture(CarMirrorsType::Left, 1024, 512));
    show(child(_mirrorMiddle, "middle_mirror"), manager.GetCarMirrorsTexture(CarMirrorsType::Middle, 1024, 512));
    show(child(_mirrorRight, "right_mirror"), manager.GetCarMirrorsTexture(CarMirrorsType::Right, 1024, 512));
    show(Part("OperationUnit/MirrorOutline/right_mirror"), manager.GetCarMirrorsTexture(CarMirrorsType::Right, 512, 512));
}

void CarModel::MonoEventHandle() {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    auto* listener = qorvi::Util::LifecycleEventListener::Get(go);
    // Clears the handlers on the car's onUpdate, so a repeated call leaves just one; anything else
    // subscribed there before is dropped too.
    listener->onUpdate = nullptr;
    listener->onUpdate += [life = std::weak_ptr<int>(life_), this] {
        if (!life.lock()) return;
        // The camera sits under the car and would turn with it; setting its world angles again on
        // each update holds the view steady.
        if (auto* cam = _topCamera.Get()) cam->GetTransform()->SetEulerAngles(_cameraOriginEuler);
    };
}

void CarModel::SetCarAlpha(float alpha) {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    // Within 0.05 of 1 counts as opaque: 0.97 restores the saved materials, 0.9 fades. The restore
    // has nothing to work from unless InitOriginMaterials ran earlier.
    if (std::fabs(alpha - 1) > 0.05f) {
        const CarResources* res = _carResources.Get();
        if (!res || res->carAlphaMaterial.empty()) return;
        for (engine::MeshRenderer* r : BodyRenderers(go)) {
            std::vector<std::shared_ptr<engine::Material>> shared = r->sharedMaterials();
            for (std::size_t j = 0; j < shared.size(); ++j) {
                for (const auto& see : res->carAlphaMaterial) {
                    if (!shared[j] || !see) continue;
                    std::string name = shared[j]->name;
                    // An instanced material's name carries the 11-character suffix " (Instance)";
                    // with it the name would not match its see-through counterpart in
                    // carAlphaMaterial.
                    if (const auto p = name.find(" (Instance)"); p != std::string::npos) name.erase(p, 11);
                    if (name != see->name) continue;
                    const std::shared_ptr<engine::Material> before = shared[j];
                    shared[j] = std::make_shared<engine::Material>(*see);
                    if (shared[j]->HasProperty("_Color")) {
                        engine::Color c = before->GetColor("_Color");
                        c.a = alpha;
                        shared[j]->SetColor("_Color", c);
                    }
                }
            }
            r->SetSharedMaterials(shared);
        }
        return;
    }
    if (!_originMaterials) return;
    for (const auto& [owner, copies] : *_originMaterials) {
        engine::SceneObject* o = owner.Get();
        auto* r = o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
        if (!r) continue;
        std::vector<std::shared_ptr<engine::Material>> mats = r->materials();
        // The contents are assigned, not the pointers, so the saved copies stay untouched for the
        // next restore. If the slot count has changed, the shorter of the two lists sets the
        // limit.
        for (std::size_t i = 0; i < copies.size() && i < mats.size(); ++i)
            if (copies[i] && mats[i]) *mats[i] = *copies[i];
        r->SetMaterials(mats);
    }
}

void CarModel::InitAudio() {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    auto* holder = engine::SceneObject::Create("AudioComponent", go->GetTransform());
    auto add = [&] {
        auto* s = holder->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        return engine::Handle<engine::AudioSource>(s);
    };
    _audioSourceHorn = add();
    _audioSourceStart = add();
    _audioSourceRuning = add();
    _audioSourceTurnLight = add();
    _audioSourceSafetyBelt = add();
    _audioWindshield = add();
}

engine::AudioSource* CarModel::Source(CarAudioType type) const {
    switch (type) {
        case CarAudioType::Start: return _audioSourceStart.Get();
        case CarAudioType::Runing: return _audioSourceRuning.Get();
        case CarAudioType::TurnLight: return _audioSourceTurnLight.Get();
        case CarAudioType::Horn: return _audioSourceHorn.Get();
        case CarAudioType::SafetyBelt: return _audioSourceSafetyBelt.Get();
        case CarAudioType::Windshield: return _audioWindshield.Get();
    }
    return nullptr;
}

std::shared_ptr<engine::AudioClip> CarModel::Clip(CarAudioType type) const {
    const CarResources* r = _carResources.Get();
    if (!r) return nullptr;
    switch (type) {
        case CarAudioType::Start: return r->startClip;
        case CarAudioType::Runing: return r->runingClip;
        case CarAudioType::TurnLight: return r->turnLightClip;
        case CarAudioType::Horn: return r->hornClip;
        case CarAudioType::SafetyBelt: return r->safetyBeltWarnClip;
        case CarAudioType::Windshield: return r->windshield;
    }
    return nullptr;
}

// The time argument is a fraction of the clip, not seconds: 0.5 of a 4 s clip starts at 2 s. Horn
// and Windshield ignore it. Horn, Runing and SafetyBelt loop until they are stopped, the others
// play once per call. While the model sleeps nothing starts, though StopCarAudio still works.
void CarModel::PlayCarAudio(CarAudioType type, float time, float pitch) {
    if (!gameObject.Get() || _isSleep) return;
    engine::AudioSource* s = Source(type);
    if (!s) return;
    const bool loops = type == CarAudioType::Runing || type == CarAudioType::Horn || type == CarAudioType::SafetyBelt;
    const bool offset = type != CarAudioType::Horn && type != CarAudioType::Windshield;
    s->SetClip(Clip(type));
    s->loop = loops;
    s->pitch = pitch;
    s->Play();
    if (offset && s->clip()) s->SetTime(s->clip()->length() * time);
}

void CarModel::StopCarAudio(CarAudioType type) {
    if (!gameObject.Get()) return;
    if (engine::AudioSource* s = Source(type)) s->Stop();
}

void CarModel::PlayHorn(bool isPlay) {
    if (!gameObject.Get()) return;
    if (isPlay) PlayCarAudio(CarAudioType::Horn, 0, 1);
    else StopCarAudio(CarAudioType::Horn);
}

void CarModel::SetAudioPitch(float pitch) {
    if (engine::AudioSource* s = _audioSourceRuning.Get()) s->pitch = pitch;
}

// The flag is set first, so PlayCarAudio is already blocked while the rest is being stopped.
// Waking only clears the flag: neither the sounds nor the deleted timers come back until a later
// call starts them.
void CarModel::SetSleep(bool isSleep) {
    _isSleep = isSleep;
    if (!isSleep) return;
    SetStart(false);
    for (const std::string& flag : _timerFlagList)
        if (qorvi::Util::TimerUtil::HasTimer(flag)) qorvi::Util::TimerUtil::DelTimer(flag);
}

void CarModel::SetStart(bool isStart) {
    if (!gameObject.Get() || isStart) return;
    for (CarAudioType t : {CarAudioType::Horn, CarAudioType::Start, CarAudioType::Runing, CarAudioType::TurnLight,
                           CarAudioType::SafetyBelt})
        StopCarAudio(t);
}

void CarModel::SetStartType(StartType startType) {
    if (!gameObject.Get()) return;
    switch (startType) {
        case StartType::ACC:
        case StartType::On: {
            // Sound and wipers follow the state as it stands at this moment, so the caller must
            // have stored isEngineStarted and the wiper mode first.
            const CarStateModel& state = curCarState();
            WindshieldWiper(state.windshieldWiperType, false);
            if (state.isEngineStarted) {
                PlayCarAudio(CarAudioType::Runing, 0, 1);
            } else {
                StopCarAudio(CarAudioType::Start);
                StopCarAudio(CarAudioType::Runing);
            }
            break;
        }
        case StartType::Start:
            if (!curCarState().isEngineStarted) PlayCarAudio(CarAudioType::Start, 0, 1);
            break;
        case StartType::None:
            StopCarAudio(CarAudioType::Start);
            StopCarAudio(CarAudioType::Runing);
            StopCarAudio(CarAudioType::SafetyBelt);
            PlayHorn(false);
            // With isStartOff the arms stop where they are; the next call measures from there how
            // far they have turned.
            WindshieldWiper(WindshieldWiperType::None, true);
            break;
    }
}

// A new mode begins afresh: the tween of each arm is killed, the arm turns to the rest angle, and
// on arrival the function in then begins the mode's own passes. Low and High sweep until the next
// kill, MIST makes one stroke of 2 passes, WiperRaise two strokes with spray, and INT strokes
// again when its timer ends. The arms share the first arm's rest angle and target; with that arm
// gone nothing moves.
void CarModel::WindshieldWiper(WindshieldWiperType mode, bool isStartOff) {
    if (!gameObject.Get()) return;
    if (isStartOff) {
        for (const auto& h : _windshieldWipers)
            if (auto* arm = h.Get()) engine::Tweens::Kill(arm);
        return;
    }
    if (_windshieldWipers.empty() || !_windshieldWipers[0].Get()) return;
    const engine::Vector3 o = _windshieldWipersOriginAngle[0];
    const engine::Vector3 t{o.x, o.y, 125};
    const float maxAngle = Angle(o, t);
    const float curAngle = Angle(_windshieldWipers[0].Get()->LocalEulerAngles(), o);
    // Share of the full sweep the first arm has turned. A full pass takes 1 s, so r also serves as
    // the return time in seconds: 0.5 means half a second, and High halves that to 0.25 because
    // its passes take 0.5 s. INT sets its own time. A maxAngle of 0 gives 0 and avoids the
    // division.
    const float r = maxAngle > 0 ? curAngle / maxAngle : 0.0f;
    if (mode != WindshieldWiperType::WiperRaise) VehicleEffects::WindshieldControl::Instance()->SetWaterSpray(false);
    if (mode != WindshieldWiperType::INT) {
        // A mode other than INT must drop the timer INT left pending, or its next wipe would break
        // into the new mode.
        if (qorvi::Util::TimerUtil::HasTimer(kWindTimerFlag)) qorvi::Util::TimerUtil::DelTimer(kWindTimerFlag);
        auto it = std::find(_timerFlagList.begin(), _timerFlagList.end(), kWindTimerFlag);
        if (it != _timerFlagList.end()) _timerFlagList.erase(it);
    }
    const std::weak_ptr<int> life = life_;
    for (const auto& h : _windshieldWipers) {
        engine::Transform* arm = h.Get();
        if (!arm) continue;
        engine::Tweens::Kill(arm);
        PlayCarAudio(CarAudioType::Windshield, 0, mode == WindshieldWiperType::High ? 2.0f : 1.0f);
        float back = r;
        std::function<void()> then;
        const auto stopSound = [this] { StopCarAudio(CarAudioType::Windshield); };
        switch (mode) {
            case WindshieldWiperType::None: then = stopSound; break;
            case WindshieldWiperType::Low:
                then = [=, this] { stopSound(); Sweep(arm, o, t, 1.0f, -1, true, {}); };
                break;
            case WindshieldWiperType::High:
                back = r * 0.5f;
                then = [=, this] { stopSound(); Sweep(arm, o, t, 0.5f, -1, true, {}); };
                break;
            case WindshieldWiperType::WiperRaise:
                VehicleEffects::WindshieldControl::Instance()->SetWaterSpray(true);
                then = [=, this] {
                    stopSound();
                    // Four passes are two strokes out and back. The wash then hands over to the
                    // mode the state holds; that call turns the spray off, unless the state still
                    // says WiperRaise, in which case the wash repeats.
                    Sweep(arm, o, t, 1.0f, 4, true, [life, this] {
                        if (life.lock()) WindshieldWiper(curCarState().windshieldWiperType, false);
                    });
                };
                break;
            case WindshieldWiperType::MIST:
                then = [=, this] { stopSound(); Sweep(arm, o, t, 1.0f, 2, true, {}); };
                break;
            case WindshieldWiperType::INT:
                back = 1 - r;
                then = [=, this] {
                    Sweep(arm, o, t, 1.0f, 2, false, [=, this] {
                        if (!life.lock()) return;
                        _timerFlagList.push_back(kWindTimerFlag);
                        qorvi::Util::TimerUtil::AddTimer(15, kWindTimerFlag, true, true)->OnCompleted([=, this] {
                            // The lambda holds its own copy of the handle h, so when the timer
                            // ends it can still tell whether the arm behind the raw pointer
                            // exists.
                            if (!life.lock() || !h.Get()) return;
                            engine::Tweens::Kill(arm);
                            PlayCarAudio(CarAudioType::Windshield, 0, 1);
                            engine::Tweens::LocalRotate(arm, o, back, engine::RotateMode::FastBeyond)
                                .OnComplete([=, this] {
                                    if (!life.lock()) return;
                                    StopCarAudio(CarAudioType::Windshield);
                                    Sweep(arm, o, t, 1.0f, 2, true, {});
                                });
                        });
                    });
                };
                break;
        }
        // The functions in then use this without a check at their start and rely on the lock made
        // here.
        engine::Tweens::LocalRotate(arm, o, back, engine::RotateMode::FastBeyond).OnComplete([life, then] {
            if (life.lock() && then) then();
        });
    }
}

// Runs one pass and starts the next from its completion. Even passes go to t, odd ones to o: with
// passes = 2, pass 0 goes out, pass 1 comes back, and then 1 + 1 < 2 fails and done runs. A count
// must be even for the arm to end at rest; a negative count goes on until the arm's tween is
// killed.
void CarModel::Sweep(engine::Transform* arm, const engine::Vector3& o, const engine::Vector3& t, float passTime,
                     int passes, bool sound, std::function<void()> done, int pass) {
    const std::weak_ptr<int> life = life_;
    engine::Tweens::LocalRotate(arm, pass % 2 == 0 ? t : o, passTime, engine::RotateMode::FastBeyond)
        .OnUpdate([arm] { VehicleEffects::WindshieldControl::Instance()->SetWiperAngle(arm); })
        .OnComplete([=, this] {
            if (!life.lock()) return;
            if (sound) PlayCarAudio(CarAudioType::Windshield, 0, 1);
            if (passes < 0 || pass + 1 < passes) Sweep(arm, o, t, passTime, passes, sound, done, pass + 1);
            else if (done) done();
        });
}

void CarModel::SetDial(const CarStateModel& carState) {
    engine::SceneObject* needle = _carSpeedNeedle.Get();
    if (!gameObject.Get() || !needle) return;
    const float v = std::fabs(carState.curCarRawSpeed);
    float z = 0;
    if (v <= 40) {
        // Reverse speeds count by their size. Up to 40 the needle turns in proportion: 20 gives 20
        // / 40 * 83 = 41.5, so z is -41.5, and 40 gives -83.
        z = -std::min(v / 40.0f * 83.0f, 83.0f);
    } else {
        const float r = v / (_carMaxSpeed - 40.0f) * 180.0f;
        z = r < 0 ? -41.5f : -41.5f - std::min(r, 180.0f);
    }
    engine::Vector3 e = needle->GetTransform()->LocalEulerAngles();
    e.z = z;
    needle->GetTransform()->SetLocalEulerAngles(e);
}

void CarModel::SetSteeringAngle(float angle) {
    engine::SceneObject* wheel = _steering.Get();
    if (!wheel) return;
    const engine::Vector3 e = wheel->GetTransform()->EulerAngles();
    // Only the turn about z is replaced, x and y come back from the world rotation. The sign
    // flips, so an angle of 90 gives z = -90.
    wheel->GetTransform()->SetEulerAngles({e.x, e.y, -angle});
}

void CarModel::SetLightHandler(const std::vector<bool>& arr) {
    engine::SceneObject* stalk = _lightHandler.Get();
    if (!stalk) return;
    auto at = [&](std::size_t i) { return i < arr.size() && arr[i]; };
    // An entry beyond the end of a short array reads as off. Low without outline, and rearFog
    // without low, match no branch below and leave the stalk where it is.
    const bool low = at(4), outline = at(6), rearFog = at(8);
    engine::Transform* t = stalk->GetTransform();
    if (low && outline) {
        engine::Vector3 p = _lightHandlerOriginPosition;
        if (rearFog) p.z -= 0.003f;
        t->SetLocalPosition(p);
        t->SetLocalEulerAngles({25.6f, 0, -60});
    } else if (!low && outline && !rearFog) {
        t->SetLocalPosition(_lightHandlerOriginPosition);
        t->SetLocalEulerAngles({25.6f, 0, -30});
    } else if (!low && !outline && !rearFog) {
        t->SetLocalPosition(_lightHandlerOriginPosition);
        t->SetLocalEulerAngles(_lightHandlerOriginEuler);
    }
}

void CarModel::SetRainfall(float rainfall) { VehicleEffects::WindshieldControl::Instance()->SetRainfall(rainfall); }

void CarModel::SetWeatherAndDensity(WeatherType weatherType, float density) {
    if (_carWeather) _carWeather->SetWeatherAndDensity(weatherType, density);
}

// The enumerator's own name is also the object's name in the scene, and its text picks the place
// to search: "Wheel" the objects of the wheel colliders, "Camera" the Cameras group, the two
// bumpers and the body Colliders, the others OperationUnit. Renaming an enumerator or a scene
// object therefore breaks the lookup, with null as the result.
engine::SceneObject* CarModel::GetCarStructType(CarStructType type) const {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return nullptr;
    const std::string name = refl::EnumToString(type);
    if (name.find("Wheel") != std::string::npos) {
        engine::SceneObject* found = nullptr;
        for (const auto& h : _wheels)
            if (auto* w = h.Get(); w && w->Name() == name) found = w;
        return found;
    }
    if (name.find("Camera") != std::string::npos) return Part("Cameras/" + name);
    if (type == CarStructType::BumperFront || type == CarStructType::BumperBack || type == CarStructType::CarBody)
        return Part("Colliders/" + name);
    return Part("OperationUnit/" + name);
}

// Wheels are polled on each update, other parts use the listener's physics events. The action is
// called without a test, so it must not be empty, and it must accept null, which the trigger path
// passes on when there is no other collider.
void CarModel::SetOnCarColliderCallback(CarStructType type, qorvi::Util::ColliderType kind,
                                        std::function<void(engine::SceneObject*)> action) {
    using qorvi::Util::ColliderType;
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    const std::string name = refl::EnumToString(type);
    if (name.starts_with("Wheel")) {
        engine::SceneObject* part = Part("Wheels/" + name);
        if (!part) return;
        auto* listener = qorvi::Util::LifecycleEventListener::Get(part);
        // One callback per wheel: registering again, for whatever kind, replaces the earlier one.
        listener->onUpdate = nullptr;
        auto remembered = std::make_shared<engine::Handle<engine::SceneObject>>();
        engine::Handle<engine::WheelCollider> wheel = part->GetComponent<engine::WheelCollider>();
        listener->onUpdate += [wheel, remembered, kind, action] {
            engine::WheelCollider* w = wheel.Get();
            engine::WheelHit hit;
            // Without ground contact the remembered object stays, so a wheel that hops and lands
            // on the same object reports no change.
            if (!w || !w->GetGroundHit(hit) || !hit.collider.Get()) return;
            engine::SceneObject* g = hit.collider.Get()->Owner();
            // Nothing is remembered at first, so the first contact counts as a change. The Enter
            // and Exit kinds fire on a change, the Stay kinds on updates without one; the particle
            // kinds match neither and stay silent.
            const bool changed = remembered->Get() != g;
            if (changed) *remembered = g;
            const bool onChange = kind == ColliderType::CollisionEnter || kind == ColliderType::TriggerEnter ||
                                  kind == ColliderType::CollisionExit || kind == ColliderType::TriggerExit;
            const bool onStay = kind == ColliderType::CollisionStay || kind == ColliderType::TriggerStay;
            if ((changed && onChange) || (!changed && onStay)) action(g);
        };
        return;
    }
    engine::SceneObject* part = Part("Colliders/" + name);
    if (!part) return;
    auto* listener = qorvi::Util::ColliderListener::Get(part);  // raises without a collider
    auto collision = [action](engine::SceneObject*, const engine::Collision& c) { action(c.gameObject.Get()); };
    auto trigger = [action](engine::SceneObject*, engine::Collider* other) { action(other ? other->Owner() : nullptr); };
    auto particle = [action](engine::SceneObject* self) { action(self); };
    // Assignment replaces the earlier callback of the same kind. As isTrigger is set with each
    // registration, the last kind registered also decides the mode for callbacks already there.
    switch (kind) {
        case ColliderType::CollisionEnter: listener->onCollisionEnter = collision; listener->isTrigger(false); break;
        case ColliderType::CollisionStay: listener->onCollisionStay = collision; listener->isTrigger(false); break;
        case ColliderType::CollisionExit: listener->onCollisionExit = collision; listener->isTrigger(false); break;
        case ColliderType::TriggerEnter: listener->onTriggerEnter = trigger; listener->isTrigger(true); break;
        case ColliderType::TriggerStay: listener->onTriggerStay = trigger; listener->isTrigger(true); break;
        case ColliderType::TriggerExit: listener->onTriggerExit = trigger; listener->isTrigger(true); break;
        case ColliderType::ParticleCollision: listener->onParticleCollision = particle; listener->isTrigger(false); break;
        case ColliderType::ParticleTrigger: listener->onParticleTrigger = particle; listener->isTrigger(true); break;
    }
}

void CarModel::SetAudioVolume(float volume) {
    engine::VehicleController* vc = _vehicleController.Get();
    if (!gameObject.Get() || !vc) return;
    _curVolume = volume;
    if (auto* audio = vc->Owner()->GetComponentInChildren<engine::VehicleAudio>(true)) {
        audio->windMaxVolume = volume;
        audio->impactMaxVolume = volume;
        audio->engineVolume = volume;
        audio->offroadVolume = volume;
    }
    for (CarAudioType t : {CarAudioType::Start, CarAudioType::Runing, CarAudioType::TurnLight, CarAudioType::Horn,
                           CarAudioType::SafetyBelt, CarAudioType::Windshield})
        if (auto* s = Source(t)) s->volume = volume;
    _isMute = volume <= 0;
}

float CarModel::GetAudioVolume() const { return gameObject.Get() ? _curVolume : 0.0f; }

void CarModel::SetCarPosAndEuler(const engine::Vector3& position, const engine::Vector3& euler, PlacementSpace space) {
    engine::SceneObject* go = gameObject.Get();
    if (!go) return;
    engine::Transform* t = go->GetTransform();
    if (space == PlacementSpace::World) {
        t->SetPosition(position);
        t->SetEulerAngles(euler);
    } else if (space == PlacementSpace::Self) {
        t->SetLocalPosition(position);
        t->SetLocalEulerAngles(euler);
    }
    // Taken after the move, from the car's new world angles with 90 degrees added about x; the
    // handler from MonoEventHandle then holds the top camera at this value.
    _cameraOriginEuler = t->EulerAngles() + engine::Vector3{90, 0, 0};
    if (auto* cam = _topCamera.Get()) {
        engine::Transform* ct = cam->GetTransform();
        const engine::Vector3 p = t->Position();
        // The camera follows in x and z and keeps its height: a car at (12, 0, 30) and a camera at
        // height 50 give (12, 50, 30).
        ct->SetPosition({p.x, ct->Position().y, p.z});
    }
}

void CarModel::SetTodaySource(std::function<std::string()> today) { TodaySource() = std::move(today); }

void CarModel::ShowTemperature() {
    // The stored date comes from the last usable reply, not from the time of the request; while it
    // equals today, nothing is sent.
    if (engine::Preferences::GetString(kTemperatureDateKey) == Today()) return;
    engine::Settings& settings = engine::Settings::Main();
    settings.MarkSecret(kWeatherKeySetting);
    std::string base = settings.GetString(kWeatherUrlSetting);
    const std::string key = settings.GetString(kWeatherKeySetting);
    if (base.empty() || key.empty()) {
        engine::Log::Info("weather service not configured");
        return;
    }
    if (base.find("://") == std::string::npos) base = "https://" + base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string address = base + "/s6/weather/now";
    engine::HttpRequest request = engine::HttpRequest::Get(address + "?location=auto_ip&key=" + engine::UrlEncode(key));
    request.owner = std::weak_ptr<const void>(life_);
    const std::weak_ptr<int> life = life_;
    // Only the address without its query is handed on, so the key stays out of the lines
    // OnWeatherReply logs. The reply can come after the model is gone, hence the weak life.
    net::HttpDoor::Send(std::move(request), [life, this, address](const engine::HttpResult& r) {
        if (life.lock()) OnWeatherReply(address, r.status, r.ok, r.body);
    });
}

void CarModel::OnWeatherReply(const std::string& address, int status, bool ok, const std::string& body) {
    if (!ok) {
        engine::Log::Warning("weather request failed: " + address + " status " + std::to_string(status));
        return;
    }
    engine::Log::Info(address + "    " + body);
    try {
        const refl::Json j = refl::Json::parse(body);
        const refl::Json& entry = j.at("HeWeather6").at(0);
        const refl::Json& tmp = entry.at("now").at("tmp");
        const refl::Json& loc = entry.at("update").at("loc");
        std::optional<float> temperature =
            tmp.is_number() ? std::optional<float>(tmp.get<float>()) : tmp.is_string() ? NumberText(tmp.get<std::string>()) : std::nullopt;
        const std::optional<std::string> date = loc.is_string() ? DatePart(loc.get<std::string>()) : std::nullopt;
        // Both values are checked before either is stored, so an unusable reply leaves the old
        // date in place and the next ShowTemperature asks again.
        if (!temperature || !date) throw std::invalid_argument("no numeric temperature or update date");
        _carConfigModel.carInfo.temperature = *temperature;
        engine::Preferences::SetString(kTemperatureDateKey, *date);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("weather reply not usable: ") + e.what());
    }
}

void CarModel::SetTopViewSize(float size) {
    if (!gameObject.Get()) return;
    if (auto* cam = _topCamera.Get()) cam->orthographicSize = 2 * size;
}

}  // namespace qorvi::Car
