#pragma once
// Key-value preferences kept across runs. Every change is written through
// to one JSON file by an atomic replace (AtomicFile), so a crash or a kill at
// any moment leaves the file with either the previous or the new content.
// A key holds one type; reading it as another type gives the default.
// Thread-safe.
#include <string>

namespace engine {

class Preferences {
public:
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes pending changes; false (and a log line) when the write failed.
    static bool Save();

    // Write each change at once (default) or only on Save().
    static void SetWriteThrough(bool on);

    // The file in use: persistentDataPath()/"preferences.json" unless set.
    // UseFile drops what is in memory and loads the given file.
    static std::string FilePath();
    static void UseFile(const std::string& path);
};

}  // namespace engine
