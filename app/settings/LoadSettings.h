#pragma once
// Fills the settings from the command line: the --config file, then the
// "--key=value" settings, then the named options that stand for a key. A key
// the table does not list is refused by name, wherever it comes from.
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "engine/app/Settings.h"
#include "engine/app/SettingsTable.h"

namespace groundscreen {

struct SettingsFailure {
    int exitCode = 0;  // 2: an unknown key; 3: an unreadable file
    std::string message;
};

// Keys are not filled from each other yet (SettingsTable::FillDerived), so
// --print-settings shows only what was given.
std::optional<SettingsFailure> LoadSettings(const CommandLine& line, const engine::SettingsTable& table,
                                            engine::Settings& settings);

}  // namespace groundscreen
