#pragma once
// Profile-string access to an INI file (section headers in square brackets,
// key=value lines below them). Both operations leave a missing file alone.
#include <string>

namespace NewSimulator {

class OperateIniFile {
public:
    // Empty text when the file does not exist; otherwise the key's value, or
    // NoText when the section or key is absent; at most 1023 characters.
    static std::string ReadIniData(const std::string& Section, const std::string& Key, const std::string& NoText,
                                   const std::string& iniFilePath);
    // False when the file does not exist; otherwise writes the key (creating
    // the section or key) and tells whether the write succeeded.
    static bool WriteIniData(const std::string& Section, const std::string& Key, const std::string& Value,
                             const std::string& iniFilePath);
};

}  // namespace NewSimulator
