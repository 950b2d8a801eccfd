/*
 * Turns a source file's path into a short subsystem name, and joins a time, level, subsystem and
 * message into one log line. Subsystem first has InTree cut the path down to its part inside the
 * tree, then picks the folder from that. Format does not call Subsystem; it takes the name as
 * ready text, and neither keeps state between calls.
 */
#include "engine/app/LogLine.h"

#include <cstdio>
#include <ctime>

namespace engine {
namespace {

// This file's own path names the tree's root in the form the compiler was
// given (absolute, or relative to the build folder), as it gives every caller's.
constexpr std::string_view kSelf = __FILE__;
// Must match where this file really sits: InTree strips this suffix from kSelf to learn the root,
// and without a match only its later fallbacks apply.
constexpr std::string_view kSelfInTree = "engine/app/LogLine.cpp";
constexpr std::string_view kTopFolders[] = {"app",     "bench",  "content", "devicesim", "engine",  "foundation",
                                            "livemap", "managers", "net",   "panels",    "protocol", "tests",
                                            "vehicle"};

std::string_view InTree(std::string_view file) {
    if (kSelf.size() >= kSelfInTree.size() && kSelf.substr(kSelf.size() - kSelfInTree.size()) == kSelfInTree) {
        const std::string_view root = kSelf.substr(0, kSelf.size() - kSelfInTree.size());
        // With kSelf "/src/engine/app/LogLine.cpp" the root is "/src/", so "/src/net/A.cpp"
        // becomes "net/A.cpp".
        if (!root.empty() && file.substr(0, root.size()) == root) file.remove_prefix(root.size());
    }
    while (file.substr(0, 3) == "../" || file.substr(0, 2) == "./") file.remove_prefix(file[1] == '/' ? 2 : 3);
    if (file.empty() || file.front() != '/') return file;
    // An absolute path while this file was given relative: the first folder
    // that is one of the tree's top folders starts the tree.
    for (std::size_t at = 0; (at = file.find('/', at)) != std::string_view::npos; ++at) {
        const std::string_view rest = file.substr(at + 1);
        for (std::string_view top : kTopFolders)
            if (rest.size() > top.size() && rest.substr(0, top.size()) == top && rest[top.size()] == '/') return rest;
    }
    // An empty result means outside the tree; Subsystem turns it into "-".
    return {};
}

}  // namespace

std::string LogLine::Subsystem(std::string_view sourceFile) {
    const std::string_view rel = InTree(sourceFile);
    const auto slash = rel.find('/');
    if (rel.empty() || slash == std::string_view::npos || slash == 0) return "-";
    const std::string_view top = rel.substr(0, slash);
    if (top == "engine") {
        // "engine/http/A.cpp" gives "engine.http", while a file directly in engine gives plain
        // "engine".
        const std::string_view rest = rel.substr(slash + 1);
        const auto next = rest.find('/');
        if (next != std::string_view::npos && next > 0) return "engine." + std::string(rest.substr(0, next));
    }
    return std::string(top);
}

std::string LogLine::Format(std::chrono::system_clock::time_point when, LogLevel level, std::string_view subsystem,
                            std::string_view message) {
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    // floor rounds down even before 1970, so the remainder stays within 0 to 999: -1 ms becomes
    // second -1 and 999 ms.
    const auto secs = floor<seconds>(sinceEpoch);
    const int millis = static_cast<int>(duration_cast<milliseconds>(sinceEpoch - secs).count());
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[40];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", millis);
    std::string line;
    // Of the 16 spare bytes, brackets and spaces take 7, leaving 9 for the level name.
    line.reserve(n + 4 + subsystem.size() + message.size() + 16);
    line.append(stamp, n).append(ms);
    line.append(" [").append(LogLevelName(level)).append("] [");
    line.append(subsystem.empty() ? std::string_view("-") : subsystem).append("] ");
    line.append(message);
    return line;
}

}  // namespace engine
