#pragma once
// One INI-style settings text in memory: typed reads by section and key,
// recorded writes, and a flush that writes the changes back into the text
// (and its file) keeping comments, blank lines, other lines and their order.
// Every member takes the instance's lock, so threads may share an instance.
// A file is always replaced through a temporary file and a rename.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/ordered_map.hpp>

#include "foundation/DateTime.h"

namespace qorvi::Util {

class INIUtil {
public:
    // A packaged text resource: its name and its text.
    struct TextResource {
        std::string name;
        std::string text;
    };
    using KeyMap = nlohmann::ordered_map<std::string, std::string>;
    using SectionMap = nlohmann::ordered_map<std::string, KeyMap>;

    INIUtil() = default;
    virtual ~INIUtil() = default;

    // 1 when Open was given no resource.
    int32_t Error() const;

    std::optional<std::string> FileName() const;
    void SetFileName(std::optional<std::string> fileName);
    std::optional<std::string> IniString() const;
    void SetIniString(std::optional<std::string> iniString);

    // The file's text (created empty when missing); file errors raise std::runtime_error.
    void Open(const std::string& path);
    // The same-named file in the persistent data folder when it exists, else
    // the resource's text; no resource sets Error to 1 and an empty text.
    void Open(const TextResource* resource);
    void OpenFromString(std::string_view str);
    void Initialize(std::optional<std::string> iniString, bool autoFlush);
    // Reloads the values from the text; pending changes are dropped.
    void Refresh();

    bool IsSectionExists(std::string_view sectionName) const;
    bool IsKeyExists(std::string_view sectionName, std::string_view key) const;

    std::string ReadValue(std::string_view sectionName, std::string_view key, std::string_view defaultValue) const;
    std::string ReadValue(std::string_view sectionName, std::string_view key, const char* defaultValue) const {
        return ReadValue(sectionName, key, std::string_view(defaultValue ? defaultValue : ""));
    }
    std::string ReadValue(std::string_view sectionName, std::string_view key, const std::string& defaultValue) const {
        return ReadValue(sectionName, key, std::string_view(defaultValue));
    }
    bool ReadValue(std::string_view sectionName, std::string_view key, bool defaultValue) const;
    int32_t ReadValue(std::string_view sectionName, std::string_view key, int32_t defaultValue) const;
    int64_t ReadValue(std::string_view sectionName, std::string_view key, int64_t defaultValue) const;
    float ReadValue(std::string_view sectionName, std::string_view key, float defaultValue) const;
    double ReadValue(std::string_view sectionName, std::string_view key, double defaultValue) const;
    std::optional<std::vector<float>> ReadValue(std::string_view sectionName, std::string_view key,
                                                const std::optional<std::vector<float>>& defaultValue) const;
    std::optional<std::vector<uint8_t>> ReadValue(std::string_view sectionName, std::string_view key,
                                                  const std::optional<std::vector<uint8_t>>& defaultValue) const;
    DateTime ReadValue(std::string_view sectionName, std::string_view key, const DateTime& defaultValue) const;

    void WriteValue(std::string_view sectionName, std::string_view key, std::string_view value);
    void WriteValue(std::string_view sectionName, std::string_view key, const char* value) {
        WriteValue(sectionName, key, std::string_view(value ? value : ""));
    }
    void WriteValue(std::string_view sectionName, std::string_view key, const std::string& value) {
        WriteValue(sectionName, key, std::string_view(value));
    }
    void WriteValue(std::string_view sectionName, std::string_view key, bool value);
    void WriteValue(std::string_view sectionName, std::string_view key, int32_t value);
    void WriteValue(std::string_view sectionName, std::string_view key, int64_t value);
    void WriteValue(std::string_view sectionName, std::string_view key, double value);
    void WriteValue(std::string_view sectionName, std::string_view key, const std::optional<std::vector<uint8_t>>& value);
    void WriteValue(std::string_view sectionName, std::string_view key, const DateTime& value);

    // Two lower-case hexadecimal digits per byte; none for none.
    static std::optional<std::string> EncodeByteArray(const std::optional<std::vector<uint8_t>>& value);
    // Pairs of hexadecimal digits (a trailing odd character ignored); none for
    // none; FormatError for a pair that is not hexadecimal.
    static std::optional<std::vector<uint8_t>> DecodeByteArray(const std::optional<std::string>& value);

    void SectionDelete(std::string_view sectionName);
    void KeyDelete(std::string_view sectionName, std::string_view key);

    // Flushes, then drops the text and the file name.
    void Close();
    virtual std::string ToString() const;

private:
    std::optional<std::string> ReadRaw(std::string_view sectionName, std::string_view key,
                                       const std::optional<std::string>& defaultValue) const;
    void MaybeAutoFlush();
    void PerformFlush();
    static void Load(const std::string& text, SectionMap& sections);

    mutable std::recursive_mutex _lock;
    int32_t Error_ = 0;
    std::optional<std::string> FileName_;
    std::optional<std::string> IniString_;
    bool _autoFlush = false;
    SectionMap _sections;
    SectionMap _modified;
    bool _cacheModified = false;
};

}  // namespace qorvi::Util
