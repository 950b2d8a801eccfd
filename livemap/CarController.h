#pragma once
// One live car on the map: takes its device's motion samples from the event
// bus, picks the training area it is in on multi-area sites, hands the
// selected car's live signal to the detail panel, and moves one queued
// sample a frame with short linear tweens. Owns its plate card.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/LogThrottle.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"
#include "foundation/EventManager.h"
#include "livemap/CarSampleQueue.h"
#include "livemap/RobotCarStateModel.h"
#include "net/MotionSample.h"
#include "net/StudentPageInfo.h"

class RobotMotionTrailResult;
namespace engine {
class Loop;
class Sprite;
}  // namespace engine

enum class CarMoveStatusEnum { Forward = 0, Stop = 1, Back = 2 };

class CarController : public engine::Component {
public:
    // Setting: the most samples a car keeps queued; older ones are dropped.
    static constexpr const char* kQueueMaxKey = "livemap.carSampleQueueMax";
    static constexpr int kDefaultQueueMax = 90;
    // The most a queued sample may lag the newest one (sample time, ms) and
    // still be played; older ones are skipped. Half a second leaves room for
    // a slow frame before the pose shown is a second behind.
    static constexpr std::int64_t kCatchUpLagMs = 500;
    // The pose a device without a fix sends.
    static constexpr std::string_view kOriginPos = "{\"x\":0.0,\"y\":0.0,\"z\":0.0}";
    static constexpr double a = 6378137.0;
    static constexpr double b = 6356752.3142;

    // A copy of the roster record given to Init; the roster owns the live one.
    // Just before the fields a sample reads, so that whether it is set (kept
    // at its end) shares their cache lines.
    std::optional<StudentPageInfo> mStudentPageInfo;
    // What a sample and a step read come together, so that a car met cold
    // (a frame walks every car between two of its samples) costs few cache
    // lines; the card and the rest follow.
    bool isPos = true;
    bool UseCarCache = true;
    bool isPoqiCar = false;
    CarMoveStatusEnum moveStatus = CarMoveStatusEnum::Forward;
    int poqistate = 0;
    int executeNumber = 50;
    int currNumber = 50;
    float _WheelDefRoSpeed = 1000;
    float wRSpeed = 0;
    engine::Vector3 carLastPos;
    CarSampleQueue CarTrailList;
    engine::Handle<engine::Transform> _WheelLeft1, _WheelLeft2, _WheelRight1, _WheelRight2;

private:
    // The pose tweens this car runs, started again for every sample (no
    // search of every tween by target, no new tween per sample).
    engine::TweenSlot moveTween_, rotateTween_;
    std::size_t queueMax_ = kDefaultQueueMax;

public:
    engine::Handle<engine::Transform> canvas;
    engine::Handle<engine::SceneObject> objOil, objOilUi;
    std::string arId;
    engine::Handle<engine::Transform> carHead, carBack;
    engine::Handle<engine::Transform> carbody;

    // Card set-up, in the order the map manager calls them.
    void SetCard(const std::string& card, const std::string& name);
    void Init(const std::string& carID, const StudentPageInfo& s);
    void SetCanvasState(bool state);
    void SetImage(std::shared_ptr<engine::Sprite> sprite);

    // The event handler: param[0] is a MotionSample.
    void SetPoint(const qorvi::Manager::EventManager::Param& param);
    void OnCardClick(engine::SceneObject* button);
    void ShowCar(bool show);
    bool IsInView(const engine::Vector3& worldPos) const;
    void ShowOil(bool show, float oilNum);
    void ShowOilUI();
    void DestroyObj();

    // False when the signal has no readable "s23"/"s22" pair.
    bool ChangStateArea(std::string_view signal);
    static double CalculateDistance(double lat1, double lon1, double lat2, double lon2);
    void SetWheel(float speed, const engine::Vector3& pos, float steering);
    // One queued sample.
    void DoUpdateCar();
    // The per-frame step; runs while the car's root is hidden too.
    void FrameStep();
    void UpdatePoQi();
    void CheckIsPoQiCar();

    // Whole-number text of a speed, halves away from zero.
    static std::string SpeedText(float speed);
    // Truncated toward zero; 0 for a value that is not finite.
    static std::string WholeText(float value);

    void Fields(engine::FieldIo& io) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    const std::string& DeviceId() const;
    // What the step takes from a sample (device check, pose, car state).
    CarSampleReading Read(const RobotMotionTrailResult& sample) const;
    void ApplySample(const RobotMotionTrailResult& sample, const CarSampleReading& reading, bool tween);
    void TurnWheels(const engine::Transform& t, float speed, const engine::Vector3& pos, float steering);
    qorvi::Manager::EventManager::OnEvent Handler();
    void RegisterOnBus();
    // Asks for the cache lines SetPoint reads (the dispatcher's hint).
    static void WarmForSample(const void* self);
    std::string busKey_;   // where SetPoint is registered; empty when it is not
    engine::Loop* loop_ = nullptr;
    int frameHook_ = 0;
    // Bad samples can come many times a second: one line per interval.
    engine::LogThrottle poseWarnings_, areaWarnings_;
};
