/*
 * Gives the host tests a common starting state and lets them play the host's side. The constructor
 * resets process-wide flags, installs the in-process channel and builds the three components; Send
 * then queues a message and steps one frame, after which a test reads the components, the log or
 * the host's recorded calls. The destructor uninstalls the channel and puts shared state back for
 * the next test.
 */
#pragma once
// A fresh loop with an in-process host, a map manager, the detail panel and
// the receiver on "RobotSRSysInteractive"; the platform is Android unless a
// test says otherwise.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostChannel.h"
#include "engine/host/HostReceiver.h"
#include "engine/host/InProcessHostChannel.h"
#include "foundation/PlatformUtil.h"
#include "livemap/NativeBridgeHelper.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/UpdateInfomation.h"

class HostTest : public testing::Test {
protected:
    HostTest() {
        engine::Log::SetStderr(false);
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::HostChannel::Install(host);
        UpdateInfomation::isQuit = false;
        AllState::StudentPage.Clear();
        AllState::_currentMap = ESenceInfo::bigMap;
        map = engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
        panel = engine::SceneObject::Create("Canvas")->AddComponent<UpdateInfomation>();
        // Created as "Receiver", yet it answers under kObjectName, the name Send addresses.
        receiver = engine::SceneObject::Create("Receiver")->AddComponent<RobotSRSysInteractiveMgr>();
        NativeBridgeHelper::Instance();
    }
    ~HostTest() override {
        engine::HostChannel::Install(nullptr);
        engine::HostReceiver::Clear();
        qorvi::Util::PlatformUtil::SetQuitFlagSource(nullptr);
        UpdateInfomation::isQuit = false;
        AllState::StudentPage.Clear();
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    }

    // As the host sends it, delivered on the next frame.
    void Send(const std::string& method, const std::string& arg = {}) {
        host->Send(RobotSRSysInteractiveMgr::kObjectName, method, arg);
        loop.Step(1.0f / 30.0f);
    }

    // Members are built in this order before the constructor body runs, so the loop, channel and
    // log capture already exist when scene objects are created, and they outlive the destructor
    // body that uninstalls the channel.
    engine::Loop loop{engine::ManualClock{}};
    std::shared_ptr<engine::InProcessHostChannel> host = std::make_shared<engine::InProcessHostChannel>();
    engine::LogCapture log;
    WebGlMger* map = nullptr;
    UpdateInfomation* panel = nullptr;
    RobotSRSysInteractiveMgr* receiver = nullptr;
};
