#pragma once
// Key -> text settings: loaded from a JSON file, overridden from the command
// line, read through typed getters with defaults. Keys marked secret keep
// their values out of every log line (see SecretValues).
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SettingsTable;

class Settings {
public:
    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The process-wide settings the app fills at start.
    static Settings& Main();

    // Reads a JSON object (// and /* */ comments allowed); texts, numbers and booleans become texts, nested
    // objects become "outer.inner" keys. Existing keys are overwritten.
    // False (and a logged warning) when the file is missing or not an object.
    bool LoadFile(const std::string& path);
    bool LoadJson(std::string_view json, std::string* error = nullptr);

    // "--key=value" arguments set keys; "--config=path" loads a file first.
    // Returns the arguments it did not consume (argv[0] excluded).
    std::vector<std::string> ApplyCommandLine(int argc, const char* const* argv);

    void Set(const std::string& key, std::string value);
    void Remove(const std::string& key);
    bool Has(const std::string& key) const;
    void Clear();

    std::string GetString(const std::string& key, std::string fallback = {}) const;
    int GetInt(const std::string& key, int fallback = 0) const;
    long long GetInt64(const std::string& key, long long fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    double GetDouble(const std::string& key, double fallback = 0.0) const;
    // "1", "true", "yes", "on" (any case) are true; "0", "false", "no", "off" false.
    bool GetBool(const std::string& key, bool fallback = false) const;

    // A secret is an ordinary setting whose value never reaches a log.
    void MarkSecret(const std::string& key);
    bool IsSecret(const std::string& key) const;
    // Non-empty values of the secret keys, longest first (so a filter that
    // replaces them one after another never leaves a tail of a longer one).
    std::vector<std::string> SecretValues() const;

    std::vector<std::string> Keys() const;

    // While a table is set, reading a key it does not list logs one warning
    // per key ("... is read but not in the settings table"), so a new key
    // that was never registered shows in the first run. Null: no check.
    void SetTable(const SettingsTable* table);

private:
    void CheckListed(const std::string& key) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
    std::set<std::string> secrets_;
    const SettingsTable* table_ = nullptr;
    mutable std::set<std::string> unlisted_;
};

}  // namespace engine
