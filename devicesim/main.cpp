// devicesim: the device-service simulator as a program.
// Prints "devicesim listening on port N" once it accepts connections (then a
// line for each further listener) and runs until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

#include "devicesim/ContentDelivery.h"
#include "devicesim/PanelService.h"
#include "devicesim/ResourceService.h"
#include "devicesim/Scenario.h"
#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "devicesim/RecordService.h"
#include "devicesim/SpeechService.h"
#include "devicesim/TestCertificates.h"

namespace {

// Goes to stdout for --help and to stderr, after the reason, when an argument is refused.
const char* kUsage =
    "usage: devicesim [options]\n"
    "  --port N               port of the service (WebSocket at /ws and HTTP); 0 (default): any free port\n"
    "  --scenario FILE        the service's scenario (roster, tracks, cues, endpoints, panel data,\n"
    "                         content-delivery files); without it the server only records\n"
    "  --tls                  serve the service over https/wss with the build's test certificate\n"
    "  --static PREFIX=FOLDER serve the files of FOLDER under the URL prefix (repeatable)\n"
    "  --school FILE          the school description whose resources the content updater lists\n"
    "  --packages DIR         the school's package files (with --school)\n"
    "  --generated-areas      leave the scene packages out of the list, so the areas are generated\n"
    "  --content-tls-port N   port of the content-delivery files (https, test CA); 0 (default): any\n"
    "  --cars N               add N generated cars to the scenario's roster, each driving its own loop\n"
    "                         and sending motion samples at 10 Hz (with --scenario)\n"
    "  --help                 this text\n"
    "Output: \"devicesim listening on port N\", then \"devicesim content delivery listening on port M\"\n"
    "and \"devicesim test CA FILE\" when the scenario has content-delivery files.\n";

// Returns 2 so that main can return the call directly and a caller can tell a bad command line
// from a failure at run time, which exits with 1.
int Usage(const std::string& why) {
    std::fprintf(stderr, "devicesim: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Accepts a number only when it fills the whole text, so "80x" is refused. Null, which value()
// gives for an option at the end of the line, is refused too. A number too large for long comes
// back from strtol as LONG_MAX and fails the range check. out is untouched on failure.
bool ParsePort(const char* text, std::uint16_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long port = std::strtol(text, &end, 10);
    if (*end != '\0' || port < 0 || port > 65535) return false;
    out = static_cast<std::uint16_t>(port);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    devicesim::ServerOptions options;
    std::uint16_t contentPort = 0;
    std::string scenarioFile, schoolFile, packagesDir;
    bool generatedAreas = false;
    int cars = 0;
    std::vector<std::pair<std::string, std::string>> folders;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as an
        // option. Call it once per option, because a second call would consume another argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port") {
            if (!ParsePort(value(), options.port)) return Usage("--port needs a number from 0 to 65535");
        } else if (arg == "--content-tls-port") {
            if (!ParsePort(value(), contentPort)) return Usage("--content-tls-port needs a number from 0 to 65535");
        } else if (arg == "--scenario" || arg == "--school" || arg == "--packages") {
            const char* v = value();
            if (!v) return Usage(arg + " needs a " + (arg == "--packages" ? "folder" : "file"));
            (arg == "--scenario" ? scenarioFile : arg == "--school" ? schoolFile : packagesDir) = v;
        } else if (arg == "--cars") {
            const char* v = value();
            char* end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : -1;
            // The order of the tests matters: end stays null when v is null, so !v has to come
            // before *end. An empty text needs its own test, because strtol returns 0 for it and
            // leaves *end at the terminator, which would pass as zero cars.
            if (!v || !*v || *end != '\0' || n < 0 || n > 100000) return Usage("--cars needs a number from 0 to 100000");
            cars = static_cast<int>(n);
        } else if (arg == "--tls") {
            options.tls = true;
        } else if (arg == "--generated-areas") {
            generatedAreas = true;
        } else if (arg == "--static") {
            const char* v = value();
            std::string spec = v ? v : "";
            auto eq = spec.find('=');
            // The split is at the first "=", so "/files=/tmp/a=b" maps "/files" to "/tmp/a=b". An
            // empty prefix is refused, and a missing value arrives here as an empty spec and fails
            // the same way.
            if (eq == std::string::npos || eq == 0) return Usage("--static needs PREFIX=FOLDER");
            folders.emplace_back(spec.substr(0, eq), spec.substr(eq + 1));
        } else {
            return Usage("unknown argument " + arg);
        }
    }
    // True when exactly one of the two is given.
    if (schoolFile.empty() != packagesDir.empty()) return Usage("--school and --packages go together");
    if (cars > 0 && scenarioFile.empty()) return Usage("--cars needs --scenario");

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to run before the servers are created: a new thread inherits the signal mask of the
    // thread that starts it. Blocking also keeps an early SIGINT or SIGTERM pending until the wait
    // loop takes it, where the default action would end the process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // A scenario file runs the protocol-aware service: login replies,
        // roster, tracks, cues and HTTP endpoints.
        std::shared_ptr<devicesim::ServiceScenario> service =
            scenarioFile.empty() ? nullptr : devicesim::ServiceScenario::Load(scenarioFile);
        // Builds a second service from the configuration of the first plus the generated cars and
        // replaces the first with it, so that the server and the tick loop below both work on the
        // enlarged roster.
        if (service && cars > 0)
            service = std::make_shared<devicesim::ServiceScenario>(
                devicesim::ServiceScenario::WithGeneratedCars(service->Config(), cars));
        // Shares ownership with service, so the server answers from the same object that Tick
        // advances. Without a scenario file a plain Scenario takes its place and service stays
        // null.
        std::shared_ptr<devicesim::Scenario> scenario =
            service ? std::static_pointer_cast<devicesim::Scenario>(service) : std::make_shared<devicesim::Scenario>();
        const nlohmann::json& config = scenario->Config();

        // Declared before the servers: their handlers refer to it.
        std::optional<devicesim::PanelService> panel;
        // A scenario without a "panel" entry still gets a panel, configured from an empty object.
        if (service) panel.emplace(config.value("panel", nlohmann::json::object()));

        devicesim::Server server(scenario, options);
        for (const auto& [prefix, folder] : folders) server.ServeFolder(prefix, folder);

        std::unique_ptr<devicesim::ResourceService> resources;
        if (!schoolFile.empty()) {
            resources = std::make_unique<devicesim::ResourceService>(server, packagesDir);
            auto entries = devicesim::ResourceService::ReadDescription(schoolFile);
            // Entries with resourceType 1 are the scene packages that --generated-areas leaves
            // out. They are removed before SetEntries, so the list never shows them.
            if (generatedAreas) std::erase_if(entries, [](const devicesim::ResourceEntry& e) { return e.resourceType == 1; });
            resources->SetEntries(std::move(entries));
        }
        std::unique_ptr<devicesim::SpeechService> speech;
        std::unique_ptr<devicesim::RecordService> records;
        if (service) {
            // panel was filled under this same condition, so the optional holds a value here.
            panel->Install(server);
            speech = std::make_unique<devicesim::SpeechService>(server);
            records = std::make_unique<devicesim::RecordService>(server,
                                                                 config.value("records", nlohmann::json::object()));
        }

        std::unique_ptr<devicesim::Server> cdn;
        std::unique_ptr<devicesim::ContentDelivery> files;
        // Content delivery gets a server of its own, and only when the scenario has an object
        // under this key. A value of another type is passed over like a missing key.
        if (auto it = config.find("contentDelivery"); it != config.end() && it->is_object()) {
            devicesim::ServerOptions cdnOptions;
            // Set regardless of --tls, which affects only the main server.
            cdnOptions.tls = true;
            cdnOptions.port = contentPort;
            cdn = std::make_unique<devicesim::Server>(cdnOptions);
            files = devicesim::ContentDelivery::Install(*cdn, *it);
        }

        // Asks the server for its port instead of printing the option, since port 0 means that the
        // real number is known only once the server exists.
        std::printf("devicesim listening on port %u\n", static_cast<unsigned>(server.Port()));
        if (cdn) {
            std::printf("devicesim content delivery listening on port %u\n", static_cast<unsigned>(cdn->Port()));
            std::printf("devicesim test CA %s\n", devicesim::TestCertificates::Get().caFile.c_str());
        }
        // Output to a pipe is buffered in blocks, so without the flush a parent process waiting
        // for the port line would not see it while the program runs.
        std::fflush(stdout);

        int signal = 0;
        auto start = std::chrono::steady_clock::now();
        // 50 ms, so about 20 ticks per second. The same call waits and paces the loop, and a
        // signal ends the wait early.
        const timespec tick{0, 50 * 1000 * 1000};
        siginfo_t info{};
        for (;;) {
            // Gives the signal number, or -1 when the tick runs out, in which case the loop goes
            // on to the ticks.
            signal = sigtimedwait(&stopSignals, &info, &tick);
            if (signal > 0) break;
            // Measured from the start on the steady clock instead of adding up ticks, so late
            // wakeups do not accumulate and a change of the system time has no effect.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (service) service->Tick(server, seconds);
            if (panel) panel->Tick(server, seconds);
        }
        std::fprintf(stderr, "devicesim: stopping on signal %d\n", signal);
    } catch (const std::exception& e) {
        // Reached for exceptions from loading the files as well as from starting the servers, and
        // the servers already built have been destroyed by then.
        std::fprintf(stderr, "devicesim: %s\n", e.what());
        return 1;
    }
    return 0;
}
