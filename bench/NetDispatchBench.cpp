// Frames per second through the receive queue, envelope and inner decode and
// dispatch of motion samples to their devices' listeners, on one core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "engine/app/Log.h"
#include "foundation/EventManager.h"
#include "net/MessageFactory.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

namespace {

// Every frame is built and wrapped before the timed loop, one round of all devices after another,
// so frame i belongs to device i % devices: with 100 devices, frame 205 is device 5 in round 2.
// Each device's samples stay in time order, while neighbouring frames go to different listeners.
std::vector<std::string> MotionFrames(int devices, int perDevice) {
    std::vector<std::string> frames;
    frames.reserve(static_cast<std::size_t>(devices * perDevice));
    for (int round = 0; round < perDevice; ++round) {
        for (int d = 0; d < devices; ++d) {
            RobotMotionTrailResult s;
            // Must be spelled exactly as BM_MotionDispatch registers it, because the listeners are
            // keyed by this string.
            s.set_deviceid("DEV" + std::to_string(100000 + d));
            s.set_trainid(9000 + d);
            s.set_jxid("school-0001");
            s.set_coursekey("JQRZJZW");
            // Each round adds 200, so the four rounds give a device four rising, distinct
            // timestamps.
            s.set_timestamp(1767225600250LL + round * 200);
            s.set_pos(R"({"x":)" + std::to_string(d * 1.5 + round * 0.1) + R"(,"y":0.0,"z":12.25})");
            s.set_rot(R"({"x":0.0,"y":0.7071,"z":0.0,"w":0.7071})");
            s.set_info(R"({"CurCarSpeed":12.5,"GearsType":2,"EngineSpeed":1800,"SteeringWheel":32768})");
            s.set_clienttype("1");
            s.set_signal(R"({"s22":"113.2644","s23":"23.1291","s1":"1","s2":"0"})");
            frames.push_back(protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, s).Value());
        }
    }
    return frames;
}

void BM_MotionDispatch(benchmark::State& state) {
    engine::Log::SetStderr(false);
    const int devices = static_cast<int>(state.range(0));
    auto& bus = qorvi::Manager::EventManager::Instance();
    // Sized once and never grown. The listeners hold a reference to it, so it has to live until
    // they are unregistered.
    std::vector<std::int64_t> received(static_cast<std::size_t>(devices), 0);
    for (int d = 0; d < devices; ++d) {
        bus.Register("DEV" + std::to_string(100000 + d),
                     qorvi::Manager::EventManager::OnEvent(
                         [&received, d](const qorvi::Manager::EventManager::Param& p) {
                             // Keeps the compiler from discarding the listener's use of the
                             // payload.
                             benchmark::DoNotOptimize(p.data());
                             ++received[static_cast<std::size_t>(d)];
                         }));
    }
    const std::vector<std::string> frames = MotionFrames(devices, 4);
    for (auto _ : state) {
        // One iteration queues the whole batch and then drains it, so both halves are timed: 400
        // frames with 100 devices, 4,000 with 1,000.
        for (const auto& f : frames) MessageFactory::OnMessage(f);   // as the I/O thread queues them
        MessageFactory::DrainQueue();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
    // kIsRate divides this total by the measured time, which turns the count into frames per
    // second.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames.size()), benchmark::Counter::kIsRate);
    // The bus is shared by the whole process and outlives this call. A listener left behind would
    // write through a dangling reference when the next run sends to the same ids.
    for (int d = 0; d < devices; ++d) bus.UnRegister("DEV" + std::to_string(100000 + d));
}

BENCHMARK(BM_MotionDispatch)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

GS_BENCHMARK_MAIN()
