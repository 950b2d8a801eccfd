#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/HeapTrim.h"

using groundscreen::HeapTrim;

namespace {

constexpr std::size_t kMb = 1024 * 1024;

struct TrimCase {
    const char* name;
    std::vector<std::pair<double, double>> frames;  // time of the frame, resident MB then
    double shrinksBy;                               // MB a trim returns
    int trims;
};

class HeapTrimPolicy : public testing::TestWithParam<TrimCase> {};

TEST_P(HeapTrimPolicy, TrimsFirstThenOnlyAfterTheProcessGrew) {
    const TrimCase& c = GetParam();
    double resident = 0.0;
    int called = 0;
    HeapTrim trim({.everySeconds = 5.0, .growthBytes = 16 * kMb},
                  [&] { return static_cast<std::size_t>(resident * kMb); },
                  [&] {
                      ++called;
                      resident -= c.shrinksBy;
                  });
    for (auto [t, mb] : c.frames) {
        resident = mb;
        trim.OnFrame(t);
    }
    EXPECT_EQ(called, c.trims);
    EXPECT_EQ(trim.trims(), c.trims);
}

// A trim returns `shrinksBy` MB: 200 MB become 150 MB, growth past 166 trims
// again. Without growth the trims come at 105, 115, 135, 175 s (gaps double)
// up to the longest gap (300 s).
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapTrimPolicy,
    testing::Values(TrimCase{"FirstFrameOnlySetsTheClock", {{100.0, 200.0}}, 50.0, 0},
                    TrimCase{"NotBeforeTheInterval", {{100.0, 200.0}, {101.0, 200.0}, {104.9, 200.0}}, 50.0, 0},
                    TrimCase{"TheFirstLookTrims", {{100.0, 200.0}, {105.0, 200.0}, {105.1, 200.0}}, 50.0, 1},
                    TrimCase{"NotAgainWhileTheProcessStaysSmall",
                             {{100.0, 200.0}, {105.0, 200.0}, {110.0, 150.0}, {114.9, 166.0}}, 50.0, 1},
                    TrimCase{"AgainOnceItGrew", {{100.0, 200.0}, {105.0, 200.0}, {110.0, 167.0}}, 50.0, 2},
                    TrimCase{"GapsDoubleWithoutGrowth",
                             {{100.0, 200.0}, {105.0, 200.0}, {110.0, 150.0}, {115.0, 150.0}, {120.0, 150.0},
                              {130.0, 150.0}, {135.0, 150.0}, {170.0, 150.0}, {175.0, 150.0}},
                             0.0, 4},
                    TrimCase{"TheLongestGapHolds",
                             {{0.0, 60.0}, {5.0, 60.0}, {15.0, 60.0}, {35.0, 60.0}, {75.0, 60.0}, {155.0, 60.0},
                              {315.0, 60.0}, {615.0, 60.0}, {910.0, 60.0}, {915.0, 60.0}},
                             0.0, 8}),
    [](const auto& info) { return std::string(info.param.name); });

double RssAnonMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024.0;
    return -1.0;
}

// Clang says it builds with AddressSanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GS_CLANG_ASAN 1
#endif
#endif
#ifndef GS_CLANG_ASAN
#define GS_CLANG_ASAN 0
#endif

// The real trimmer: memory freed in the middle of the heap (blocks kept
// between the freed ones, so free() cannot give it back itself) leaves the
// process once it trims.
TEST(HeapTrim, FreedHeapMemoryLeavesTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || GS_CLANG_ASAN
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in quarantine, not malloc's heap";
#endif
    constexpr int kBlocks = 512;
    constexpr std::size_t kBlock = 64 * 1024;  // below the size malloc maps on its own
    std::vector<char*> freed, kept;
    for (int i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        for (std::size_t b = 0; b < kBlock; b += 4096) block[b] = 1;  // touched: resident
        freed.push_back(block);
        kept.push_back(static_cast<char*>(std::malloc(64)));
    }
    for (char* block : freed) std::free(block);
    const double before = RssAnonMb();
    ASSERT_GT(before, 0.0);

    HeapTrim trim;
    trim.OnFrame(0.0);
    EXPECT_TRUE(trim.OnFrame(5.0)) << "the first look trims";
    const double after = RssAnonMb();
    EXPECT_LT(after, before - 16.0) << "before " << before << " MB, after " << after << " MB";
    for (char* block : kept) std::free(block);
}

}  // namespace
