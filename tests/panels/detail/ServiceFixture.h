#pragma once
// The panel against the simulator on loopback: the service scenario with
// the panel's endpoints, the socket connected and logged in, the roster in.
#include <chrono>
#include <thread>

#include "devicesim/ReceivedMessages.h"
#include "devicesim/PanelService.h"
#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "net/RobotInitCommand.h"
#include "net/ServerAPI.h"
#include "tests/panels/detail/PanelFixture.h"

class ServicePanelTest : public PanelTest {
protected:
    ServicePanelTest() {
        service = devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/one-area.json");
        sim = std::make_unique<devicesim::Server>(service);
        panelService.Install(*sim);
        // The roster's counts: DEV003 stands by, two cars train.
        panelService.SetCount(1, 2);
        map->coachId = "coach-7";
        AllState::_schoolId = "school-0001";
        AllState::_coachName = "李教练";
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        engine::SceneObject::Create("AppLaunch")->AddComponent<RobotInitCommand>();
        loop.Step(0.001f);   // the start-up command picks its environment first
        ServerCommon::ServerAPI::BASE_HOME_TEST = sim->HttpUrl();
    }
    ~ServicePanelTest() override {
        if (AsyncWebClient* c = AsyncWebClient::Existing()) c->Close();
        sim.reset();
    }

    void Connect() {
        AsyncWebClient::Instance()->ConnectAsync(sim->WsUrl());
        ASSERT_TRUE(StepUntil([&] { return AllState::StudentPage.Count() == 3; }));
    }
    template <class M>
    std::vector<M> Sent(SmartDeviceType kind) {
        return devicesim::ReceivedMessages<M>(*sim, kind);
    }
    // The frames of one kind once at least `n` arrived: what the panel sent
    // is still on its way through the socket for a moment (10 s at most).
    template <class M>
    std::vector<M> SentAtLeast(SmartDeviceType kind, std::size_t n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<M> got = Sent<M>(kind);
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            got = Sent<M>(kind);
        }
        return got;
    }
    std::vector<std::string> TalkCodes() {
        std::vector<std::string> out;
        for (const auto& m : Sent<ScreenAviReq>(SmartDeviceType::ScreenAviReq)) out.push_back(m.msgcode());
        return out;
    }
    std::vector<devicesim::RecordedRequest> RequestsTo(const std::string& path) {
        std::vector<devicesim::RecordedRequest> out;
        for (auto& r : sim->Requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    std::shared_ptr<devicesim::ServiceScenario> service;
    std::unique_ptr<devicesim::Server> sim;
    devicesim::PanelService panelService;
};
