/*
 * Holds the settings of the running process in one AppState that is built on first use. The
 * platform, version and folders are guarded by a mutex, while the frame rate and the playing and
 * quit values are atomics that can be polled without it. A folder stays undecided until it is set
 * or first asked for; the getter then works out a default and keeps it. Configure pushes loaded
 * settings through the same setters that other callers use, and Quit only leaves a request for
 * others to poll.
 */
#include "engine/app/Application.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include <unistd.h>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct AppState {
    std::mutex mutex;
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string version = "1.0.0";
    // No value means not decided yet. An empty string passed to a setter counts as decided and
    // stops the default from being worked out.
    std::optional<std::string> persistent, cache, packaged;
    std::atomic<int> targetFrameRate{-1};
    std::atomic<bool> playing{false};
    std::atomic<bool> quit{false};
    std::atomic<int> exitCode{0};
};

// Never deleted, so the settings can still be read while static objects are destroyed at exit. The
// language makes the first call create it once, even with several threads.
AppState& S() {
    static AppState* s = new AppState();
    return *s;
}

struct PlatformEntry { RuntimePlatform platform; std::string_view name; };
// Both the name lookup and the parser read this table, so a platform added to the enum needs an
// entry here; without one it prints as "Unknown" and cannot be parsed by name or code.
constexpr PlatformEntry kPlatforms[] = {
    {RuntimePlatform::OSXEditor, "OSXEditor"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
    {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Tries the variable, then HOME, then the temporary folder. XDG_DATA_HOME=/data gives
// /data/groundscreen; with it unset and HOME=/home/u the result is
// /home/u/.local/share/groundscreen. A relative path in the variable is ignored, as the XDG rules
// ask.
std::string XdgFolder(const char* var, const char* homeRelative) {
    const char* v = std::getenv(var);
    if (v && *v && fs::path(v).is_absolute()) return (fs::path(v) / "groundscreen").string();
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) / homeRelative : fs::temp_directory_path();
    return (base / "groundscreen").string();
}

// Prefers the installed folder, then a source tree above the program, then "assets" in the current
// folder. The last is returned without checking that it exists.
std::string FindAssets() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        if (fs::is_directory(dir / "../share/groundscreen/assets", ec))
            return fs::weakly_canonical(dir / "../share/groundscreen/assets", ec).string();
        // A build tree inside the source tree: walk up to the folder holding the
        // packaged settings (the build tree has an assets/ of generated files too).
        for (int i = 0; i < 6 && !dir.empty(); ++i) {
            if (fs::is_regular_file(dir / "assets" / "HttpUrl.json", ec)) return (dir / "assets").string();
            // The root folder is its own parent, so the walk ends here instead of testing the root
            // again.
            if (dir == dir.parent_path()) break;
            dir = dir.parent_path();
        }
    }
    return (fs::current_path(ec) / "assets").string();
}

// Returns the path even when the folder cannot be created: the caller gets a warning in the log,
// and the failure shows when a file is opened there. A folder that exists already is no error.
std::string EnsureFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) Log::Warning("application: cannot create " + path + ": " + ec.message());
    return path;
}

}  // namespace

std::string_view RuntimePlatformName(RuntimePlatform platform) {
    for (auto& e : kPlatforms)
        if (e.platform == platform) return e.name;
    return "Unknown";
}

// Names are tried before codes, and a code has to be in the table: "android" and "11" both give
// Android, while "3" is refused. out keeps its value on failure.
bool ParseRuntimePlatform(std::string_view text, RuntimePlatform& out) {
    for (auto& e : kPlatforms) {
        if (EqualNoCase(text, e.name)) {
            out = e.platform;
            return true;
        }
    }
    int code = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    // from_chars stops at the first character that does not fit, so the end check is what refuses
    // "11x".
    if (ec == std::errc() && p == text.data() + text.size()) {
        for (auto& e : kPlatforms) {
            if (static_cast<int>(e.platform) == code) {
                out = e.platform;
                return true;
            }
        }
    }
    return false;
}

// Each setter takes the lock by itself, so another thread can see some of the new values before
// the rest. Keys that are absent leave the current values alone.
void Application::Configure(const Settings& settings) {
    if (settings.Has("platform")) {
        // Has no initial value and is read only after the parser has returned true.
        RuntimePlatform p;
        std::string text = settings.GetString("platform");
        if (ParseRuntimePlatform(text, p)) SetPlatform(p);
        else Log::Warning("application: unknown platform \"" + text + "\", keeping " + std::string(RuntimePlatformName(platform())));
    }
    if (settings.Has("version")) SetVersion(settings.GetString("version"));
    if (settings.Has("persistentDataPath")) SetPersistentDataPath(settings.GetString("persistentDataPath"));
    if (settings.Has("temporaryCachePath")) SetTemporaryCachePath(settings.GetString("temporaryCachePath"));
    if (settings.Has("packagedDataPath")) SetPackagedDataPath(settings.GetString("packagedDataPath"));
    if (settings.Has("deviceModel")) SystemInfo::SetDeviceModel(settings.GetString("deviceModel"));
    if (settings.Has("deviceUniqueIdentifier"))
        SystemInfo::SetDeviceUniqueIdentifier(settings.GetString("deviceUniqueIdentifier"));
    if (settings.Has("targetFrameRate")) SetTargetFrameRate(settings.GetInt("targetFrameRate", -1));
}

RuntimePlatform Application::platform() {
    std::lock_guard lock(S().mutex);
    return S().platform;
}

void Application::SetPlatform(RuntimePlatform platform) {
    std::lock_guard lock(S().mutex);
    S().platform = platform;
}

bool Application::isEditor() {
    // One copy serves both comparisons, so a change by another thread cannot fall between them.
    auto p = platform();
    return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}

std::string Application::version() {
    std::lock_guard lock(S().mutex);
    return S().version;
}

void Application::SetVersion(std::string version) {
    std::lock_guard lock(S().mutex);
    S().version = std::move(version);
}

std::string Application::persistentDataPath() {
    std::string path;
    {
        std::lock_guard lock(S().mutex);
        // The default is kept after the first call, so later changes to the environment have no
        // effect until Reset.
        if (!S().persistent) S().persistent = XdgFolder("XDG_DATA_HOME", ".local/share");
        path = *S().persistent;
    }
    // Runs after the lock is released: creating the folder can log a warning, and a log filter or
    // sink that asked for an application setting would otherwise deadlock on this mutex.
    return EnsureFolder(path);
}

std::string Application::temporaryCachePath() {
    std::string path;
    {
        std::lock_guard lock(S().mutex);
        if (!S().cache) S().cache = XdgFolder("XDG_CACHE_HOME", ".cache");
        path = *S().cache;
    }
    return EnsureFolder(path);
}

std::string Application::packagedDataPath() {
    std::lock_guard lock(S().mutex);
    // The search touches the disk under the lock, but only on the first call or after Reset.
    if (!S().packaged) S().packaged = FindAssets();
    return *S().packaged;
}

void Application::SetPersistentDataPath(std::string path) {
    std::lock_guard lock(S().mutex);
    S().persistent = std::move(path);
}

void Application::SetTemporaryCachePath(std::string path) {
    std::lock_guard lock(S().mutex);
    S().cache = std::move(path);
}

void Application::SetPackagedDataPath(std::string path) {
    std::lock_guard lock(S().mutex);
    S().packaged = std::move(path);
}

int Application::targetFrameRate() { return S().targetFrameRate.load(); }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

bool Application::isPlaying() { return S().playing.load(); }
void Application::SetPlaying(bool playing) { S().playing = playing; }

void Application::Quit(int exitCode) {
    // Stored before the flag, so a thread that sees the quit request also sees the exit code that
    // came with it.
    S().exitCode = exitCode;
    S().quit = true;
}

bool Application::quitRequested() { return S().quit.load(); }
int Application::exitCode() { return S().exitCode.load(); }

void Application::ClearQuit() {
    S().quit = false;
    S().exitCode = 0;
}

bool Application::OpenLogFile(const std::string& fileName) {
    // The getter creates the folder first, so the log file has somewhere to go. An absolute
    // fileName replaces the folder, as path joining does.
    std::string path = (fs::path(persistentDataPath()) / fileName).string();
    if (!Log::SetFile(path)) {
        Log::Warning("application: cannot open log file " + path);
        return false;
    }
    return true;
}

void Application::Reset() {
    {
        std::lock_guard lock(S().mutex);
        // These two values repeat the initial ones in AppState and have to change together with
        // them.
        S().platform = RuntimePlatform::Android;
        S().version = "1.0.0";
        S().persistent.reset();
        S().cache.reset();
        S().packaged.reset();
    }
    S().targetFrameRate = -1;
    S().playing = false;
    ClearQuit();
}

}  // namespace engine
