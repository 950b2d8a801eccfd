#pragma once
// A small map with one selected car, the prompt panel, the "Audio Source"
// and an in-process Android host, against a simulator's speech endpoint.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "devicesim/Server.h"
#include "devicesim/SpeechService.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostChannel.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponentTypes.h"
#include "net/AllState.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

class VoiceTest : public testing::Test {
protected:
    static constexpr const char* kDevice = "DEV001";

    VoiceTest() {
        engine::Log::SetStderr(false);
        engine::ui::RegisterComponentTypes();
        engine::RegisterAudioComponents();
        dir_ = std::filesystem::temp_directory_path() /
               ("gs-voice-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Application::SetPersistentDataPath(dir_.string());
        previousPlatform_ = engine::Application::platform();
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Settings::Main().Set(SetMessageToText::kSpeechBaseUrlKey, speech.BaseUrl());
        host = std::make_shared<engine::InProcessHostChannel>();
        engine::HostChannel::Install(host);
        engine::Resources::Clear();
        engine::Resources::AddJson("Prefabs/UI/ErrorPrompt", nlohmann::json::parse(R"({
            "name": "ErrorPrompt",
            "components": [{"type": "RectTransform"}],
            "children": [{"name": "Bg", "components": [{"type": "RectTransform"}],
                          "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})"));
        ResetSession();
        AllState::_currentMap = ESenceInfo::smallMap;
        AllState::_currentStudentDeviceID = kDevice;
        AddStudent(kDevice);
        engine::AudioMixer::Clear();

        engine::SceneObject::Create("Audio Source")->AddComponent<engine::AudioSource>();
        auto* canvas = engine::SceneObject::Create("Canvas");
        details = canvas->AddComponent<UpdateInfomation>();
        panel = canvas->AddComponent<SetMessageToText>();
        loop.Step(0.02f);  // Start
    }
    ~VoiceTest() override {
        engine::HostChannel::Install(nullptr);
        engine::Settings::Main().Remove(SetMessageToText::kSpeechBaseUrlKey);
        engine::Settings::Main().Remove(SetMessageToText::kSpeechAppIdKey);
        engine::Application::SetPlatform(previousPlatform_);
        engine::Resources::Clear();
        ResetSession();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static void ResetSession() {
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_currentStudentDeviceID.clear();
        AllState::StudentPage.Clear();
        AllState::_errorAudioObj.clear();
    }
    static StudentPageInfo* AddStudent(const std::string& id) {
        auto record = std::make_unique<StudentPageInfo>();
        record->Deviceid = id;
        StudentPageInfo* raw = record.get();
        AllState::StudentPage.Add(id, std::move(record));
        return raw;
    }

    // As the dispatcher does on an error notice for the selected device.
    void Notice(const std::string& text) {
        if (auto* record = AllState::StudentPage.Find(AllState::_currentStudentDeviceID))
            record->currentStudentWrongDate = text;
        panel->_isWrongDate = true;
    }

    // Frames of `dt` game seconds until `done` holds, giving the sockets real time.
    bool StepUntil(const std::function<bool()>& done, float dt = 0.02f,
                   std::chrono::milliseconds realLimit = std::chrono::milliseconds(5000)) {
        return loop.StepUntilReal(done, dt, std::chrono::duration<double>(realLimit).count());
    }
    void StepGame(double seconds, float dt = 0.05f) { loop.StepForReal(seconds, dt); }

    engine::SceneObject* Prompt() const { return panel->_errorPrompt.Get(); }
    std::string PromptText() const {
        auto* label = Prompt() ? Prompt()->GetComponentInChildren<engine::Text>(true) : nullptr;
        return label ? label->text : "<none>";
    }
    bool Playing() const {
        auto* source = panel->_source.Get();
        return source && source->isPlaying();
    }
    // The statuses sent to the host, in order.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const auto& call : host->Calls())
            if (call.method == "onRealPlayAudioStatus")
                out.push_back(nlohmann::json::parse(call.arg.value_or("{}")).value("status", "?"));
        return out;
    }
    std::string DownLoad() const { return dir_.string() + "/DownLoad"; }
    std::size_t SpeechRequests() const { return speech.SpokenTexts().size(); }

    devicesim::Server sim;
    devicesim::SpeechService speech{sim};
    std::shared_ptr<engine::InProcessHostChannel> host;
    std::filesystem::path dir_;
    engine::RuntimePlatform previousPlatform_ = engine::RuntimePlatform::LinuxPlayer;
    engine::Loop loop{engine::ManualClock{}};
    UpdateInfomation* details = nullptr;
    SetMessageToText* panel = nullptr;
};
