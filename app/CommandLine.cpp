/*
 * Turns the argument list into a CommandLine record in one left-to-right pass, in which an option
 * that takes a value also consumes the argument after it. The first bad argument ends the pass
 * with a message and no record, so the caller gets either a complete record or an error text.
 * Seconds and sizes go through two small parsers, which refuse text they cannot read whole. An
 * argument of the form --key=value that is no named option is kept as a setting, its key and value
 * unchecked here.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace groundscreen {
namespace {

// Accepts the text only if strtod consumes it to the end: "1.5" gives 1.5, "1.5s" is refused. On
// refusal out keeps its old value.
bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    // strtod reports a range error through errno but does not clear it on success, so an old error
    // would otherwise fail a good number.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod reads "inf" and "nan" without an error, and a NaN would also pass the v < 0 test, so
    // isfinite has to turn them away.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
    // The first x of either case splits the text. A second one, as in "1x2x3", ends up in the
    // right part "2x3" and fails the digit test there.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return std::nullopt;
    // Returns 0 for a bad side; no good side can be 0, since the least is 16.
    auto side = [](const std::string& digits) -> int {
        // Five digits are enough for 16384 and keep stoi, which throws when the number overflows,
        // well inside int. The digit test also shuts out the signs and leading spaces that stoi
        // would take.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        const int v = std::stoi(digits);
        return v >= 16 && v <= 16384 ? v : 0;
    };
    const int w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair<int, int>{w, h};
}

// A repeated option overwrites its earlier value, while repeated --key=value settings are all
// appended in the order given.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i to the value, and the loop's own ++i then steps past it. The value's first
        // character is not looked at: "--data --mute" makes "--mute" the folder and leaves mute
        // off. The reference a was bound before i moved, so messages still name the option.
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
            // An empty argument counts as missing, so an empty logFile or logLevel in the result
            // means that the option was not given.
            if (!v || v->empty()) return fail(a + " needs a value");
            if (a == "--log-file") {
                line.logFile = *v;
            } else {
                // The comparison is exact, so "Info" is refused.
                if (*v != "debug" && *v != "info" && *v != "warning" && *v != "error")
                    return fail("--log-level must be debug, info, warning or error, not \"" + *v + "\"");
                line.logLevel = *v;
            }
        } else if (a == "--mute") {
            line.mute = true;
        } else if (a == "--audio-device") {
            auto v = value(a.c_str());
            if (!v || v->empty()) return fail(a + " needs a value");
            line.audioDevice = *v;
        } else if (a == "--fullscreen") {
            line.fullscreen = true;
            // main looks only at window when it decides whether to open one, so full-screen has to
            // set it too.
            line.window = true;
            // The monitor is optional: a following option is not one.
            if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) {
                // "--fullscreen 1 --mute" takes "1" here and goes on with --mute. An empty
                // argument has no leading dash, so it gets here too and is refused instead of
                // passing for the primary monitor.
                line.monitor = args[++i];
                if (line.monitor.empty()) return fail("--fullscreen's monitor must not be empty");
            }
        } else if (a == "--size") {
            auto v = value(a.c_str());
            // Only a missing value stops here; an empty one goes on to ParseSize and gets the
            // message about the form.
            if (!v) return fail("--size needs a value (WxH, for example 3840x2160)");
            line.size = ParseSize(*v);
            if (!line.size)
                return fail("--size needs WxH with each side from 16 to 16384 pixels, not \"" + *v + "\"");
        } else if (a == "--packaged" || a == "--data" || a == "--platform" || a == "--seconds" ||
                   a == "--config") {
            auto v = value(a.c_str());
            // An empty value passes this test. For --packaged, --data and --config it leaves the
            // field at its default, the empty string; --platform and --seconds refuse it in their
            // own checks.
            if (!v) return fail(a + " needs a value");
            if (a == "--packaged") line.packagedDir = *v;
            else if (a == "--data") line.dataDir = *v;
            else if (a == "--config") line.configFile = *v;
            else if (a == "--platform") {
                if (*v != "android" && *v != "ios") return fail("--platform must be android or ios, not \"" + *v + "\"");
                line.platform = *v;
            } else {
                // Only --seconds is left at this point, so a new option added to this group needs
                // its own branch above.
                double s = 0;
                if (!ParseSeconds(*v, s)) return fail("--seconds needs a non-negative number, not \"" + *v + "\"");
                // The field is optional so that "--seconds 0" stays distinct from a run without a
                // limit.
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
                // errno catches numbers too large for long, and the end test catches trailing text
                // such as "5x". The upper bound makes the cast to int below lossless.
                if (errno != 0 || end != v->c_str() + v->size() || n < 1 || n > 1000000)
                    return fail("--frame-every needs a whole number of at least 1, not \"" + *v + "\"");
                line.frameEvery = static_cast<int>(n);
            }
        } else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos && a.find('=') > 2) {
            // The first = splits, so "--a.b=c=d" gives the key "a.b" and the value "c=d". The
            // value may be empty but the key may not, as the = must stand past index 2. Named
            // options match whole arguments only, so "--mute=1" arrives here as a setting called
            // mute.
            auto eq = a.find('=');
            line.settings.emplace_back(a.substr(2, eq - 2), a.substr(eq + 1));
        } else {
            // Plain words, unknown single-dash options and unknown "--name" without an = end here.
            return fail("unknown argument \"" + a + "\" (see --help)");
        }
    }
    // Tested after the loop so that the two options may come in either order.
    if (line.markdown && !line.printSettings) return fail("--markdown goes with --print-settings");
    return ParseResult{std::move(line), {}};
}

// The defaults and limits quoted in this text are written by hand, so a change to a check in
// ParseCommandLine needs the same change here.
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
           "  --audio-device NAME play sound on this device (default: the system's default; SDL_AUDIODRIVER\n"
           "                      picks the driver); the output volume is the setting audio.outputVolume\n"
           "  --mute              open no sound device (the screen runs silent)\n"
           "  --fullscreen [MON]  the window full-screen on monitor MON (a number from 0, or its name;\n"
           "                      default the primary one), at its current mode unless --size is given\n"
           "  --size WxH          the screen's size in pixels: the window, frames and screenshots\n"
           "                      (default 1920x1080; 3840x2160 for a 4K wall)\n"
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
           "folder, log file, or a frame or screenshot folder that cannot be written.\n";
}

}  // namespace groundscreen
