// groundscreen: the big screen's executable. Runs the frame loop in real time,
// takes host messages from standard input and writes host calls to standard
// output; logs (and the --status view) go to standard error.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Speakers.h"
#include "app/DisplayOptions.h"
#include "app/PictureFolders.h"
#include "app/StatusView.h"
#include "app/settings/LoadSettings.h"
#include "app/settings/ProgramSettings.h"
#include "app/settings/StartLog.h"
#include "app/scene/LiveStatus.h"
#include "app/scene/ScreenAssembly.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/LogText.h"
#include "engine/app/Settings.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/gl/FrameOutput.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/window/GlfwWindow.h"
#include "engine/host/HostChannel.h"
#include "engine/host/JsonLinesHostChannel.h"

namespace {

namespace fs = std::filesystem;

// SIGINT and SIGTERM end the loop after the current frame, so the run
// closes its connections and logs its end like a timed one.
volatile std::sig_atomic_t stopSignal = 0;
// A signal handler may do very little, so it only sets a flag that the RunUntil condition reads.
extern "C" void OnStopSignal(int) { stopSignal = 1; }

constexpr int kExitUsage = 2;
constexpr int kExitSettings = 3;

// Returns the code it was given, so main can report and leave in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "groundscreen: %s\n", message.c_str());
    return code;
}

// The packaged folder must hold a readable environment table; without it the
// start message could not select a service.
std::optional<std::string> CheckPackaged(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return "packaged data folder " + dir + " does not exist";
    // LoadText looks under the root given to Resources::SetRoot, not under dir, so the root must
    // already be set to the same folder.
    auto text = engine::Resources::LoadText("HttpUrl");
    if (!text) return "cannot read the environment table HttpUrl.json in " + dir;
    // The false turns exceptions off: malformed JSON gives a discarded value, which is not an
    // object and so fails the next test.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("httpAndWSUrls"))
        return "the environment table HttpUrl.json in " + dir + " is not valid";
    return std::nullopt;
}

std::optional<std::string> CheckData(const std::string& dir) {
    std::error_code ec;
    // A folder that already exists is no error, and a real failure shows in the is_directory test
    // that follows.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return "cannot create the data folder " + dir;
    const fs::path probe = fs::path(dir) / ".groundscreen-write-test";
    // Being able to create the file is the whole test; nothing is written into it.
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
        std::fclose(f);
        fs::remove(probe, ec);
        return std::nullopt;
    }
    return "cannot write to the data folder " + dir;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = groundscreen::ParseCommandLine(args);
    if (!parsed.line) return Fail(kExitUsage, parsed.error + "\n" + groundscreen::Usage());
    // A reference into parsed, which lives until main returns, so it holds for the whole run.
    const auto& cl = *parsed.line;
    // Help and version are answered before the settings are loaded, so a broken settings file
    // cannot block them.
    if (cl.help) {
        std::fputs(groundscreen::Usage().c_str(), stdout);
        return 0;
    }

    if (cl.version) {
        std::printf("groundscreen %s\n", std::string(groundscreen::ProgramVersion()).c_str());
        return 0;
    }

    auto& settings = engine::Settings::Main();
    const engine::SettingsTable& table = groundscreen::ProgramSettings();
    if (auto failure = groundscreen::LoadSettings(cl, table, settings))
        return Fail(failure->exitCode, failure->message);
    // Placed after LoadSettings, so that the loaded values are the ones passed on, and before
    // FillDerived, so that derived values are not yet among them.
    if (cl.printSettings) {
        std::fputs((cl.markdown ? table.Markdown() : table.ExampleFile(settings)).c_str(), stdout);
        return 0;
    }
    table.FillDerived(settings);
    settings.SetTable(&table);
    if (auto failure = groundscreen::StartLog(settings)) return Fail(failure->exitCode, failure->message);
    engine::Application::SetVersion(std::string(groundscreen::ProgramVersion()));
    engine::Application::Configure(settings);
    // Service texts in the log and the status view are cut past this length.
    engine::SetMaxShownTextBytes(static_cast<std::size_t>(
        std::max<long long>(64, settings.GetInt64("log.maxTextBytes", engine::kMaxShownTextBytes))));

    const std::string packaged = engine::Application::packagedDataPath();
    // Has to come before CheckPackaged, which loads its table through this root.
    engine::Resources::SetRoot(packaged);
    if (auto error = CheckPackaged(packaged)) return Fail(kExitSettings, *error);
    // The folder checks stand ahead of the loop and the scene, so a bad path ends the run before
    // those are built.
    if (!cl.dataDir.empty())
        if (auto error = CheckData(cl.dataDir)) return Fail(kExitSettings, *error);
    if (!cl.framesDir.empty())
        if (auto error = groundscreen::CheckFramesFolder(cl.framesDir)) return Fail(kExitSettings, *error);
    if (!cl.screenshot.empty())
        if (auto error = groundscreen::CheckScreenshotFolder(cl.screenshot)) return Fail(kExitSettings, *error);
    // Has to precede ScreenAssembly::Build, which lays out for this size, and WindowOptionsFrom,
    // which reads it back when --size is absent.
    groundscreen::ApplyScreenSize(cl);

    engine::Loop loop;
    engine::Time::SetTargetFrameRate(engine::Application::targetFrameRate());
    // Drawn texts are measured with the font that draws them; without
    // drawing the fixed metric stays, as in the tests.
    const bool drawing = cl.window || !cl.framesDir.empty() || !cl.screenshot.empty();
    groundscreen::ScreenAssembly::Build(loop, {.drawing = drawing});
    // Null with --mute. It is declared after loop and therefore destroyed before it, which matters
    // because the output was built on that loop.
    auto speakers = groundscreen::OpenSpeakers(loop, cl);

    // The callback below holds live and view by reference, so both are declared here and not
    // inside the if block, where they would be gone before the first frame.
    std::unique_ptr<groundscreen::LiveStatus> live;
    groundscreen::StatusView view;
    if (cl.status) {
        live = std::make_unique<groundscreen::LiveStatus>();
        loop.EndOfFrame().Add([&] {
            const double now = engine::Time::UnscaledTime();
            if (!view.Due(now)) return;
            const std::string text = groundscreen::StatusView::Format(live->Capture(), now);
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
        });
    }

    // For load runs (bench/run-load.sh): the frame count on the log every
    // "app.frameLogSeconds" of engine time.
    if (const double every = settings.GetDouble("app.frameLogSeconds"); every > 0) {
        // next lives inside the callback and starts at one interval, so with 10 the first line
        // comes at the first frame at or after 10 s. It then counts from the frame that logged.
        loop.EndOfFrame().Add([every, next = every]() mutable {
            const double now = engine::Time::UnscaledTime();
            if (now < next) return;
            next = now + every;
            engine::Log::Info("groundscreen: frame " + std::to_string(engine::Time::FrameCount()) + " at " +
                              std::to_string(now) + " s");
        });
    }

    // Pictures only when asked for: the default run draws nothing.
    std::unique_ptr<engine::gl::FrameOutput> pictures;
    // A window wins over headless drawing when both are asked for. The frame and screenshot
    // options are handed to its output as well, so a window run can still write pictures.
    if (cl.window) {
        std::string error;
        auto window = engine::window::GlfwWindow::Create(groundscreen::WindowOptionsFrom(cl, settings), &error);
        if (!window) return Fail(kExitSettings, "cannot open a window: " + error);
        // Taken before the move below, which leaves window empty.
        engine::window::GlfwWindow* events = window.get();  // owned by the frame output below
        pictures = std::make_unique<engine::gl::FrameOutput>(
            loop, std::move(window), engine::gl::FrameOutputOptions{cl.framesDir, cl.frameEvery, cl.screenshot});
        if (!pictures->ok()) return Fail(kExitSettings, "cannot draw into the window");
        engine::gl::UiRenderer::Install(pictures->renderer());
        // The raw pointer is good only while pictures owns the window, and pictures is not reset
        // until RunUntil has returned. Polling at the start of a frame lets that same frame see
        // the input.
        loop.BeginFrame().Add([events] {
            events->PollEvents(engine::Time::UnscaledTime());
            if (events->shouldClose()) engine::Application::Quit();
        });
    } else if (!cl.framesDir.empty() || !cl.screenshot.empty()) {
        std::string error;
        // Multisampling is passed on its own here; in a window run it travels inside the window
        // options.
        pictures = groundscreen::ScreenAssembly::DrawHeadless(
            loop, {cl.framesDir, cl.frameEvery, cl.screenshot, groundscreen::MultisamplingFrom(settings)}, &error);
        if (!pictures) return Fail(kExitSettings, "cannot draw the ground: " + error);
    }

    // A frame that could not be written ends the run (exit 3 below).
    if (pictures)
        loop.EndOfFrame().Add([&pictures] {
            // Quit does not leave the loop from here; the RunUntil condition sees the request
            // through quitRequested.
            if (pictures->writer().failure()) engine::Application::Quit();
        });

    // The channel starts only after the last early return, so none of the failure exits above has
    // to stop it.
    auto host = std::make_shared<engine::JsonLinesHostChannel>();
    engine::HostChannel::Install(host);
    host->Start();

    // Without --seconds the limit is 1e12 s, more than 30,000 years, so in practice a signal or a
    // quit request ends the run.
    const double limit = cl.seconds ? *cl.seconds : 1e12;
    if (cl.seconds) engine::Log::Info("groundscreen: running for " + std::to_string(*cl.seconds) + " s");
    // Until these lines run, both signals keep their default action and end the process at once
    // during start-up.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    loop.RunUntil([] { return stopSignal != 0 || engine::Application::quitRequested(); }, limit);
    // Finish comes before the failure is read, so that trouble with the pictures written at the
    // end is noticed too.
    if (pictures) pictures->Finish();
    std::optional<std::string> pictureFailure;
    // The message is built now as a string of its own, because the writer goes away with
    // pictures.reset() below.
    if (pictures)
        if (auto failed = pictures->writer().failure())
            pictureFailure = groundscreen::PictureWriteFailure(cl.framesDir, cl.screenshot, *failed);
    loop.Quit();
    // The host is stopped and then uninstalled before live and pictures are released. The resets
    // are explicit so that both are gone before the closing log line, while loop still exists.
    host->Stop();
    engine::HostChannel::Install(nullptr);
    live.reset();
    pictures.reset();
    engine::Log::Info("groundscreen: stopped after " + std::to_string(engine::Time::FrameCount()) + " frames");
    // Reported only after the shutdown, so a run with a failed picture closes down like a good one
    // and then exits with 3.
    if (pictureFailure) return Fail(kExitSettings, *pictureFailure);
    return 0;
}
