#pragma once
// File helpers of the patcher: writing a whole file, and turning names that
// come from a list or a URL into paths only when they stay inside a folder.
#include <optional>
#include <string>
#include <string_view>

class FileTool {
public:
    // Creates the folder when missing and replaces the file with `bytes`
    // (through a temporary beside it, so a crash leaves the old or the new
    // file). False, logged, when it cannot.
    static bool CreateFile(const std::string& filePath, std::string_view bytes);

    // folder + "/" + name when `name` is a safe relative name: not empty, not
    // absolute, no "\\", no NUL, no "." or ".." component, no empty component;
    // with `allowFolders` false it must also be one component. None otherwise.
    static std::optional<std::string> SafeJoin(const std::string& folder, std::string_view name, bool allowFolders);
    static bool IsSafeName(std::string_view name, bool allowFolders);
};
