/*
 * Looks at the clock each frame and, once a look is due, trims the heap if the doubling schedule
 * has come round or resident memory has grown past a margin.
 */
#include "app/HeapTrim.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/core/Loop.h"
#include "engine/core/Time.h"

namespace groundscreen {
namespace {

// The second field of statm is the resident size in pages. A failed read gives 0, which never
// counts as growth, so then only the schedule trims.
std::size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

HeapTrim::HeapTrim() : HeapTrim(Options{}, ResidentBytes, [] { malloc_trim(0); }) {}

HeapTrim::HeapTrim(Options options, Resident resident, Trim trim)
    : options_(options), resident_(std::move(resident)), trim_(std::move(trim)) {}

bool HeapTrim::OnFrame(double now) {
    // The first frame only sets the clock: start-up is still settling.
    if (next_ < 0.0) {
        next_ = scheduled_ = now + options_.everySeconds;
        gap_ = options_.everySeconds;
        return false;
    }
    if (now < next_) return false;
    next_ = now + options_.everySeconds;
    // With the defaults and a first frame at 0 s, trims fall at about 5, 15, 35 and 75 s. A trim
    // caused by growth leaves this schedule as it was.
    if (now >= scheduled_) {
        gap_ = std::min(gap_ * 2.0, options_.longestGapSeconds);
        scheduled_ = now + gap_;
    } else if (resident_() <= afterTrim_ + options_.growthBytes) {
        return false;
    }
    trim_();
    ++trims_;
    afterTrim_ = resident_();
    return true;
}

void HeapTrim::Install(engine::Loop& loop) {
    loop.EndOfFrame().Add([trim = std::make_shared<HeapTrim>()] { trim->OnFrame(engine::Time::UnscaledTime()); });
}

}  // namespace groundscreen
