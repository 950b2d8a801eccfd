#pragma once
// The groundscreen command line: a few named options, everything else is a
// "--key=value" setting.
#include <optional>
#include <string>
#include <vector>

namespace groundscreen {

struct CommandLine {
    std::string packagedDir;           // --packaged DIR
    std::string dataDir;               // --data DIR
    std::string platform;              // --platform android|ios
    std::optional<double> seconds;     // --seconds S: stop after S seconds
    std::string configFile;            // --config FILE
    std::vector<std::pair<std::string, std::string>> settings;  // --key=value
    bool status = false;               // --status
    std::string framesDir;             // --frames DIR: PNG frames of the ground
    int frameEvery = 1;                // --frame-every N: every Nth frame
    std::string screenshot;            // --screenshot FILE: the last frame at exit
    bool window = false;               // --window: draw into a desktop window
    std::string audioDevice;           // --audio-device NAME: this sound device, not the default
    bool mute = false;                 // --mute: open no sound device
    bool fullscreen = false;           // --fullscreen [MONITOR]: a full-screen window (implies --window)
    std::string monitor;               // its monitor: a number from 0 (primary) or a name; empty: primary
    std::optional<std::pair<int, int>> size;  // --size WxH: the screen's pixels (window, frames, screenshot)
    bool help = false;                 // --help
    bool version = false;              // --version
    bool printSettings = false;        // --print-settings: the commented settings file
    bool markdown = false;             // --markdown: with --print-settings, the settings page
    std::string logLevel;              // --log-level debug|info|warning|error
    std::string logFile;               // --log-file FILE
};

struct ParseResult {
    std::optional<CommandLine> line;
    std::string error;  // set when line is empty
};

// "1920x1080" -> {1920, 1080}; each side 16..16384. Empty when malformed.
std::optional<std::pair<int, int>> ParseSize(const std::string& text);

ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string Usage();

}  // namespace groundscreen
