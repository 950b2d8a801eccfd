/*
 * Builds each diagnostic line in one place and hands it to the engine log at the matching level.
 * Trace, Error and Warning pass through FormatLog, which adds the local time and a frame number.
 * That number comes from a replaceable process-wide source guarded by a mutex.
 */
#include "foundation/RobotCommonLog.h"

#include <mutex>

#include "engine/app/Log.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Time.h"
#include "foundation/DateTime.h"

namespace {

std::mutex& FrameMutex() { static std::mutex m; return m; }
// Function-local, so it is constructed on first use and a line logged during static initialisation
// still finds it.
std::function<int64_t()>& FrameSource() { static std::function<int64_t()> f; return f; }

}  // namespace

void RobotCommonLog::SetFrameCountSource(std::function<int64_t()> source) {
    std::lock_guard lock(FrameMutex());
    FrameSource() = std::move(source);
}

int64_t RobotCommonLog::FrameCount() {
    // Copied under the lock but called after its release: a source that itself calls
    // SetFrameCountSource would otherwise deadlock on the non-recursive mutex.
    std::function<int64_t()> f;
    {
        std::lock_guard lock(FrameMutex());
        f = FrameSource();
    }
    return f ? f() : engine::Time::FrameCount();
}

std::string RobotCommonLog::FormatLog(bool isTrace, std::string_view tag, std::string_view msg,
                                      std::span<const FormatArg> args) {
    // The caller's text is formatted first and then inserted as a value, so its braces are not
    // read as items of the outer pattern. Tag "Net" and text "up" give "#Net#up, time, frame" when
    // isTrace is set.
    std::string message = args.empty() ? std::string(msg) : CompositeFormat::Format(msg, args);
    const FormatArg values[] = {std::string(tag), std::move(message), GetCurrTime(), FrameCount()};
    return CompositeFormat::Format(isTrace ? "#{0}#{1}, {2}, {3}" : "{0} {1}, {2}, {3}", values);
}

void RobotCommonLog::Trace(std::string_view tag, LogType logtype, std::string_view msg,
                           std::span<const FormatArg> args) {
    switch (logtype) {
        case LogType::Error: engine::Log::Error(FormatLog(false, tag, msg, args)); break;
        case LogType::Warning: engine::Log::Warning(FormatLog(false, tag, msg, args)); break;
        case LogType::Log: engine::Log::Info(FormatLog(true, tag, msg, args)); break;
        // FormatLog runs only inside the cases above, so a malformed msg raises nothing at these
        // two levels.
        case LogType::Assert:
        case LogType::Exception: break;
    }
}

void RobotCommonLog::Error(std::string_view tag, std::string_view msg, std::span<const FormatArg> args) {
    engine::Log::Error(FormatLog(false, tag, msg, args));
}

void RobotCommonLog::Warning(std::string_view tag, std::string_view msg, std::span<const FormatArg> args) {
    engine::Log::Warning(FormatLog(false, tag, msg, args));
}

std::string RobotCommonLog::GetCurrTime() { return DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss:fff"); }

std::string RobotCommonLog::GetCurrentSysTime() { return DateTime::Now().ToString("HH:mm"); }

std::string RobotCommonLog::GetDeviceID() { return engine::SystemInfo::deviceUniqueIdentifier(); }

std::string RobotCommonLog::GetPatchVer() {
    Trace("RobotCommonHelper", LogType::Log, "Varnok Tips: Local PatchVer=");
    return "";
}
