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

ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string Usage();

}  // namespace groundscreen
