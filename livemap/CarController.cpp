/*
 * Drives one car on the map from the motion samples its device sends. SetPoint receives a sample
 * from the bus, picks the car's area and queues the parsed pose; the loop hook's FrameStep takes
 * one pose a frame and ApplySample tweens the car, turns its wheels and feeds the info panel. With
 * the cache off, SetPoint applies the pose at once. The record stored by Init supplies the device
 * id that registration and filtering depend on. Init wires the card through canvas, which SetCard
 * finds, so SetCard has to run before it.
 */
#include "livemap/CarController.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <random>

#include "engine/app/Log.h"
#include "engine/app/LogThrottle.h"
#include "engine/app/Settings.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/Reflection.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/MotionSampleText.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/MotionSampleBus.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"

using engine::Quaternion;
using engine::Vector3;
using qorvi::Manager::EventManager;

namespace {

// Sine and cosine of half an angle given in degrees.
struct HalfAngle {
    double s, c;
};
// Dividing by 360 rather than 180 halves the angle while converting to radians: 180 degrees
// becomes a quarter turn, with sine 1 and cosine 0.
HalfAngle Half(float degrees) {
    const double h = degrees * (3.14159265358979323846 / 360.0);
    return {std::sin(h), std::cos(h)};
}
// Quaternion::Euler from half angles already taken: the four wheels share
// two angles, and the sines are most of a sample's wheel work. The same sums
// as Quaternion::Euler (y, then x, then z), so the same result.
Quaternion EulerOf(HalfAngle x, HalfAngle y, HalfAngle z) {
    const double qx = y.c * x.s * z.c + y.s * x.c * z.s;
    const double qy = y.s * x.c * z.c - y.c * x.s * z.s;
    const double qz = y.c * x.c * z.s - y.s * x.s * z.c;
    const double qw = y.c * x.c * z.c + y.s * x.s * z.s;
    return Quaternion(static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw));
}

// fmod keeps the sign of its input, so negative results need one more turn: -30 becomes 330, and
// 725 becomes 5.
float NormDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    return d;
}

int RandomX() {
    static std::minstd_rand rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 49)(rng);
}

// Asks for an object's cache lines ahead of use.
void Prefetch(const void* object, std::size_t bytes) {
    // Null is accepted, so callers can pass an empty handle's pointer. The step is one 64-byte
    // cache line: 130 bytes are asked for at offsets 0, 64 and 128.
    if (!object) return;
    const char* p = static_cast<const char*>(object);
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}

// A missing root, path or Text component is skipped silently, so a car model without one of the
// labels still gets the others.
void SetText(engine::Transform* root, std::string_view path, const std::string& value) {
    if (!root) return;
    if (engine::Transform* t = root->Find(path))
        if (auto* text = t->Owner()->GetComponent<engine::Text>()) text->text = value;
}

}  // namespace

namespace {

// The digits of a whole number held in a double, whatever its size: a
// device may send values no integer type holds.
std::string WholeDigits(double whole) {
    // Negative zero also compares equal to 0 and would otherwise print as "-0", for example after
    // rounding -0.3.
    if (whole == 0) return "0";
    // Both callers pass values that began as floats, which have at most 39 digits, so 64 bytes
    // hold them with sign and terminator.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    return buf;
}

}  // namespace

std::string CarController::SpeedText(float speed) {
    if (!std::isfinite(speed)) return "0";
    return WholeDigits(std::round(double(speed)));   // halves away from zero
}

// The fraction is cut, unlike in SpeedText: 1999.9 gives "1999" here, while a speed of 12.5 gives
// "13". NaN and infinity give "0" in both.
std::string CarController::WholeText(float value) {
    if (!std::isfinite(value)) return "0";
    return WholeDigits(std::trunc(double(value)));
}

void CarController::Fields(engine::FieldIo& io) {
    io("isPos", isPos);
    io("UseCarCache", UseCarCache);
    io("_WheelDefRoSpeed", _WheelDefRoSpeed);
}

void CarController::Awake() {
    // At least 1, because a limit of 0 would make SetPoint drop each sample as soon as it is
    // queued, and a negative setting would turn into a huge unsigned limit.
    queueMax_ = static_cast<std::size_t>(
        std::max(1, engine::Settings::Main().GetInt(kQueueMaxKey, kDefaultQueueMax)));
    // A loop hook rather than Update: the area pick hides the car's root, and
    // a hidden car must still drain its queue. The hook holds a bare pointer:
    // OnDestroy (which runs for every awoken component) removes it, and the
    // loop copies each hook every frame, which a handle would make allocate.
    loop_ = &engine::Loop::Current();
    frameHook_ = loop_->BeginFrame().Add([this] {
        // The loop calls the hook whether or not the component is enabled, so the check is made
        // here.
        if (Enabled()) FrameStep();
    });
}

// The bus and the loop both hold a bare pointer to this car, so both must let go before it is
// freed.
void CarController::OnDestroy() {
    DestroyObj();
    if (loop_ && frameHook_) loop_->BeginFrame().Remove(frameHook_);
    frameHook_ = 0;
}

// Returns a reference, so the case without a record needs a static empty string to refer to. The
// reference points into mStudentPageInfo and should not be kept across an Init.
const std::string& CarController::DeviceId() const {
    static const std::string none;
    return mStudentPageInfo ? mStudentPageInfo->Deviceid : none;
}

EventManager::OnEvent CarController::Handler() { return qorvi::MakeDelegate(this, &CarController::SetPoint); }

void CarController::SetCard(const std::string& card, const std::string& name) {
    // The search goes deep because Init moves the canvas under the car body, and a later SetCard
    // must still find it.
    engine::Transform* found = GetTransform()->FindDeep("Canvas");
    if (!found) {
        engine::Log::Error("没有找到Canvas");
        return;
    }
    canvas = found;
    found->Owner()->SetActive(true);
    SetText(found, "ImageMoby/Text", card);
    SetText(found, "ImageMoby/TextName", name);
    SetText(GetTransform(), "CarOffset/sdn_chepai/CanvasChePai/Forward", card);
    SetText(GetTransform(), "CarOffset/sdn_chepai/CanvasChePai/Back", card);
}

void CarController::Init(const std::string& /*carID*/, const StudentPageInfo& s) {
    // Stored before anything else because RegisterOnBus below takes its key from this record.
    mStudentPageInfo = s;
    // A starting place until the first sample arrives: x from 0 to 49, y at -5.
    GetTransform()->SetPosition(Vector3(float(RandomX()), -5, 0));

    engine::Transform* root = GetTransform();
    _WheelLeft1 = root->Find("CarOffset/car1/wheels/WheelLeft1");
    _WheelLeft2 = root->Find("CarOffset/car1/wheels/WheelLeft2");
    _WheelRight1 = root->Find("CarOffset/car1/wheels/WheelRight1");
    _WheelRight2 = root->Find("CarOffset/car1/wheels/WheelRight2");
    if (!_WheelLeft1 || !_WheelRight1) engine::Log::Error("车轮wei找到");

    if (engine::Transform* c = canvas.Get()) {
        if (engine::Transform* image = c->Find("Image")) image->Owner()->SetActive(false);
        engine::Transform* card = c->Find("ImageMoby");
        if (card) {
            card->Owner()->SetActive(true);
            engine::SceneObject* cardObj = card->Owner();
            // The listener holds a weak handle, so a click that comes after this component is gone
            // does nothing.
            if (auto* button = cardObj->GetComponent<engine::Button>())
                button->onClick.AddListener([self = engine::Weak(this), cardObj] {
                    if (CarController* car = self.Get()) car->OnCardClick(cardObj);
                });
        }
        if (engine::Transform* other = c->Find("Button")) {
            engine::SceneObject* otherObj = other->Owner();
            if (auto* button = otherObj->GetComponent<engine::Button>())
                button->onClick.AddListener([self = engine::Weak(this), otherObj] {
                    if (CarController* car = self.Get()) car->OnCardClick(otherObj);
                });
        }
        RegisterOnBus();
        if (card) {
            // The warning icon starts hidden until ShowOil shows it, and its button opens the
            // inner panel, which starts hidden too.
            if (engine::Transform* oil = card->Find("oilWaring")) {
                objOil = oil->Owner();
                oil->Owner()->SetActive(false);
                if (auto* button = oil->Owner()->GetComponent<engine::Button>())
                    button->onClick.AddListener([self = engine::Weak(this)] {
                        if (CarController* car = self.Get()) car->ShowOilUI();
                    });
                if (engine::Transform* ui = oil->Find("oilWaringUI")) {
                    objOilUi = ui->Owner();
                    ui->Owner()->SetActive(false);
                }
            }
        }
        // These two are hidden but still used: UpdatePoQi casts its rays down from their
        // positions.
        carHead = c->Find("Forward");
        carBack = c->Find("Back");
        if (carHead) carHead->Owner()->SetActive(false);
        if (carBack) carBack->Owner()->SetActive(false);
    } else {
        // A car without a canvas has no card to click but must still receive its poses.
        RegisterOnBus();
    }
    carbody = root->Find("CarOffset/car1");

    if (!root->Find("carname")) {
        if (StudentPageInfo* record = AllState::StudentPage.Find(Owner()->Name()))
            engine::SceneObject::Create(record->StuName, root);
    }
    // Under the body, the card follows the tilt and height that UpdatePoQi gives to carbody and
    // not to the root.
    if (engine::Transform* c = canvas.Get(); c && carbody) c->SetParent(carbody.Get());
    // Poses queued before this call are dropped, so a car given a new record does not play old
    // ones.
    CarTrailList.clear();
}

// Only the card is switched; the canvas object itself keeps its state.
void CarController::SetCanvasState(bool state) {
    if (engine::Transform* c = canvas.Get())
        if (engine::Transform* card = c->Find("ImageMoby")) card->Owner()->SetActive(state);
}

void CarController::SetImage(std::shared_ptr<engine::Sprite> sprite) {
    if (engine::Transform* c = canvas.Get())
        if (engine::Transform* card = c->Find("ImageMoby"))
            if (auto* image = card->Owner()->GetComponent<engine::Image>()) image->SetSprite(std::move(sprite));
}

void CarController::SetPoint(const EventManager::Param& param) {
    if (!isPos || param.empty() || !mStudentPageInfo) return;
    // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
    // event under the same key is ignored.
    const MotionSample* held = std::any_cast<MotionSample>(&param[0]);
    if (!held || !*held) return;
    const MotionSample& sample = *held;
    // Samples at this position are dropped unparsed, before they can move the car or change its
    // area.
    if (sample->pos() == kOriginPos) return;

    WebGlMger* manager = WebGlMger::Instance.Get();
    if (manager && manager->isMuchScene()) {
        // The area is picked again only once every executeNumber + 1 samples: with 10, the
        // eleventh sample triggers it and the count restarts. A sample with an unreadable signal
        // is then dropped.
        if (++currNumber > executeNumber) {
            currNumber = 0;
            if (!ChangStateArea(sample->signal())) return;
        }
        // Read after the pick above, since that call may itself switch currentArea.
        const std::string current = manager->currentArea ? manager->currentArea->areaID : std::string();
        // When the shown area has changed, the car must be shown or hidden now rather than when
        // the count runs out. arId is updated before the pick, so an unreadable signal is not
        // retried for the same area until the count comes round.
        if (arId != current) {
            arId = current;
            if (!ChangStateArea(sample->signal())) return;
        }
    }

    if (AllState::_currentMap == ESenceInfo::smallMap && AllState::_currentStudentDeviceID == DeviceId()) {
        RobotCarStateModel state;
        if (MotionSampleText::ReadInfo(sample->info(), state)) {
            if (UpdateInfomation* panel = UpdateInfomation::Instance.Get())
                panel->SetCarData(sample->signal(), DeviceId(), static_cast<int>(state.gearsType));
        }
    }

    if (UseCarCache) {
        // The text is parsed here once and the result travels with the sample. Samples of other
        // devices are queued as well; DoUpdateCar discards them by the ownDevice flag.
        CarTrailList.push_back(sample, Read(*sample));
        // A car that cannot keep up (or was hidden for long) skips to recent poses.
        while (CarTrailList.size() > queueMax_) CarTrailList.pop_front();
    } else if (sample->deviceid() == DeviceId()) {
        ApplySample(*sample, Read(*sample), false);
    }
}

// Returns false only when the signal cannot be read, which makes SetPoint drop the sample. Having
// no areas to choose from counts as success and leaves visibility alone.
bool CarController::ChangStateArea(std::string_view signal) {
    double lat = 0, lon = 0;
    if (!MotionSampleText::ReadLatLon(signal, lat, lon)) {
        // The signal is cut to 200 characters to keep a malformed one from flooding the log.
        areaWarnings_.Write(engine::LogLevel::Error,
                            "区域判断失败 deviceId=" + DeviceId() + ",signal=" + std::string(signal.substr(0, 200)),
                            engine::Time::RealtimeSinceStartup());
        return false;
    }
    WebGlMger* manager = WebGlMger::Instance.Get();
    if (!manager || manager->areaData.empty()) return true;
    std::shared_ptr<AreaData> nearest;
    double best = 0;
    for (const std::shared_ptr<AreaData>& area : manager->areaData) {
        if (!area) continue;
        const double d = CalculateDistance(lat, lon, area->gpsPos.x, area->gpsPos.y);
        // The strict comparison lets the first of two equally near areas win.
        if (!nearest || d < best) {
            nearest = area;
            best = d;
        }
    }
    if (!nearest) return true;
    const bool onShown = manager->currentArea && nearest->areaID == manager->currentArea->areaID;
    // This hides the whole car object; the loop hook goes on draining its queue meanwhile.
    Owner()->SetActive(onShown);
    if (StudentPageInfo* record = AllState::StudentPage.Find(DeviceId())) record->areaId = nearest->areaID;
    // While singleDeviceID is set, the map moves to the car's area instead of losing the car. The
    // car was hidden just above, but SetPoint then finds arId out of date and picks again, which
    // shows it.
    if (!manager->singleDeviceID.empty() && !onShown) {
        manager->currentArea = nearest;
        manager->SceneChang(nearest);
    }
    return true;
}

// The angles come in degrees. ChangStateArea uses the result only to rank areas against each
// other.
double CarController::CalculateDistance(double lat1, double lon1, double lat2, double lon2) {
    const double d2r = M_PI / 180.0;
    const double phi1 = lat1 * d2r;
    const double lambda1 = lon1 * d2r;
    const double dPhi = (lat2 - lat1) * d2r;
    const double dLambda = (lon2 - lon1) * d2r;
    const double sp = std::sin(dPhi / 2), sl = std::sin(dLambda / 2);
    const double cp = std::cos(phi1), cl = std::cos(lambda1);
    const double y = std::sqrt((a * a - b * b) * sp * sp + b * b * sl * sl);
    const double x = std::sqrt((a * a - b * b) * cp * cp + b * b * cl * cl);
    return 2 * a * std::atan2(y, x);
}

void CarController::SetWheel(float speed, const Vector3& pos, float steering) {
    TurnWheels(*GetTransform(), speed, pos, steering);
}

// Has to run before the new pose is applied: the direction of travel is the vector from the car's
// present position to pos, and it would be zero once the car stood there.
void CarController::TurnWheels(const engine::Transform& t, float speed, const Vector3& pos, float steering) {
    // The direction is judged only with speed or a shift above 0.03, so jitter of a parked car
    // does not flip it between Forward and Back.
    if (speed > 0 || Vector3::Distance(pos, carLastPos) > 0.03f) {
        const Vector3 dir = pos - t.Position();
        moveStatus = Vector3::Dot(dir, t.Forward()) > 0 ? CarMoveStatusEnum::Forward : CarMoveStatusEnum::Back;
    }
    if (speed > 0) {
        const float sign = moveStatus == CarMoveStatusEnum::Back ? -1.0f : 1.0f;
        // The spin accumulates over samples: 0.02 s at speed 10 with a factor of 2 adds 0.4
        // degrees, or takes them away when reversing.
        wRSpeed += engine::Time::DeltaTime() * speed * _WheelDefRoSpeed * sign;
        engine::Transform* const wheels[4] = {_WheelLeft1.Get(), _WheelLeft2.Get(), _WheelRight1.Get(),
                                              _WheelRight2.Get()};
        if (!wheels[0] || !wheels[1] || !wheels[2] || !wheels[3]) return;
        // A steering value of 450 turns the wheels by 30 degrees; values above 750 would pass 50
        // degrees and count as straight.
        float s = steering / 15;
        if (s > 50) s = 0;
        // Euler (spin, s, 180), (spin, 0, 180), (spin, s, 0), (spin, 0, 0).
        const HalfAngle spin = Half(wRSpeed), steer = Half(s), zero{0, 1};
        static const HalfAngle turned = Half(180);
        wheels[0]->SetLocalRotation(EulerOf(spin, steer, turned));
        wheels[1]->SetLocalRotation(EulerOf(spin, zero, turned));
        wheels[2]->SetLocalRotation(EulerOf(spin, steer, zero));
        wheels[3]->SetLocalRotation(EulerOf(spin, zero, zero));
    } else {
        // The wheels keep the angle they stopped at; only the count restarts, so the next movement
        // spins from 0.
        wRSpeed = 0;
    }
    carLastPos = pos;
}

// Parsing stops at the first failure, so stateOk implies poseOk, and the text of another device is
// never parsed. The read flag tells this result from an empty default one.
CarSampleReading CarController::Read(const RobotMotionTrailResult& sample) const {
    CarSampleReading r;
    r.read = true;
    r.ownDevice = sample.deviceid() == DeviceId();
    if (!r.ownDevice) return r;
    r.poseOk = MotionSampleText::ReadPos(sample.pos(), r.pos) && MotionSampleText::ReadRot(sample.rot(), r.rot);
    r.stateOk = r.poseOk && MotionSampleText::ReadInfo(sample.info(), r.state);
    return r;
}

void CarController::ApplySample(const RobotMotionTrailResult& sample, const CarSampleReading& r, bool tween) {
    // Without a full pose nothing is applied, neither wheels nor panel. The warning goes through a
    // throttle because a broken device may fail on every sample.
    if (!r.poseOk) {
        poseWarnings_.Write(engine::LogLevel::Warning, "车辆位姿解析失败 deviceId=" + DeviceId(),
                            engine::Time::RealtimeSinceStartup());
        return;
    }
    Vector3 target = r.pos;
    const Quaternion& rotation = r.rot;
    const RobotCarStateModel& state = r.state;
    const bool stateOk = r.stateOk;
    engine::Transform* t = GetTransform();
    // The wheels turn whether the pose is tweened or set at once.
    if (stateOk) TurnWheels(*t, state.CurCarSpeed, target, state.SteeringAngle);
    // While poqistate is not 0, UpdatePoQi sets the height on carbody from the ground below. The
    // root keeps its own y, or the sample's height would be added to that movement.
    if (poqistate != 0) target.y = t->Position().y;
    if (tween) {
        // Each start kills the running play without completing it.
        engine::Tweens::Move(t, target, 0.35f, moveTween_).SetEase(engine::Ease::Linear);
        // The tween gets each angle brought into one positive turn, so -10 is passed as 350.
        const Vector3 e = rotation.EulerAngles();
        engine::Tweens::Rotate(t, Vector3(NormDegrees(e.x), NormDegrees(e.y), NormDegrees(e.z)), 0.35f,
                               engine::RotateMode::Fast, rotateTween_)
            .SetEase(engine::Ease::Linear);
    } else {
        t->SetPosition(target);
        if (poqistate == 0) t->SetRotation(rotation);
    }
    // Only the selected car writes to the panel, which all cars share.
    if (stateOk && !AllState::_currentStudentDeviceID.empty() && DeviceId() == AllState::_currentStudentDeviceID) {
        if (UpdateInfomation* panel = UpdateInfomation::Instance.Get())
            panel->UpdateStudentData(std::to_string(sample.timestamp()), SpeedText(state.CurCarSpeed),
                                     std::to_string(static_cast<int>(state.gearsType)),
                                     WholeText(state.CurEngineRpmSpeed), WholeText(state.SteeringAngle));
    }
}

// Plays at most one queued sample a frame, after skipping those that are too old.
void CarController::DoUpdateCar() {
    if (CarTrailList.empty()) return;
    // The frame went over every car since this one's last step, so what the
    // step writes (the car's transform, its wheels, its tweens) is met cold:
    // ask for all of it at once rather than one miss after another.
    Prefetch(GetTransform(), sizeof(engine::Transform));
    for (const engine::Handle<engine::Transform>* wheel : {&_WheelLeft1, &_WheelLeft2, &_WheelRight1, &_WheelRight2})
        Prefetch(wheel->Get(), sizeof(engine::Transform));
    moveTween_.Prefetch();
    rotateTween_.Prefetch();
    // A car whose frames fell behind its samples catches up: queued poses
    // older than the newest by more than the lag allowed are skipped, so the
    // pose shown is never seconds behind the device. Samples without a time
    // (or out of order) are kept and played one a frame.
    // (One sample queued, the usual case: nothing to compare.)
    const std::int64_t newest =
        CarTrailList.size() > 1 && CarTrailList.back() ? CarTrailList.back()->timestamp() : 0;
    // With a lag of 1000 ms and queued times 1000, 1500 and 3000, the first two are 2000 and 1500
    // behind and are dropped, and 3000 is played. The size check keeps the newest sample in the
    // queue.
    while (newest > 0 && CarTrailList.size() > 1) {
        const MotionSample& front = CarTrailList.front();
        const std::int64_t at = front ? front->timestamp() : 0;
        if (at <= 0 || newest - at <= kCatchUpLagMs) break;
        CarTrailList.pop_front();
    }
    CarSampleReading reading;
    MotionSample sample = CarTrailList.take_front(&reading);
    if (!sample) return;
    // Read when queued (SetPoint), or now for a sample queued without.
    if (!reading.read) reading = Read(*sample);
    // A sample of another device has been taken off the queue by now and simply has no effect.
    if (reading.ownDevice) ApplySample(*sample, reading, true);
}

void CarController::FrameStep() {
    if (!mStudentPageInfo) {
        isPoqiCar = false;
        engine::Log::Error("mStudentPageInfo = null");
        return;
    }
    if (SetMessageToText* panel = SetMessageToText::_instance.Get()) {
        // State 1 shows the car wherever it is and state 2 only while the main camera sees it;
        // other states leave its children as they are.
        if (panel->mapState == 1)
            ShowCar(true);
        else if (panel->mapState == 2)
            ShowCar(IsInView(GetTransform()->Position()));
    }
    if (UseCarCache) DoUpdateCar();
}

void CarController::OnCardClick(engine::SceneObject* /*button*/) {
    UpdateInfomation* panel = UpdateInfomation::Instance.Get();
    // ClickCarTime blocks further clicks while it is above 0. It is set to 1 below only when a
    // click is accepted, so a refused click does not block the next one.
    if (panel && panel->ClickCarTime > 0) return;
    const std::string& id = DeviceId();
    if (AllState::_currentMap == ESenceInfo::smallMap) {
        StudentPageInfo* selected = AllState::StudentPage.Find(AllState::_currentStudentDeviceID);
        // On the small map, a click on the car already selected is ignored, and so is one made
        // while the selected id has no record to check for a call.
        if (id == AllState::_currentStudentDeviceID || !selected) return;
        engine::Log::Info("点了别的车 id=" + id + ",当前calstate=" + refl::EnumToString(selected->callState));
        const NewECallState s = selected->callState;
        if (s == NewECallState::call || s == NewECallState::AlreadyAnswer || s == NewECallState::Answer) {
            engine::Log::Info("通话中或接听中，不能切换车辆");
            return;
        }
    }
    WebGlMger* manager = WebGlMger::Instance.Get();
    // SetFirst can refuse the car, and then neither the camera nor the car state is touched.
    if (!manager || !manager->SetFirst(Owner()->Name())) return;
    engine::Log::Info("点击了车辆id=" + id);
    if (panel) panel->ClickCarTime = 1;
    // If the camera is already flying to a car, the flight is redirected to this one.
    if (CameraControl* camera = manager->control.Get())
        if (camera->ActionState == CameraMoveState::CameraMoveState_ToSmall) camera->targetObject = GetTransform();
    manager->SetCarState(id);
}

// Switches the children and not the root, whose active state belongs to the area pick. A car
// outside the shown area therefore stays hidden even when this shows its children.
void CarController::ShowCar(bool show) {
    engine::Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) t->GetChild(i)->Owner()->SetActive(show);
}

bool CarController::IsInView(const Vector3& worldPos) const {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    engine::Transform* ct = camera->GetTransform();
    const Vector3 dir = (worldPos - ct->Position()).Normalized();
    // Points behind the camera can project into the 0 to 1 range as well, so they are ruled out
    // first. Written as a negation, the test also rejects a NaN.
    if (!(Vector3::Dot(dir, ct->Forward()) > 0)) return false;
    const Vector3 v = camera->WorldToViewportPoint(worldPos);
    // Only the given point is tested, edges included; a car whose origin is just off screen counts
    // as out of view.
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

void CarController::ShowOil(bool show, float /*oilNum*/) {
    if (engine::SceneObject* o = objOil.Get()) o->SetActive(show);
}

void CarController::ShowOilUI() {
    engine::SceneObject* ui = objOilUi.Get();
    if (!ui) return;
    ui->SetActive(true);
    // The panel closes after three seconds. The lambda keeps a handle, because the object may be
    // destroyed before then.
    Invoke([h = objOilUi] {
        if (engine::SceneObject* o = h.Get()) o->SetActive(false);
    }, 3.0f, "ShowOilUI");
}

// The car object is named after its device id; the key it registered under is
// kept, so a renamed object still leaves the bus.
void CarController::RegisterOnBus() {
    // Leaves the bus under the old key first; otherwise a second Init would overwrite busKey_ and
    // the earlier registration could not be removed.
    DestroyObj();
    busKey_ = DeviceId();
    const EventManager::OnEvent handler = Handler();
    EventManager::Instance().Register(busKey_, handler);
    // While SetPoint is the only listener under the id, the dispatcher calls it straight.
    MotionSampleBus::Attach(busKey_, handler,
                            {[](void* self, const EventManager::Param& param) {
                                 static_cast<CarController*>(self)->SetPoint(param);
                             },
                             this, &CarController::WarmForSample});
}

void CarController::WarmForSample(const void* self) {
    const auto* car = static_cast<const CarController*>(self);
    // The record's device id, its "is set" flag and the fields after it up to the queue's slots.
    Prefetch(&car->mStudentPageInfo, sizeof(std::string));
    // Starts 8 bytes before the end of the optional to include its flag. The range depends on
    // queueMax_ being declared after mStudentPageInfo: in the other order the difference would be
    // negative and wrap to a huge size.
    const char* from = reinterpret_cast<const char*>(&car->mStudentPageInfo + 1) - 8;
    const char* to = reinterpret_cast<const char*>(&car->queueMax_ + 1);
    Prefetch(from, std::size_t(to - from));
}

void CarController::DestroyObj() {
    // An empty key means not registered, so repeated calls do nothing. The stored key is used
    // rather than DeviceId(), because Init has already replaced the record when it gets here.
    if (busKey_.empty()) return;
    MotionSampleBus::Detach(busKey_, this);
    EventManager::Instance().UnRegister(busKey_, Handler());
    busKey_.clear();
}

void CarController::CheckIsPoQiCar() {
    StudentPageInfo* record = mStudentPageInfo ? AllState::StudentPage.Find(DeviceId()) : nullptr;
    // The shared table's record is preferred to the car's own copy, so changes made there after
    // Init count.
    const StudentPageInfo* r = record ? record : (mStudentPageInfo ? &*mStudentPageInfo : nullptr);
    if (r && (r->UserId.empty() || r->StuName.empty())) {
        // The state is reset only when the flag turns on; repeated calls must not interrupt a ramp
        // crossing under way.
        if (!isPoqiCar) poqistate = 0;
        isPoqiCar = true;
    } else {
        isPoqiCar = false;
    }
}

// Follows a car over a ramp, recognised by the PoQi layer. poqistate goes from 0 to 1 when the
// front reaches it, to 2 when the rear is on it, to 3 when the front has left, and back to 0 when
// the rear leaves. In states 1 to 3 the body is fitted to the ground.
void CarController::UpdatePoQi() {
    engine::Transform* head = carHead.Get();
    if (!head) return;
    const int poqiLayer = engine::LayerMask::NameToLayer("PoQi");
    engine::RaycastHit frontHit;
    const bool front = engine::Physics::Raycast(head->Position(), Vector3::Down(), frontHit);
    if (front) {
        const bool onRamp = frontHit.collider && frontHit.collider->Owner()->Layer() == poqiLayer;
        if (poqistate == 2 && !onRamp) {
            engine::Log::Info("坡起3");
            poqistate = 3;
        } else if (poqistate == 0 && onRamp) {
            engine::Log::Info("坡起1");
            poqistate = 1;
        }
    }
    // Off the ramp the rear ray is not needed, so an ordinary car costs one raycast per call.
    if (poqistate == 0) return;
    engine::Transform* back = carBack.Get();
    engine::RaycastHit backHit;
    const bool rear = back && engine::Physics::Raycast(back->Position(), Vector3::Down(), backHit, 10.0f);
    if (rear) {
        const bool onRamp = backHit.collider && backHit.collider->Owner()->Layer() == poqiLayer;
        if (poqistate == 3 && !onRamp) {
            engine::Log::Info("坡起结束");
            // The local height goes back to 0 because the ramp had lifted the body away from the
            // root. Returning here keeps the fitting below from moving it again.
            poqistate = 0;
            isPoqiCar = false;
            if (engine::Transform* body = carbody.Get()) {
                Vector3 p = body->LocalPosition();
                p.y = 0;
                body->SetLocalPosition(p);
            }
            return;
        }
        if (poqistate == 1 && onRamp) {
            engine::Log::Info("坡起2");
            poqistate = 2;
        }
    }
    // Both ground points are needed to find the slope. With the front hit at height 1 and the rear
    // at 0, four units apart, the body points 4 along and 1 up, about 14 degrees, and sits at
    // height 0.5. The two added 0.5 offsets cancel out.
    if (poqistate != 0 && front && rear && back) {
        if (engine::Transform* body = carbody.Get()) {
            const Vector3 h = head->Position(), bk = back->Position();
            const Vector3 fwd = Vector3(h.x - bk.x, (frontHit.point.y + 0.5f) - (backHit.point.y + 0.5f), h.z - bk.z)
                                    .Normalized();
            body->SetForward(fwd);
            Vector3 p = body->Position();
            p.y = (frontHit.point.y + backHit.point.y) / 2;
            body->SetPosition(p);
        }
    }
}
