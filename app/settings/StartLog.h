#pragma once
// Applies the log settings: "log.level", and "log.file" rotated at
// "log.fileMaxBytes" keeping "log.fileCount" older files.
#include <optional>

#include "app/settings/LoadSettings.h"

namespace groundscreen {

// 2: a level that is not debug, info, warning or error, or a bad size;
// 3: a log file that cannot be opened (named).
std::optional<SettingsFailure> StartLog(const engine::Settings& settings);

}  // namespace groundscreen
