#pragma once
// The calling thread's CPU time: on a shared machine other work only adds
// wall time, so the benchmarks report this beside it.
#include <ctime>

namespace bench {

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace bench
