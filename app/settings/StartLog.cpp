/*
 * Applies the log settings to the process-wide log, the level first and then the file if one is
 * named. Code 2 here means a value out of range, code 3 a file that can't be opened. When a file
 * setting is refused, the new level is already in force.
 */
#include "app/settings/StartLog.h"

#include "engine/app/Log.h"

namespace groundscreen {

std::optional<SettingsFailure> StartLog(const engine::Settings& settings) {
    const std::string level = settings.GetString("log.level", "info");
    if (level == "debug") engine::Log::SetMinLevel(engine::LogLevel::Debug);
    else if (level == "info") engine::Log::SetMinLevel(engine::LogLevel::Info);
    else if (level == "warning") engine::Log::SetMinLevel(engine::LogLevel::Warning);
    else if (level == "error") engine::Log::SetMinLevel(engine::LogLevel::Error);
    else return SettingsFailure{2, "log.level must be debug, info, warning or error, not \"" + level + "\""};

    const std::string file = settings.GetString("log.file");
    if (file.empty()) return std::nullopt;
    const long long maxBytes = settings.GetInt64("log.fileMaxBytes", 10 * 1024 * 1024);
    const int count = settings.GetInt("log.fileCount", 3);
    // Both limits are checked before the casts below, where a negative number would wrap to a huge
    // size. They are not looked at when no file is named.
    if (maxBytes < 1024) return SettingsFailure{2, "log.fileMaxBytes must be at least 1024"};
    if (count < 0 || count > 100) return SettingsFailure{2, "log.fileCount must be 0 to 100"};
    if (!engine::Log::SetFile(file, static_cast<std::size_t>(maxBytes), static_cast<std::size_t>(count)))
        return SettingsFailure{3, "cannot open the log file " + file};
    return std::nullopt;
}

}  // namespace groundscreen
