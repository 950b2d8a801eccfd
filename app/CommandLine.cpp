#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace groundscreen {
namespace {

bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)name;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--status") {
            line.status = true;
        } else if (a == "--window") {
            line.window = true;
        } else if (a == "--version") {
            line.version = true;
        } else if (a == "--print-settings") {
            line.printSettings = true;
        } else if (a == "--markdown") {
            line.markdown = true;
        } else if (a == "--log-level" || a == "--log-file") {
            auto v = value(a.c_str());
            if (!v || v->empty()) return fail(a + " needs a value");
            if (a == "--log-file") {
                line.logFile = *v;
            } else {
                if (*v != "debug" && *v != "info" && *v != "warning" && *v != "error")
                    return fail("--log-level must be debug, info, warning or error, not \"" + *v + "\"");
                line.logLevel = *v;
            }
        } else if (a == "--packaged" || a == "--data" || a == "--platform" || a == "--seconds" ||
                   a == "--config") {
            auto v = value(a.c_str());
            if (!v) return fail(a + " needs a value");
            if (a == "--packaged") line.packagedDir = *v;
            else if (a == "--data") line.dataDir = *v;
            else if (a == "--config") line.configFile = *v;
            else if (a == "--platform") {
                if (*v != "android" && *v != "ios") return fail("--platform must be android or ios, not \"" + *v + "\"");
                line.platform = *v;
            } else {
                double s = 0;
                if (!ParseSeconds(*v, s)) return fail("--seconds needs a non-negative number, not \"" + *v + "\"");
                line.seconds = s;
            }
        } else if (a == "--frames" || a == "--screenshot" || a == "--frame-every") {
            auto v = value(a.c_str());
            if (!v || v->empty()) return fail(a + " needs a value");
            if (a == "--frames") line.framesDir = *v;
            else if (a == "--screenshot") line.screenshot = *v;
            else {
                char* end = nullptr;
                errno = 0;
                const long n = std::strtol(v->c_str(), &end, 10);
                if (errno != 0 || end != v->c_str() + v->size() || n < 1 || n > 1000000)
                    return fail("--frame-every needs a whole number of at least 1, not \"" + *v + "\"");
                line.frameEvery = static_cast<int>(n);
            }
        } else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos && a.find('=') > 2) {
            auto eq = a.find('=');
            line.settings.emplace_back(a.substr(2, eq - 2), a.substr(eq + 1));
        } else {
            return fail("unknown argument \"" + a + "\" (see --help)");
        }
    }
    if (line.markdown && !line.printSettings) return fail("--markdown goes with --print-settings");
    return ParseResult{std::move(line), {}};
}

std::string Usage() {
    return "usage: groundscreen [options] [--key=value ...]\n"
           "  --packaged DIR      packaged data folder (settings, templates, map resources)\n"
           "  --data DIR          persistent data folder (downloads, preferences)\n"
           "  --platform P        android (default) or ios\n"
           "  --seconds S         stop after S seconds\n"
           "  --config FILE       settings file (JSON object)\n"
           "  --status            once a second on standard error: the area, the view, the selected car\n"
           "                      and per car its device id, plate, student, position, speed, gear,\n"
           "                      brake and call state\n"
           "  --frames DIR        draw the ground headless and write PNG frames into DIR\n"
           "  --frame-every N     with --frames: every Nth frame only (default 1)\n"
           "  --screenshot FILE   draw the ground headless and write its last frame to FILE at exit\n"
           "  --window            draw the ground in a window (needs a display); the mouse is one finger,\n"
           "                      the right button pans, the wheel zooms; closing the window quits\n"
           "  --log-level L       lowest log level written: debug, info (default), warning, error\n"
           "  --log-file FILE     also write the log to FILE, rotated by size (log.fileMaxBytes, log.fileCount)\n"
           "  --print-settings    write every setting as a commented settings file (--config reads it back)\n"
           "                      and exit; with --markdown the settings page instead\n"
           "  --version           the version, and exit\n"
           "  --help              this text\n"
           "Host messages arrive on standard input as JSON lines\n"
           "{\"object\":...,\"method\":...,\"arg\":...}; host calls leave on standard output.\n"
           "Every setting, its default and meaning: groundscreen --print-settings (or docs/settings.md).\n"
           "Exit codes: 0 done, 2 bad arguments or an unknown setting, 3 unreadable settings, packaged or data\n"
           "folder, or log file.\n";
}

}  // namespace groundscreen
