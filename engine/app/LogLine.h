#pragma once
// The text of one log line on standard error and in the log file:
//   "2026-12-27 14:03:07.042 [info] [net] 当前httpUrl:http://127.0.0.1:18080"
// local time to the millisecond, the level, the subsystem, then the message
// as the code wrote it. Sinks added with Log::AddSink get the message alone.
#include <chrono>
#include <string>
#include <string_view>

#include "engine/app/Log.h"

namespace engine {

class LogLine {
public:
    LogLine() = delete;

    static std::string Format(std::chrono::system_clock::time_point when, LogLevel level, std::string_view subsystem,
                              std::string_view message);

    // The subsystem of a source file of this tree: its top folder ("net",
    // "livemap", "app"), for the engine the engine's part ("engine.http");
    // "-" for a file outside the tree.
    static std::string Subsystem(std::string_view sourceFile);
};

}  // namespace engine
