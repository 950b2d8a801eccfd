#pragma once
// E2eGround: the whole screen brought up end to end inside a test, as a
// coach's device would run it: the device service (devicesim) in-process on
// loopback with a scenario file, its content-delivery files over TLS with the
// build's test CA, the sample school's content packages, the service
// settings pointed at both, the host's start message through the receiver
// on "RobotSRSysInteractive", and the frame loop stepped until the ground is
// built and every roster car stands on it.
//
//   class MyTest : public E2eGround {
//   protected:
//       MyTest() : E2eGround("main-road.json") {}     // a file under devicesim/scenarios/ (or a path)
//   };
//   TEST_F(MyTest, Cars) {
//       config_["roster"].push_back(...);             // optional: edit the scenario before Serve()
//       ASSERT_TRUE(StartGround());                   // start message, ground, roster cars
//       SendSample(Sample("DEV101", {3, 0, 4}));
//       ASSERT_TRUE(StepUntil([&] { return Car("DEV101")->CarTrailList.empty(); }));
//   }
//
// API (kept stable for the suites under tests/e2e):
// - config_                scenario JSON; edits count until Serve() (StartGround calls it).
// - Serve()                starts the servers and writes the settings; idempotent. Call it
//                          first to install handlers on sim() before the start message.
// - StartGround(options)   (StartOptions: Coach, School, Followed, Live, WaitForCars)
//                          Serve(), the host's start message (coach, school from the
//                          scenario, followed device, live broadcast), then steps until
//                          Built() and every roster device of the scenario has its car (the
//                          followed one alone when one is followed; options.waitForCars =
//                          false: until Built() only). False on time-out.
// - Built()                the first area shown, the car template in place, the socket logged in.
// - SendHost(method, arg)  a host message to "RobotSRSysInteractive" (delivered on the next frame).
// - SendSample(sample)     one motion sample frame to every connected client
//                          (Sample(device, pos) with Rot, Info, Signal, Gps, PosText, Timestamp).
// - SendRoster(entries)    a full roster (kind 8) with these StudentPageInfoMessage JSON entries.
// - StepUntil(pred, limit) frames of kFrame game seconds, paced in real time; true once pred holds.
// - StepGame(seconds)      frames of kFrame for that much game time, paced in real time.
// - Car(id)                the map's car of `id` (hidden ones included), or null.
// - sim(), service(), cdn(), files(), host_, map_, camera_, panel_, receiver_, sprites_.
// - Roster(i)              the scenario's i-th roster entry.
// Every test gets a fresh loop (the scene dies with it), temp data folder,
// session state and settings; TearDown closes the socket and restores them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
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
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostChannel.h"
#include "engine/host/HostReceiver.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/packages/ContentPackage.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UiComponentTypes.h"
#include "livemap/AllSprite.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/RobotGenerateMap.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/ServerAPI.h"
#include "net/ServerDataContainer.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/UpdateInfomation.h"
#include "protocol/SmartDeviceType.h"
#include "protocol/Smartdevice.pb.h"

// How StartGround starts: StartOptions().Followed("DEV102").Live().
struct E2eStartOptions {
    std::string coach;            // empty: the scenario's "coach"
    std::string school;           // empty: the scenario's "school"
    std::string followed;         // the host's single device ("robotId"); empty: all
    bool liveBroadcast = false;
    bool waitForCars = true;
    std::chrono::milliseconds limit{std::chrono::seconds(30)};

    E2eStartOptions& Coach(std::string v) { coach = std::move(v); return *this; }
    E2eStartOptions& School(std::string v) { school = std::move(v); return *this; }
    E2eStartOptions& Followed(std::string v) { followed = std::move(v); return *this; }
    E2eStartOptions& Live(bool v = true) { liveBroadcast = v; return *this; }
    E2eStartOptions& WaitForCars(bool v) { waitForCars = v; return *this; }
};

// One motion sample as the device service sends it:
// E2eSample("DEV101", {1, 0, 2}).Rot(q).Info(json).Signal(json).PosText(text).
struct E2eSample {
    std::string device;
    engine::Vector3 pos;
    engine::Quaternion rot = engine::Quaternion::Identity();
    // Car state JSON; empty: a still car in neutral.
    std::string info;
    // Signal JSON ("s23" latitude, "s22" longitude); empty: "{}".
    std::string signal;
    // Replaces the pos text when set (the origin text, malformed text).
    std::optional<std::string> posText;
    std::int64_t timestamp = 1700000000000;

    E2eSample(std::string d, const engine::Vector3& p = {}) : device(std::move(d)), pos(p) {}
    E2eSample& Rot(const engine::Quaternion& q) { rot = q; return *this; }
    E2eSample& Info(std::string v) { info = std::move(v); return *this; }
    E2eSample& Signal(std::string v) { signal = std::move(v); return *this; }
    // A signal at this latitude and longitude, as decimal texts.
    E2eSample& Gps(double lat, double lon) {
        signal = nlohmann::json{{"s23", std::to_string(lat)}, {"s22", std::to_string(lon)}}.dump();
        return *this;
    }
    E2eSample& PosText(std::string v) { posText = std::move(v); return *this; }
    E2eSample& Timestamp(std::int64_t v) { timestamp = v; return *this; }
};

class E2eGround : public testing::Test {
public:
    // Game seconds per frame (the screen runs at 30 fps).
    static constexpr float kFrame = 1.0f / 30.0f;
    using StartOptions = E2eStartOptions;
    using Sample = E2eSample;

protected:
    explicit E2eGround(std::string scenario = "main-road.json") {
        const std::string path = scenario.find('/') == std::string::npos
                                     ? std::string(GS_SOURCE_DIR "/devicesim/scenarios/") + scenario
                                     : scenario;
        config_ = nlohmann::json::parse(devicesim::ServiceScenario::Load(path)->Config().dump());
    }

    void SetUp() override {
        engine::Log::SetStderr(false);
        root_ = std::filesystem::temp_directory_path() /
                ("gs-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        engine::Application::SetPersistentDataPath(root_.string());
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::SystemInfo::SetDeviceUniqueIdentifier("0123456789abcdef0123456789abcdef");

        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        host_ = std::make_shared<engine::InProcessHostChannel>();
        engine::HostChannel::Install(host_);
        ResetSession();

        // The program's own screen: every component group and hook, the map
        // scene in its order.
        groundscreen::MapScene scene = groundscreen::ScreenAssembly::Build(loop_);
        map_ = scene.map;
        receiver_ = scene.receiver->GetComponent<RobotSRSysInteractiveMgr>();
        camera_ = scene.camera->GetComponent<CameraControl>();
        loop_.Step(0.01f);
        // The map manager puts the panel on the canvas when it wakes.
        panel_ = scene.canvas->GetComponent<UpdateInfomation>();
        sprites_ = AllSprite::Instance.Get();
    }

    void TearDown() override {
        if (AsyncWebClient* client = AsyncWebClient::Existing()) client->Close();
        ServerCommon::ServerAPI::_loadSence = nullptr;
        engine::HostChannel::Install(nullptr);
        engine::HostReceiver::Clear();
        engine::ContentPackage::UnloadAllPackages(false);
        testsupport::ForgetScreenPointing();
        ResetSession();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static void ResetSession() { groundscreen::ScreenAssembly::ResetSession(); }

    // --- Servers ---

    void Serve() {
        if (sim_) return;
        service_ = std::make_shared<devicesim::ServiceScenario>(config_);
        sim_ = std::make_unique<devicesim::Server>(service_);
        devicesim::ServerOptions tls;
        tls.tls = true;
        cdn_ = std::make_unique<devicesim::Server>(tls);

        testsupport::PointScreenAt(*sim_, *cdn_);

        if (config_.contains("contentDelivery"))
            files_ = devicesim::ContentDelivery::Install(*cdn_, config_["contentDelivery"]);
        // The car and the voices come as packages; the areas are generated.
        resources_ = testsupport::ServeSampleSchoolPackages(*sim_);
    }

    bool StartGround(StartOptions options = StartOptions()) {
        Serve();
        nlohmann::json start = {
            {"drivingSchoolId", options.school.empty() ? config_.value("school", "") : options.school},
            {"coachId", options.coach.empty() ? config_.value("coach", "") : options.coach},
            {"server_env", 0},
            {"robotId", options.followed},
            {"liveBroadcast", options.liveBroadcast ? "1" : "0"}};
        SendHost("OnSchoolConfigInfo", start.dump());
        return StepUntil(
            [&] {
                if (!Built()) return false;
                if (!options.waitForCars) return true;
                // Following one device, the roster takes that device alone.
                if (!options.followed.empty()) return Car(options.followed) != nullptr;
                for (const auto& entry : config_.value("roster", nlohmann::json::array()))
                    if (!Car(entry.value("deviceid", ""))) return false;
                return true;
            },
            options.limit);
    }

    bool Built() const {
        return map_ && map_->isLoaded && map_->isDone && map_->currentArea && map_->currentArea->scene.Get() &&
               service_ && service_->LoginCount() >= 1;
    }

    // --- Frames ---

    void SendHost(const std::string& method, const std::string& arg = {}) {
        host_->Send(RobotSRSysInteractiveMgr::kObjectName, method, arg);
    }

    void SendSample(const Sample& s) {
        RobotMotionTrailResult sample;
        sample.set_deviceid(s.device);
        sample.set_timestamp(s.timestamp);
        sample.set_pos(s.posText ? *s.posText
                                 : nlohmann::json{{"x", s.pos.x}, {"y", s.pos.y}, {"z", s.pos.z}}.dump());
        sample.set_rot(nlohmann::json{{"x", s.rot.x}, {"y", s.rot.y}, {"z", s.rot.z}, {"w", s.rot.w}}.dump());
        sample.set_info(s.info.empty() ? R"({"CurEngineRpmSpeed":800,"CurCarSpeed":0,"SteeringAngle":0,"GearsType":0})"
                                       : s.info);
        sample.set_signal(s.signal.empty() ? "{}" : s.signal);
        sim_->SendToAll(devicesim::ServiceScenario::Frame(SmartDeviceType::RobotMotionTrailResult, sample));
    }

    void SendRoster(const nlohmann::json& entries) {
        nlohmann::json copy = config_;
        copy["roster"] = entries;
        sim_->SendToAll(devicesim::ServiceScenario(copy).RosterFrame());
    }

    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return loop_.StepUntilReal(done, kFrame, std::chrono::duration<double>(limit).count());
    }

    void StepGame(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            loop_.Step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // --- Lookups ---

    CarController* Car(const std::string& id) const {
        auto it = map_->cars.find(id);
        return it == map_->cars.end() ? nullptr : it->second.Get();
    }
    const nlohmann::json& Roster(std::size_t i) const { return config_.at("roster").at(i); }

    devicesim::Server& sim() { return *sim_; }
    devicesim::ServiceScenario& service() { return *service_; }
    devicesim::Server& cdn() { return *cdn_; }
    devicesim::ContentDelivery* files() { return files_.get(); }

    nlohmann::json config_;
    // The scene lives in the loop; the servers go first on teardown.
    engine::Loop loop_{engine::ManualClock{}};
    std::shared_ptr<devicesim::ServiceScenario> service_;
    std::unique_ptr<devicesim::Server> sim_;
    std::unique_ptr<devicesim::Server> cdn_;
    std::unique_ptr<devicesim::ContentDelivery> files_;
    std::unique_ptr<devicesim::ResourceService> resources_;
    std::shared_ptr<engine::InProcessHostChannel> host_;
    std::filesystem::path root_;
    UpdateInfomation* panel_ = nullptr;
    CameraControl* camera_ = nullptr;
    AllSprite* sprites_ = nullptr;
    WebGlMger* map_ = nullptr;
    RobotSRSysInteractiveMgr* receiver_ = nullptr;

private:
    static int& Counter() {
        static int n = 0;
        return n;
    }
};
