#pragma once
// The screen the benchmarks measure: the program's own, built through the
// screen assembly (every component group and hook, the map scene in the
// program's order), started as a coach's device starts it against the device
// service (devicesim in-process on loopback, the sample school's packages and
// generated areas, the host's start message), with `devices` generated cars
// in the roster, so every car is the packaged car template the map joins:
// its wheels, card texts and buttons, tweens. Motion-sample frames are queued
// as the socket's I/O thread queues them (MessageFactory::OnMessage), with
// the texts as the service writes them.
//
//   bench::Screen screen(500);                          // not drawing
//   bench::Screen drawn(500, {.draw = true});           // 1920 x 1080, the program's drawing settings
//   if (!screen.ok()) state.SkipWithError(screen.error().c_str());
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/scene/ScreenAssembly.h"
#include "content/ResFixManager.h"
#include "devicesim/ContentDelivery.h"
#include "devicesim/ResourceService.h"
#include "devicesim/Server.h"
#include "tests/support/SampleService.h"
#include "devicesim/ServiceScenario.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/gl/FrameOutput.h"
#include "engine/host/HostChannel.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/packages/ContentPackage.h"
#include "livemap/AreaData.h"
#include "livemap/CarController.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/MessageFactory.h"
#include "net/ServerAPI.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

namespace bench {

inline std::string Id(int d) { return devicesim::ServiceScenario::GeneratedId(d); }

// Cars stand in a grid of 45 columns 4 m apart around the area's origin (2,000
// cars: 180 m a side); each round moves a car 0.1 m along x.
constexpr int kColumns = 45;
constexpr float kSpacing = 4.0f;
inline float GridX(int d) { return float(d % kColumns - kColumns / 2) * kSpacing; }
inline float GridZ(int d) { return float(d / kColumns - kColumns / 2) * kSpacing; }

// One sample of device d as the service writes it; `round` r is r × 100 ms of device time.
inline RobotMotionTrailResult MakeSample(int d, int round) {
    RobotMotionTrailResult s;
    s.set_deviceid(Id(d));
    s.set_trainid(9000 + d);
    s.set_jxid("1000000000000000001");
    s.set_coursekey("JQRZJZW");
    s.set_timestamp(1767225600250LL + round * 100);
    char pos[96];
    std::snprintf(pos, sizeof pos, R"({"x":%.2f,"y":0.0,"z":%.2f})", GridX(d) + round * 0.1f, GridZ(d));
    s.set_pos(pos);
    s.set_rot(R"({"x":0.0,"y":0.70710677,"z":0.0,"w":0.70710677})");
    s.set_info(R"({"CurEngineRpmSpeed":1800.5,"CurCarSpeed":12.5,"SteeringAngle":-35.0,"GearsType":2})");
    s.set_clienttype("1");
    // On the sample school's first area, so the area pick keeps the car shown.
    s.set_signal(R"({"s22":"113.2644","s23":"23.1291","s1":"1","s2":"0","s5":"12.5"})");
    return s;
}

inline std::string MakeFrame(int d, int round) {
    return protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, MakeSample(d, round)).Value();
}

// A "VmRSS"-style line of /proc/self/status in megabytes (0 when absent).
inline double StatusMb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) != 0) continue;
        return std::stod(line.substr(key.size() + 1)) / 1024.0;   // kB
    }
    return 0;
}

struct ScreenSetup {
    bool draw = false;   // drawn off-screen at 1920 x 1080
    int samples = 0;     // multisampling when drawn: the program's default (none)
};

class Screen {
public:
    static constexpr float kFrame = 1.0f / 30;

    explicit Screen(int devices, ScreenSetup setup = {}) : devices_(devices) {
        engine::Log::SetStderr(false);
        root_ = std::filesystem::temp_directory_path() / ("gs-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        engine::Application::SetPersistentDataPath(root_.string());
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::SystemInfo::SetDeviceUniqueIdentifier("0123456789abcdef0123456789abcdef");
        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        engine::Screen::SetResolution(1920, 1080);

        host_ = std::make_shared<engine::InProcessHostChannel>();
        engine::HostChannel::Install(host_);
        groundscreen::ScreenAssembly::ResetSession();
        scene_ = groundscreen::ScreenAssembly::Build(loop, {.drawing = setup.draw});
        if (setup.draw) {
            engine::gl::FrameOutputOptions options;
            options.samples = setup.samples;
            output = groundscreen::ScreenAssembly::DrawHeadless(loop, options, &error_);
            if (!output) return;
        }
        manager = scene_.map;
        loop.Step(0.01f);
        if (!Start()) return;
        for (int d = 0; d < devices; ++d) cars.push_back(manager->cars[Id(d)].Get());
        ok_ = true;
    }

    ~Screen() {
        if (AsyncWebClient* client = AsyncWebClient::Existing()) client->Close();
        output.reset();
        ServerCommon::ServerAPI::_loadSence = nullptr;
        engine::HostChannel::Install(nullptr);
        engine::ContentPackage::UnloadAllPackages(false);
        testsupport::ForgetScreenPointing();
        groundscreen::ScreenAssembly::ResetSession();
        engine::Screen::Reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int devices() const { return devices_; }

    // Frames of kFrame game seconds, paced with real time for the sockets.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            loop.Step(kFrame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // True when every car stands where its samples put it: on the ground
    // (joined cars wait at y = 1000) within a metre of its grid point's row.
    bool AllPlaced() const {
        for (int d = 0; d < devices_; ++d) {
            const engine::Vector3 p = cars[d]->GetTransform()->Position();
            if (std::fabs(p.y) > 0.5f || std::fabs(p.z - GridZ(d)) > 1.0f || p.x < GridX(d) - 1.0f) return false;
        }
        return true;
    }

    // The frames of every device for `rounds` rounds: [round][device].
    std::vector<std::vector<std::string>> Frames(int rounds) const {
        std::vector<std::vector<std::string>> frames(rounds);
        for (int round = 0; round < rounds; ++round)
            for (int d = 0; d < devices_; ++d) frames[round].push_back(MakeFrame(d, round));
        return frames;
    }

    engine::Loop loop{engine::ManualClock{}};
    std::unique_ptr<engine::gl::FrameOutput> output;
    WebGlMger* manager = nullptr;
    std::vector<CarController*> cars;

private:
    // The sample school's service with the generated cars alone in its
    // roster, the host's start message, and frames until the ground is built
    // and every car joined.
    bool Start() {
        if (!std::filesystem::is_directory(GS_BINARY_DIR "/assets/school/packages")) {
            error_ = "no sample school packages in " GS_BINARY_DIR "/assets/school/packages: build gs_sample_school";
            return false;
        }
        nlohmann::json config =
            nlohmann::json::parse(devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/sample-school.json")
                                      ->Config()
                                      .dump());
        config["roster"] = nlohmann::json::array();
        config["tracks"] = nlohmann::json::object();
        config["cues"] = nlohmann::json::array();
        config = devicesim::ServiceScenario::WithGeneratedCars(config, devices_);
        service_ = std::make_shared<devicesim::ServiceScenario>(config);
        sim_ = std::make_unique<devicesim::Server>(service_);
        devicesim::ServerOptions tls;
        tls.tls = true;
        cdn_ = std::make_unique<devicesim::Server>(tls);

        testsupport::PointScreenAt(*sim_, *cdn_);
        files_ = devicesim::ContentDelivery::Install(*cdn_, config["contentDelivery"]);
        resources_ = testsupport::ServeSampleSchoolPackages(*sim_);

        nlohmann::json start = {{"drivingSchoolId", config.value("school", "")},
                                {"coachId", config.value("coach", "")},
                                {"server_env", 0},
                                {"robotId", ""},
                                {"liveBroadcast", "0"}};
        host_->Send(RobotSRSysInteractiveMgr::kObjectName, "OnSchoolConfigInfo", start.dump());
        const bool started = StepUntil(
            [&] {
                if (!(manager->isLoaded && manager->isDone && manager->currentArea &&
                      manager->currentArea->scene.Get() && service_->LoginCount() >= 1))
                    return false;
                for (int d = devices_; d-- > 0;)
                    if (!manager->Car(Id(d))) return false;
                return true;
            },
            std::chrono::seconds(180));
        if (!started) error_ = "the screen did not start with " + std::to_string(devices_) + " cars";
        return started;
    }

    int devices_;
    bool ok_ = false;
    std::string error_;
    std::filesystem::path root_;
    groundscreen::MapScene scene_;
    std::shared_ptr<engine::InProcessHostChannel> host_;
    std::shared_ptr<devicesim::ServiceScenario> service_;
    std::unique_ptr<devicesim::Server> sim_;
    std::unique_ptr<devicesim::Server> cdn_;
    std::unique_ptr<devicesim::ContentDelivery> files_;
    std::unique_ptr<devicesim::ResourceService> resources_;
};

}  // namespace bench
