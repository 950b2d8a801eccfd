// groundscreen: the big screen's executable. Runs the frame loop in real time,
// takes host messages from standard input and writes host calls to standard
// output; logs go to standard error.
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"
#include "engine/host/HostChannel.h"
#include "engine/host/JsonLinesHostChannel.h"
#include "engine/http/HttpAudioFetcher.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/vehicle/VehicleComponentTypes.h"
#include "livemap/RobotGenerateMap.h"
#include "net/HttpDnsUtil.h"
#include "net/LogRedaction.h"
#include "net/LogTracker.h"
#include "vehicle/VehicleComponentTypes.h"
#include "engine/ui/UiComponentTypes.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = groundscreen::ParseCommandLine(args);
    if (!parsed.line) {
        std::fprintf(stderr, "groundscreen: %s\n", parsed.error.c_str());
        return 2;
    }
    const auto& cl = *parsed.line;
    if (cl.help) {
        std::fputs(groundscreen::Usage().c_str(), stdout);
        return 0;
    }

    auto& settings = engine::Settings::Main();
    if (!cl.configFile.empty() && !settings.LoadFile(cl.configFile)) {
        std::fprintf(stderr, "groundscreen: cannot read settings file %s\n", cl.configFile.c_str());
        return 3;
    }
    for (auto& [key, value] : cl.settings) settings.Set(key, value);
    if (!cl.packagedDir.empty()) settings.Set("packagedDataPath", cl.packagedDir);
    if (!cl.dataDir.empty()) settings.Set("persistentDataPath", cl.dataDir);
    if (!cl.platform.empty()) settings.Set("platform", cl.platform == "ios" ? "IPhonePlayer" : "Android");
    engine::Application::Configure(settings);

    // Before anything logs a reply or a URL.
    LogRedaction::Install();

    engine::Loop loop;
    engine::Time::SetTargetFrameRate(engine::Application::targetFrameRate());
    engine::Input::Attach(loop);
    engine::RegisterAudioComponents();
    engine::Physics::RegisterComponentTypes();
    engine::ui::RegisterComponentTypes();
    engine::RegisterRenderComponents();
    engine::RegisterVehicleComponentTypes();
    Robot::RobotGenerateMap::RegisterComponentTypes();
    RegisterVehicleSimulationComponentTypes();
    engine::InstallHttpAudioFetcher();
    qorvi::Util::HttpDnsUtil::Install();
    qorvi::Common::LogTracker::Install();

    auto host = std::make_shared<engine::JsonLinesHostChannel>();
    engine::HostChannel::Install(host);
    host->Start();

    if (cl.seconds) {
        engine::Log::Info("groundscreen: running for " + std::to_string(*cl.seconds) + " s");
        loop.RunUntil([] { return engine::Application::quitRequested(); }, *cl.seconds);
    } else {
        loop.RunUntil([] { return engine::Application::quitRequested(); }, 1e12);
    }
    loop.Quit();
    engine::HostChannel::Install(nullptr);
    engine::Log::Info("groundscreen: stopped after " + std::to_string(engine::Time::FrameCount()) + " frames");
    return 0;
}
