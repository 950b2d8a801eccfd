/*
 * Gives a test a game loop that it steps by hand and puts the static network state back to known
 * values. The constructor sets a storage folder, a fixed device id and a clean session, and the
 * destructor resets the session again, because that state outlives a single test. A test starts
 * its requests and then calls StepUntil or StepGame, which run frames while the sockets get real
 * time to answer. CountKind works on the frames a simulator recorded and tells their kinds apart
 * by unwrapping each one.
 */
#pragma once
// A fresh loop on a manual clock, clean session state, and helpers that step
// the loop while real sockets run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "foundation/EventManager.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/MessageFactory.h"
#include "net/NetworkManager.h"
#include "net/ServerAPI.h"
#include "net/SocketHelper.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

class NetTest : public testing::Test {
protected:
    NetTest() {
        engine::Log::SetStderr(false);
        auto dir = std::filesystem::temp_directory_path() / "gs-net-tests";
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::SystemInfo::SetDeviceUniqueIdentifier("0123456789abcdef0123456789abcdef");
        // Holds for the life of one test. The destructor removes it, so the override does not
        // reach tests that use another fixture.
        engine::Settings::Main().Set("reconnectMinSpacing", "0");
        ResetSession();
    }
    ~NetTest() override {
        engine::Settings::Main().Remove("reconnectMinSpacing");
        ResetSession();
    }

    // Runs both before and after each test, so neither a test that ended early nor one without
    // this fixture leaves anything behind for the next. Static session state added elsewhere needs
    // a line here too, or results start to depend on test order.
    static void ResetSession() {
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_currentStudentDeviceID.clear();
        AllState::_logOutStudent = {};
        AllState::_coachID.clear();
        AllState::_coachName.clear();
        AllState::_schoolId.clear();
        AllState::_nowScene = 0;
        AllState::StudentPage.Clear();
        AllState::callCoach.clear();
        AllState::_breakStudent.clear();
        AllState::ConnectState = 0;
        AllState::clientId = "0|";
        AllState::_errorAudioDic.clear();
        SocketHelper::isFirstLogin = true;
        WebCarPageInfoResult::NeedDeleteStudentList.clear();
        MessageFactory::DrainQueue();
        // Handlers may hold references to objects of the test that added them, so they must be
        // gone before the next test opens a connection.
        AsyncWebClient::msgHandler.Clear();
        AsyncWebClient::openHandler.Clear();
        AsyncWebClient::closeHandler.Clear();
        UpdateInfomation::isQuit = false;
    }

    // Steps frames of `dt` game seconds until `done` holds or `realLimit` passed.
    bool StepUntil(const std::function<bool()>& done, float dt = 0.001f,
                   std::chrono::milliseconds realLimit = std::chrono::milliseconds(5000)) {
        // The limit is real time in seconds, so the default 5000 ms is passed as 5.0. It is
        // separate from dt, which is game time per frame.
        return loop.StepUntilReal(done, dt, std::chrono::duration<double>(realLimit).count());
    }
    // Steps `seconds` of game time in frames of `dt`, giving the sockets real time too.
    void StepGame(double seconds, float dt = 0.1f) { loop.StepForReal(seconds, dt); }

    WebGlMger* AddMap() {
        return engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
    }
    UpdateInfomation* AddPanel() {
        return engine::SceneObject::Create("Canvas")->AddComponent<UpdateInfomation>();
    }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so both calls of ResetSession run while the loop exists.
    engine::Loop loop{engine::ManualClock{}};
};

// The frames of one kind among those a simulator received.
template <class Frames>
int CountKind(const Frames& frames, SmartDeviceType kind) {
    // Frames that do not unwrap are skipped, not reported, so a count of 0 can also mean
    // unreadable frames.
    int n = 0;
    for (const auto& f : frames) {
        auto e = protocol::Unwrap(f.bytes);
        if (e && e.Value().kind == kind) ++n;
    }
    return n;
}
