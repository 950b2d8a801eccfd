/*
 * Keeps preferences in one in-memory JSON object backed by a file. Public calls go through Read or
 * Change, or take the lock themselves, and the file is loaded on first need. A change marks the
 * state dirty, and Flush writes the whole object out, either at once or when Save is called. One
 * mutex covers the memory and the file access together.
 */
#include "engine/app/Preferences.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"

namespace engine {
namespace {

struct PrefsState {
    std::mutex mutex;
    // Empty until the first load picks the default or UseFile sets one; Flush dereferences it, so
    // EnsureLoaded must run first.
    std::optional<std::string> path;
    bool loaded = false;
    bool dirty = false;
    bool writeThrough = true;
    nlohmann::json values = nlohmann::json::object();
};

PrefsState& S() {
    // Never deleted, so calls made during static destruction at exit still find it.
    static PrefsState* s = new PrefsState();
    return *s;
}

// Called with the lock held.
void EnsureLoaded(PrefsState& s) {
    if (s.loaded) return;
    // Set before reading, so a missing or malformed file counts as loaded and empty, and is not
    // read again on each access.
    s.loaded = true;
    if (!s.path) s.path = (std::filesystem::path(Application::persistentDataPath()) / "preferences.json").string();
    s.values = nlohmann::json::object();
    auto text = AtomicFile::Read(*s.path);
    if (!text) return;
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Warning("preferences: " + *s.path + " is not a JSON object; starting empty");
        return;
    }
    s.values = std::move(doc);
}

// Called with the lock held.
bool Flush(PrefsState& s) {
    if (!s.dirty) return true;
    std::string error;
    if (!AtomicFile::Write(*s.path, s.values.dump(1, '\t'), &error)) {
        Log::Error("preferences: save " + *s.path + ": " + error);
        return false;
    }
    // Cleared only after a successful write, so a failed one is tried again by the next
    // write-through change or Save.
    s.dirty = false;
    return true;
}

// The callback runs with the lock held, so it must not call back into Preferences. The state turns
// dirty even if the callback altered nothing, such as erasing an absent key.
template <class F>
void Change(F&& change) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    change(s.values);
    s.dirty = true;
    if (s.writeThrough) Flush(s);
}

template <class F>
auto Read(F&& read) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return read(s.values);
}

}  // namespace

std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
    return Read([&](const nlohmann::json& v) {
        auto it = v.find(key);
        return (it != v.end() && it->is_string()) ? it->get<std::string>() : fallback;
    });
}

int Preferences::GetInt(const std::string& key, int fallback) {
    return Read([&](const nlohmann::json& v) {
        auto it = v.find(key);
        return (it != v.end() && it->is_number_integer()) ? it->get<int>() : fallback;
    });
}

float Preferences::GetFloat(const std::string& key, float fallback) {
    return Read([&](const nlohmann::json& v) {
        auto it = v.find(key);
        // Integers do not count as floats here: a key set with SetInt gives the fallback.
        return (it != v.end() && it->is_number_float()) ? static_cast<float>(it->get<double>()) : fallback;
    });
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    Change([&](nlohmann::json& v) { v[key] = value; });
}

void Preferences::SetInt(const std::string& key, int value) {
    Change([&](nlohmann::json& v) { v[key] = value; });
}

void Preferences::SetFloat(const std::string& key, float value) {
    // A whole number such as 2 is dumped as 2.0, so it loads back as a float and GetFloat still
    // accepts it.
    Change([&](nlohmann::json& v) { v[key] = static_cast<double>(value); });
}

bool Preferences::HasKey(const std::string& key) {
    return Read([&](const nlohmann::json& v) { return v.contains(key); });
}

void Preferences::DeleteKey(const std::string& key) {
    Change([&](nlohmann::json& v) { v.erase(key); });
}

void Preferences::DeleteAll() {
    Change([&](nlohmann::json& v) { v = nlohmann::json::object(); });
}

bool Preferences::Save() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return Flush(s);
}

void Preferences::SetWriteThrough(bool on) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.writeThrough = on;
}

std::string Preferences::FilePath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return *s.path;
}

void Preferences::UseFile(const std::string& path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.path = path;
    s.loaded = false;
    // Unsaved changes belong to the previous file and must not be flushed into the new one.
    s.dirty = false;
    EnsureLoaded(s);
}

}  // namespace engine
