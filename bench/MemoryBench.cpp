// Resident memory of this process with 500 cars on the ground after ten
// seconds of 30 fps frames, each car receiving 10 motion samples a second
// through the dispatcher. Run on its own: the peak counts the whole process.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchGround.h"

namespace {

constexpr float kDt = 1.0f / 30;

// A "VmRSS"-style line of /proc/self/status in megabytes (0 when absent).
double StatusMb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) != 0) continue;
        return std::stod(line.substr(key.size() + 1)) / 1024.0;   // kB
    }
    return 0;
}

void BM_ResidentMemory(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    const double before = StatusMb("VmRSS");
    for (auto _ : state) {
        bench::Ground ground(devices, true);
        MessageFactory::Instance();
        std::vector<std::string> frames;
        for (int d = 0; d < devices; ++d) frames.push_back(bench::MakeFrame(d, 0));
        for (int frame = 0; frame < 300; ++frame) {
            for (int d = frame % 3; d < devices; d += 3) MessageFactory::OnMessage(frames[d]);
            ground.loop.Step(kDt);
        }
        if (!ground.AllPlaced()) state.SkipWithError("the samples did not reach the cars");
        state.counters["VmRSS_MB"] = StatusMb("VmRSS");
        state.counters["VmHWM_MB"] = StatusMb("VmHWM");
        state.counters["VmRSS_before_MB"] = before;
    }
    state.counters["cars"] = devices;
}
BENCHMARK(BM_ResidentMemory)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

GS_BENCHMARK_MAIN()
