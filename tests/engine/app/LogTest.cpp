/*
 * Checks what happens to a log line between the call and the sinks: the filter, the minimum level,
 * and calls from several threads at once. A LogCapture collects the lines to compare. Filter and
 * level are static, so each test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/app/Log.h"

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(Log, FilterRunsBeforeEverySink) {
    Log::SetStderr(false);
    LogCapture capture;
    Log::SetFilter([](std::string_view text) {
        std::string s(text);
        auto at = s.find("secret");
        if (at != std::string::npos) s.replace(at, 6, "***");
        return s;
    });
    Log::Info("key=secret");
    Log::SetFilter(nullptr);
    EXPECT_TRUE(capture.Contains("key=***"));
    EXPECT_FALSE(capture.Contains("secret"));
}

TEST(Log, LinesFromManyThreadsAreWholeAndCounted) {
    Log::SetStderr(false);
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i) Log::Info("thread " + std::to_string(t) + " line");
        });
    for (auto& th : threads) th.join();
    // 4 threads with 250 lines each make 1000; a lost or broken line would lower the count.
    EXPECT_EQ(capture.Count(" line"), 1000u);
}

TEST(Log, MinLevelDropsLowerLines) {
    Log::SetStderr(false);
    LogCapture capture;
    Log::SetMinLevel(LogLevel::Warning);
    Log::Info("quiet");
    Log::Error("loud");
    Log::SetMinLevel(LogLevel::Debug);
    EXPECT_FALSE(capture.Contains("quiet"));
    EXPECT_TRUE(capture.Contains("loud"));
}
