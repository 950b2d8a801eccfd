/*
 * Builds rich-text colour tags and minute:second texts, and opens folders through a replaceable
 * opener. The opener is one process-wide function guarded by a mutex: OpenDirectory checks the
 * folder, makes its path absolute, copies the opener under the lock and calls the copy, or spawns
 * the desktop opener when none is set.
 */
#include "foundation/DeveloperExtension.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/app/Log.h"
#include "engine/math/ColorUtility.h"

extern char** environ;

namespace {

std::mutex gOpenerMutex;
DeveloperExtension::Opener gOpener;

// xdg-open with the folder as its only argument, started directly (no
// shell); a helper thread reaps it.
void SpawnDesktopOpener(const std::string& folder) {
    std::string program = "xdg-open";
    std::string arg = folder;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        engine::Log::Info("OpenDirectory: no desktop opener (" + std::string(std::strerror(rc)) + ") for " + folder);
        return;
    }
    // Waiting blocks until the child exits, so it runs on a detached thread; without it the
    // finished child would stay a zombie. The pid is captured by value because this function may
    // return first.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::string DeveloperExtension::ToHtml(const engine::Color& c) { return engine::ColorUtility::ToHtmlStringRGB(c); }

std::string DeveloperExtension::SetColor(std::string_view str, const engine::Color& c) {
    return "<color=#" + ToHtml(c) + ">" + std::string(str) + "</color>";
}

// Below 600 seconds the minutes have one digit and need the zero: 65 splits into 1 and 5 and gives
// "01:05", while 600 gives "10:00".
std::string DeveloperExtension::GetFormatTime(int seconds) {
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return (seconds < 600 ? "0" : "") + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void DeveloperExtension::SetOpener(Opener opener) {
    std::lock_guard lock(gOpenerMutex);
    gOpener = std::move(opener);
}

void DeveloperExtension::OpenDirectory(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        engine::Log::Error("No Directory: " + path);
        return;
    }
    // Absolute, so the argument never starts with "-" and reads as an option.
    std::string folder = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) folder = path;
    // The copy is called outside the lock, so an opener may itself call SetOpener without
    // deadlocking.
    Opener opener;
    {
        std::lock_guard lock(gOpenerMutex);
        opener = gOpener;
    }
    if (opener) opener(folder);
    else SpawnDesktopOpener(folder);
}
