/*
 * Merges the sources of settings in rising priority, each Set replacing what an earlier source
 * gave. With log.level "info" in the file and "debug" from the named option, "debug" stays.
 * Success is an empty optional; a failure carries the exit code and the message to show.
 */
#include "app/settings/LoadSettings.h"

#include <fstream>
#include <sstream>

namespace groundscreen {

std::optional<SettingsFailure> LoadSettings(const CommandLine& line, const engine::SettingsTable& table,
                                            engine::Settings& settings) {
    // Secrets are marked before any value arrives, so a key is already known as secret when it is
    // set.
    table.MarkSecrets(settings);
    if (!line.configFile.empty()) {
        std::ifstream in(line.configFile, std::ios::binary);
        if (!in) return SettingsFailure{3, "cannot read settings file " + line.configFile};
        std::stringstream text;
        text << in.rdbuf();
        // Checked whole before any key is taken, so a refused file changes nothing.
        engine::Settings file;
        std::string error;
        if (!file.LoadJson(text.str(), &error))
            return SettingsFailure{3, "cannot read settings file " + line.configFile + ": " + error};
        const auto keys = file.Keys();
        if (auto unknown = table.UnknownKeys(keys); !unknown.empty())
            return SettingsFailure{2, "unknown setting \"" + unknown.front() + "\" in " + line.configFile +
                                          " (groundscreen --print-settings lists every key)"};
        for (auto& key : keys) settings.Set(key, file.GetString(key));
    }
    // Unlike the file, these are checked one at a time, so keys ahead of an unknown one are
    // already set when it is refused.
    for (auto& [key, value] : line.settings) {
        if (!table.Find(key))
            return SettingsFailure{2, "unknown setting \"--" + key + "\" (groundscreen --print-settings lists every key)"};
        settings.Set(key, value);
    }
    if (!line.packagedDir.empty()) settings.Set("packagedDataPath", line.packagedDir);
    if (!line.dataDir.empty()) settings.Set("persistentDataPath", line.dataDir);
    // Only "ios" selects IPhonePlayer; any other non-empty name becomes Android.
    if (!line.platform.empty()) settings.Set("platform", line.platform == "ios" ? "IPhonePlayer" : "Android");
    if (!line.logLevel.empty()) settings.Set("log.level", line.logLevel);
    if (!line.logFile.empty()) settings.Set("log.file", line.logFile);
    return std::nullopt;
}

}  // namespace groundscreen
