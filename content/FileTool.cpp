/*
 * Writes whole files for the patcher and decides whether a name from outside may become a path.
 * The name check works on the text alone and never asks the file system, so it also serves for
 * files that do not exist yet.
 */
#include "content/FileTool.h"

#include <filesystem>
#include <system_error>

#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"

bool FileTool::CreateFile(const std::string& filePath, std::string_view bytes) {
    std::error_code ec;
    std::filesystem::path path(filePath);
    // A bare file name has no parent to create. An error from creating the folder is not tested
    // here; the result of the write decides.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (!engine::AtomicFile::Write(filePath, bytes, &error)) {
        engine::Log::Error("CreateFile " + filePath + ": " + error);
        return false;
    }
    return true;
}

bool FileTool::IsSafeName(std::string_view name, bool allowFolders) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    std::size_t start = 0;
    int components = 0;
    // The bound is inclusive so that a trailing slash is caught: "a/" yields "a" and then an empty
    // part at the end, which is refused. "a/b" counts two components and passes only with
    // allowFolders.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        ++components;
        start = end + 1;
        if (end == name.size()) break;
    }
    return allowFolders || components == 1;
}

std::optional<std::string> FileTool::SafeJoin(const std::string& folder, std::string_view name, bool allowFolders) {
    if (!IsSafeName(name, allowFolders)) return std::nullopt;
    return folder + "/" + std::string(name);
}
