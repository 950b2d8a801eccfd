#pragma once
// The logging, identity and time members of RobotCommonHelper: one shape for
// every diagnostic line, "#tag#message, time, frame" at information level and
// "tag message, time, frame" at warning and error level.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundation/CompositeFormat.h"
#include "foundation/LogType.h"

class RobotCommonLog {
public:
    // With values, `msg` is composite-formatted first (FormatError reaches the
    // caller and nothing is written); without, braces in it stay as they are.
    // Assert and Exception write nothing.
    static void Trace(std::string_view tag, LogType logtype, std::string_view msg,
                      std::span<const FormatArg> args = {});
    static void Trace(std::string_view tag, LogType logtype, std::string_view msg,
                      std::initializer_list<FormatArg> args) {
        Trace(tag, logtype, msg, std::span<const FormatArg>(args.begin(), args.size()));
    }
    static void Error(std::string_view tag, std::string_view msg, std::span<const FormatArg> args = {});
    static void Error(std::string_view tag, std::string_view msg, std::initializer_list<FormatArg> args) {
        Error(tag, msg, std::span<const FormatArg>(args.begin(), args.size()));
    }
    static void Warning(std::string_view tag, std::string_view msg, std::span<const FormatArg> args = {});
    static void Warning(std::string_view tag, std::string_view msg, std::initializer_list<FormatArg> args) {
        Warning(tag, msg, std::span<const FormatArg>(args.begin(), args.size()));
    }

    // Local now as "yyyy-MM-dd HH:mm:ss:fff" (always 23 characters).
    static std::string GetCurrTime();
    // Local now, hours and minutes.
    static std::string GetCurrentSysTime();
    static std::string GetDeviceID();
    static std::string GetAppVersion() { return "0.0.0"; }
    static std::string GetPatchVer();

    // Where the frame number of a line comes from; empty: the engine's frame count.
    static void SetFrameCountSource(std::function<int64_t()> source);
    static int64_t FrameCount();

protected:
    static std::string FormatLog(bool isTrace, std::string_view tag, std::string_view msg,
                                 std::span<const FormatArg> args);

private:
    static void SendRequest() {}
};
