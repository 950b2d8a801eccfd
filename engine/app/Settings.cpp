/*
 * Keeps settings as one flat map from dotted keys to text, filled from JSON, the command line and
 * Set, where the last write to a key wins. Typed getters parse the text on each read and return
 * the caller's fallback when it does not fit the type. One mutex guards the values, the secret
 * keys and the table. Warnings are logged with it released, because writing a log line can come
 * back here for the secrets.
 */
#include "engine/app/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/app/SettingsTable.h"

namespace engine {
namespace {

// Nested objects become dotted keys: {"log":{"maxTextBytes":2048}} stores "2048" under
// "log.maxTextBytes". An empty object leaves no key at all.
void Flatten(const nlohmann::json& node, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        const auto& v = it.value();
        if (v.is_object()) {
            Flatten(v, key, out);
        } else if (v.is_string()) {
            out[key] = v.get<std::string>();
        } else if (v.is_null()) {
            // The key still exists, so Has is true and GetString returns the empty text instead of
            // its fallback.
            out[key] = "";
        } else {
            out[key] = v.dump();  // numbers, booleans, arrays as their JSON text
        }
    }
}

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

template <class T>
bool ParseInteger(const std::string& text, T& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // The whole text must be used and fit T: "12px", blank text and overflow all fail.
    return ec == std::errc() && p == e && b != e;
}

bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const char* b = text.c_str();
    // strtod skips leading spaces itself; the loop below allows trailing ones, so "1.5 " parses
    // and "1.5s" does not.
    out = std::strtod(b, &end);
    while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return end != b && end && *end == '\0';
}

}  // namespace

Settings& Settings::Main() {
    static Settings* main = new Settings();  // read by the log filter until exit
    return *main;
}

bool Settings::LoadJson(std::string_view json, std::string* error) {
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false, /*ignore_comments=*/true);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = doc.is_discarded() ? "not valid JSON" : "not a JSON object";
        return false;
    }
    // Flattened without the lock, then merged in one locked step. Keys the document does not name
    // keep their values, and a rejected document changes nothing.
    std::map<std::string, std::string> flat;
    Flatten(doc, "", flat);
    std::lock_guard lock(mutex_);
    for (auto& [k, v] : flat) values_[k] = std::move(v);
    return true;
}

bool Settings::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("settings: cannot open " + path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (!LoadJson(ss.str(), &error)) {
        Log::Warning("settings: " + path + ": " + error);
        return false;
    }
    return true;
}

// Takes "--key=value" arguments and returns the others in order, including "--flag" without "="
// and "--=x" with no key. The first "=" splits, so a value may contain more of them.
std::vector<std::string> Settings::ApplyCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            auto eq = arg.find('=');
            if (eq != std::string_view::npos && eq > 2) {
                std::string key(arg.substr(2, eq - 2));
                std::string value(arg.substr(eq + 1));
                // Loaded at its place in the argument order: the file overrides options before it,
                // and options after it override the file.
                if (key == "config") LoadFile(value);
                else Set(key, std::move(value));
                continue;
            }
        }
        rest.emplace_back(arg);
    }
    return rest;
}

void Settings::Set(const std::string& key, std::string value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
}

void Settings::Remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

bool Settings::Has(const std::string& key) const {
    CheckListed(key);
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

// Secret marks go too, so MarkSecret must be called again; the table stays in place.
void Settings::Clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
    secrets_.clear();
}

std::string Settings::GetString(const std::string& key, std::string fallback) const {
    // Comes before the lock because CheckListed locks mutex_ itself and may log.
    CheckListed(key);
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int Settings::GetInt(const std::string& key, int fallback) const {
    int v = 0;
    // "3000000000" does not fit a 32-bit int and gives the fallback here, while GetInt64 returns
    // it.
    return ParseInteger(GetString(key), v) ? v : fallback;
}

long long Settings::GetInt64(const std::string& key, long long fallback) const {
    long long v = 0;
    return ParseInteger(GetString(key), v) ? v : fallback;
}

float Settings::GetFloat(const std::string& key, float fallback) const {
    double v = 0;
    return ParseDouble(GetString(key), v) ? static_cast<float>(v) : fallback;
}

double Settings::GetDouble(const std::string& key, double fallback) const {
    double v = 0;
    return ParseDouble(GetString(key), v) ? v : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) const {
    std::string v;
    {
        CheckListed(key);
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        // Lowercased so "TRUE" and "On" match below; other text, such as "2", gives the fallback.
        v = Lower(it->second);
    }
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return fallback;
}

void Settings::MarkSecret(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Stores the key, not its value, so marking may come before the value is set and later changes
    // are followed.
    secrets_.insert(key);
}

bool Settings::IsSecret(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return secrets_.count(key) != 0;
}

std::vector<std::string> Settings::SecretValues() const {
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        for (auto& key : secrets_) {
            auto it = values_.find(key);
            // Empty values are left out, since an empty text would match anywhere.
            if (it != values_.end() && !it->second.empty()) out.push_back(it->second);
        }
    }
    // Longest first, so a caller replacing in this order handles "abc123" before "abc" and leaves
    // no "123" behind. Equal texts end up adjacent, as unique needs.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::string> Settings::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

void Settings::SetTable(const SettingsTable* table) {
    std::lock_guard lock(mutex_);
    // Only the pointer is kept, so the table must outlive its use here; null turns the check off.
    table_ = table;
    unlisted_.clear();
}

void Settings::CheckListed(const std::string& key) const {
    {
        std::lock_guard lock(mutex_);
        // insert reports false for a key already noted, so each unlisted key warns once until
        // SetTable clears the set.
        if (!table_ || table_->Find(key) || !unlisted_.insert(key).second) return;
    }
    // Outside the lock: the log's redaction filter reads the secrets.
    Log::Warning("settings: \"" + key + "\" is read but not in the settings table");
}

}  // namespace engine
