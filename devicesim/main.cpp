// devicesim: the device-service simulator as a program.
//   devicesim [--port N] [--scenario FILE] [--tls] [--static PREFIX=FOLDER]...
// Prints "devicesim listening on port N" once it accepts connections and
// runs until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

#include "devicesim/Scenario.h"
#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"

namespace {

int Usage(const char* why) {
    std::fprintf(stderr, "devicesim: %s\nusage: devicesim [--port N] [--scenario FILE] [--tls] [--static PREFIX=FOLDER]...\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    devicesim::ServerOptions options;
    std::string scenarioFile;
    std::vector<std::pair<std::string, std::string>> folders;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* v = value();
            if (!v) return Usage("--port needs a number");
            char* end = nullptr;
            long port = std::strtol(v, &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return Usage("--port needs a number from 0 to 65535");
            options.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--scenario") {
            const char* v = value();
            if (!v) return Usage("--scenario needs a file");
            scenarioFile = v;
        } else if (arg == "--tls") {
            options.tls = true;
        } else if (arg == "--static") {
            const char* v = value();
            std::string spec = v ? v : "";
            auto eq = spec.find('=');
            if (eq == std::string::npos || eq == 0) return Usage("--static needs PREFIX=FOLDER");
            folders.emplace_back(spec.substr(0, eq), spec.substr(eq + 1));
        } else {
            return Usage(("unknown argument " + arg).c_str());
        }
    }

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // A scenario file runs the protocol-aware service: login replies,
        // roster, tracks, cues and HTTP endpoints.
        std::shared_ptr<devicesim::ServiceScenario> service =
            scenarioFile.empty() ? nullptr : devicesim::ServiceScenario::Load(scenarioFile);
        std::shared_ptr<devicesim::Scenario> scenario =
            service ? std::static_pointer_cast<devicesim::Scenario>(service) : std::make_shared<devicesim::Scenario>();
        devicesim::Server server(scenario, options);
        for (const auto& [prefix, folder] : folders) server.ServeFolder(prefix, folder);
        std::printf("devicesim listening on port %u\n", static_cast<unsigned>(server.Port()));
        std::fflush(stdout);
        int signal = 0;
        auto start = std::chrono::steady_clock::now();
        const timespec tick{0, 50 * 1000 * 1000};
        siginfo_t info{};
        for (;;) {
            signal = sigtimedwait(&stopSignals, &info, &tick);
            if (signal > 0) break;
            if (service)
                service->Tick(server, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::fprintf(stderr, "devicesim: stopping on signal %d\n", signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devicesim: %s\n", e.what());
        return 1;
    }
    return 0;
}
