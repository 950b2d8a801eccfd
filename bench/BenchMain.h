#pragma once
// main() for the benchmark programs. Debian's Google Benchmark takes
// --benchmark_min_time as a bare number of seconds; newer versions write
// "1s". Both are accepted here.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

inline int Main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const std::string flag = "--benchmark_min_time=";
    for (std::string& a : args)
        if (a.rfind(flag, 0) == 0 && a.size() > flag.size() && a.back() == 's' && a.find('x') == std::string::npos)
            a.pop_back();
    std::vector<char*> ptrs;
    for (std::string& a : args) ptrs.push_back(a.data());
    int n = static_cast<int>(ptrs.size());
    benchmark::Initialize(&n, ptrs.data());
    if (benchmark::ReportUnrecognizedArguments(n, ptrs.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

#define GS_BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return bench::Main(argc, argv); }
