#pragma once
// Application services: which platform we pretend to be, the data folders,
// the frame-rate request, the playing flag and the quit request. Everything
// here is a setting: the app fills it from Settings at start (Configure),
// tests set it directly. Thread-safe.
#include <string>
#include <string_view>

namespace engine {

class Settings;

// Platform codes as the system tests them (numeric values are fixed).
enum class RuntimePlatform {
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
};

std::string_view RuntimePlatformName(RuntimePlatform platform);
// Accepts a name ("Android", case-insensitive) or a decimal code ("11").
bool ParseRuntimePlatform(std::string_view text, RuntimePlatform& out);

class Application {
public:
    // Reads "platform", "deviceModel", "persistentDataPath",
    // "temporaryCachePath", "packagedDataPath", "version",
    // "deviceUniqueIdentifier" and "targetFrameRate" when present; an
    // unknown platform name is logged and the current one kept.
    static void Configure(const Settings& settings);

    // Default Android: the live path is written for the Android host.
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isEditor();  // Windows or macOS editor

    static std::string version();
    static void SetVersion(std::string version);

    // Folders; created on first use. Defaults: $XDG_DATA_HOME/groundscreen
    // (~/.local/share/groundscreen), $XDG_CACHE_HOME/groundscreen
    // (~/.cache/groundscreen), and the installed or source "assets" folder.
    static std::string persistentDataPath();
    static std::string temporaryCachePath();
    static std::string packagedDataPath();
    static void SetPersistentDataPath(std::string path);
    static void SetTemporaryCachePath(std::string path);
    static void SetPackagedDataPath(std::string path);

    // Frames per second the loop aims at; -1 = the loop's own default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // True while the frame loop runs (the loop sets it).
    static bool isPlaying();
    static void SetPlaying(bool playing);

    // Asks the loop to stop after the current frame.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();
    static void ClearQuit();

    // Sends every log line also to persistentDataPath()/fileName.
    static bool OpenLogFile(const std::string& fileName = "groundscreen.log");

    // Back to the defaults above (tests).
    static void Reset();
};

}  // namespace engine
