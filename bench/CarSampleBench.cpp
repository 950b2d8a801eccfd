// Motion samples per second on one core, end to end: frame bytes -> envelope
// -> sample -> event bus -> the live car, which queues it and on its step
// reads pos, rot and info (and signal on the area pick, every 51st sample)
// and starts its tweens. Advancing the tweens is frame work, left out of
// the timing. Also the texts' reads alone, against the general JSON reader.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "foundation/JsonHelper.h"
#include "livemap/AreaData.h"
#include "livemap/CarController.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/MessageFactory.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

namespace {

std::string Id(int d) { return "DEV" + std::to_string(100000 + d); }

RobotMotionTrailResult MakeSample(int d, int round) {
    RobotMotionTrailResult s;
    s.set_deviceid(Id(d));
    s.set_trainid(9000 + d);
    s.set_jxid("school-0001");
    s.set_coursekey("JQRZJZW");
    s.set_timestamp(1767225600250LL + round * 100);
    s.set_pos(R"({"x":)" + std::to_string(d * 1.5 + round * 0.1) + R"(,"y":0.0,"z":12.25})");
    s.set_rot(R"({"x":0.0,"y":0.70710677,"z":0.0,"w":0.70710677})");
    s.set_info(R"({"CurEngineRpmSpeed":1800.5,"CurCarSpeed":12.5,"SteeringAngle":-35.0,"GearsType":2})");
    s.set_clienttype("1");
    s.set_signal(R"({"s22":"113.2644","s23":"23.1291","s1":"1","s2":"0","s5":"12.5"})");
    return s;
}

struct Ground {
    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    WebGlMger* manager = nullptr;
    std::vector<CarController*> cars;

    explicit Ground(int devices) {
        engine::Log::SetStderr(false);
        AllState::StudentPage.Clear();
        manager = engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
        // Two areas, so the area pick runs.
        for (auto [id, lat, lon] : {std::tuple{"A", 23.1291, 113.2644}, std::tuple{"B", 23.2, 113.3}}) {
            auto area = std::make_shared<AreaData>();
            area->areaID = id;
            area->gpsPos.x = lat;
            area->gpsPos.y = lon;
            manager->areaData.push_back(area);
        }
        manager->currentArea = manager->areaData[0];
        for (int d = 0; d < devices; ++d) {
            auto record = std::make_unique<StudentPageInfo>();
            record->Deviceid = Id(d);
            AllState::StudentPage.Add(Id(d), std::move(record));
            auto* car = engine::SceneObject::Create(Id(d))->AddComponent<CarController>();
            car->Init(Id(d), *AllState::StudentPage.Find(Id(d)));
            cars.push_back(car);
        }
        loop.Step(1.0f / 30);
    }
    ~Ground() { AllState::StudentPage.Clear(); }
};

void BM_CarSamplePath(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    Ground ground(devices);
    constexpr int kRounds = 8;
    std::vector<std::string> frames;
    for (int round = 0; round < kRounds; ++round)
        for (int d = 0; d < devices; ++d)
            frames.push_back(protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, MakeSample(d, round)).Value());
    std::size_t next = 0;
    for (auto _ : state) {
        // One sample for every car, then every car's step.
        for (int d = 0; d < devices; ++d) MessageFactory::OnMessage2(frames[next++ % frames.size()]);
        for (CarController* car : ground.cars) car->DoUpdateCar();
        state.PauseTiming();
        ground.loop.Step(1.0f / 30);   // the tweens move; no sample is left queued
        state.ResumeTiming();
    }
    const double samples = double(state.iterations()) * devices;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CarSamplePath)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SampleTextReads(benchmark::State& state) {
    const RobotMotionTrailResult s = MakeSample(7, 3);
    for (auto _ : state) {
        engine::Vector3 p;
        engine::Quaternion q;
        RobotCarStateModel m;
        double lat = 0, lon = 0;
        benchmark::DoNotOptimize(CarController::ReadPos(s.pos(), p));
        benchmark::DoNotOptimize(CarController::ReadRot(s.rot(), q));
        benchmark::DoNotOptimize(CarController::ReadInfo(s.info(), m));
        benchmark::DoNotOptimize(CarController::ReadLatLon(s.signal(), lat, lon));
    }
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampleTextReads);

// The same texts through the general (nlohmann) reader, for comparison.
void BM_SampleTextReadsGeneral(benchmark::State& state) {
    const RobotMotionTrailResult s = MakeSample(7, 3);
    for (auto _ : state) {
        auto p = JsonHelper::ToObject<engine::Vector3>(std::optional<std::string_view>(s.pos()));
        auto q = JsonHelper::ToObject<engine::Quaternion>(std::optional<std::string_view>(s.rot()));
        auto m = JsonHelper::ToObject<RobotCarStateModel>(std::optional<std::string_view>(s.info()));
        auto j = JsonHelper::ToJObject(s.signal());
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(q);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(j);
    }
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SampleTextReadsGeneral);

}  // namespace

BENCHMARK_MAIN();
