/*
 * Wraps INIUtil so that callers see plain results instead of its standard exceptions. Both
 * operations test for the file first, then open a fresh INIUtil for the single access.
 */
#include "vehicle/simulator/OperateIniFile.h"

#include <exception>
#include <filesystem>

#include "foundation/INIUtil.h"

namespace NewSimulator {

namespace {
constexpr std::size_t kMaxValue = 1023;

bool IsFile(const std::string& path) {
    // With the error code overload a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

std::string OperateIniFile::ReadIniData(const std::string& Section, const std::string& Key, const std::string& NoText,
                                        const std::string& iniFilePath) {
    if (!IsFile(iniFilePath)) return "";
    try {
        qorvi::Util::INIUtil ini;
        ini.Open(iniFilePath);
        std::string value = ini.ReadValue(Section, Key, NoText);
        if (value.size() > kMaxValue) value.resize(kMaxValue);
        return value;
    } catch (const std::exception&) {
        // A failed read gives the default, cut to the same length, whereas a missing file gives
        // empty text.
        return NoText.substr(0, kMaxValue);
    }
}

bool OperateIniFile::WriteIniData(const std::string& Section, const std::string& Key, const std::string& Value,
                                  const std::string& iniFilePath) {
    if (!IsFile(iniFilePath)) return false;
    try {
        qorvi::Util::INIUtil ini;
        ini.Open(iniFilePath);
        ini.WriteValue(Section, Key, Value);
        // Close stays inside the try, so an exception from it also reports false.
        ini.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace NewSimulator
