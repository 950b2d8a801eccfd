#pragma once
// The record panels built from the packaged templates by the detail panel's
// and their own start-up, against a simulator serving the record endpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devicesim/RecordService.h"
#include "devicesim/Server.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiComponentTypes.h"
#include "foundation/Utils.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/ServerAPI.h"
#include "panels/AreaSelectPanel.h"
#include "panels/DateProcess.h"
#include "panels/ErrorPrompt.h"
#include "panels/LiveToRatePanel.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"
#include "tests/net/NetFixture.h"

class RecordsTest : public NetTest {
protected:
    RecordsTest() {
        engine::ui::RegisterComponentTypes();
        engine::RegisterAudioComponents();
        engine::ComponentTypes::Register<ErrorPrompt>("ErrorPrompt");
        engine::ComponentTypes::Register<AreaSelectPanel>("AreaSelectPanel");
        engine::ComponentTypes::Register<LiveToRatePanel>("LiveToRatePanel");
        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        savedBase_ = ServerCommon::ServerAPI::BASE_HOME_TEST;
        ServerCommon::ServerAPI::BASE_HOME_TEST = sim.HttpUrl();
        AllState::_trainingParametersUrl = devicesim::RecordService::kPracticePath;
        AllState::_minParametersUrl = devicesim::RecordService::kErrorPath;
        AllState::_isShowPlate = true;

        engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        camera = cam->AddComponent<CameraControl>();
        engine::SceneObject::Create("Audio Source")->AddComponent<engine::AudioSource>();
        map = AddMap();
        engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
        engine::SceneObject* loadiing = engine::SceneObject::Create("Loadiing", canvas->GetTransform());
        for (const char* path : {"Power", "load"}) {
            engine::SceneObject* part = engine::SceneObject::Create(path, loadiing->GetTransform());
            engine::SceneObject::Create("Text", part->GetTransform())->AddComponent<engine::Text>();
        }
        details = canvas->GetOrAddComponent<UpdateInfomation>();
        loop.Step(0.001f);
        records = canvas->AddComponent<SetMessageToText>();
        loop.Step(0.001f);
    }
    ~RecordsTest() override {
        ServerCommon::ServerAPI::BASE_HOME_TEST = savedBase_;
        AllState::_trainingParametersUrl.clear();
        AllState::_minParametersUrl.clear();
        AllState::_isShowPlate = true;
        engine::Resources::Clear();
    }

    static StudentPageInfo* AddStudent(const std::string& device, const std::string& user, const std::string& name,
                                       const std::string& area = "") {
        auto record = std::make_unique<StudentPageInfo>();
        record->Deviceid = device;
        record->UserId = user;
        record->StuName = name;
        record->areaId = area;
        StudentPageInfo* raw = record.get();
        AllState::StudentPage.Add(device, std::move(record));
        return raw;
    }

    static nlohmann::json Practice(const std::string& name, const std::string& score,
                                   std::vector<std::string> reasons = {"车身压线"}) {
        return {{"userName", name},       {"userId", "U-" + name}, {"plateNumber", "粤A" + name},
                {"courseName", "倒车入库"}, {"practiceMode", "自由练习"}, {"dateTime", "2024-05-06 07:08:09"},
                {"errDesc", reasons},     {"totalScore", score}};
    }

    static engine::SceneObject* Deep(engine::SceneObject* root, const std::string& name) {
        engine::Transform* t = root ? Utils::FindDeepChild(root, name) : nullptr;
        return t ? t->Owner() : nullptr;
    }
    static std::string TextOf(engine::SceneObject* o) {
        auto* t = o ? o->GetComponentInChildren<engine::Text>(true) : nullptr;
        return t ? t->text : "<none>";
    }
    static engine::SceneObject* Child(engine::SceneObject* o, const std::string& name) {
        engine::Transform* t = o ? o->GetTransform()->Find(name) : nullptr;
        return t ? t->Owner() : nullptr;
    }
    static void Click(engine::SceneObject* o) {
        ASSERT_NE(o, nullptr);
        auto* b = o->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << o->Name();
        b->onClick.Invoke();
    }
    static bool Shown(const engine::Handle<engine::SceneObject>& h) {
        return h.Get() && h.Get()->ActiveInHierarchy();
    }
    // The rows built under a list, in order.
    static std::vector<engine::SceneObject*> Rows(const engine::Handle<engine::SceneObject>& group) {
        return group.Get() ? group.Get()->Children() : std::vector<engine::SceneObject*>{};
    }
    std::vector<devicesim::RecordedRequest> RequestsTo(const std::string& path) {
        std::vector<devicesim::RecordedRequest> out;
        for (auto& r : sim.Requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    devicesim::Server sim;
    devicesim::RecordService service{sim};
    WebGlMger* map = nullptr;
    CameraControl* camera = nullptr;
    UpdateInfomation* details = nullptr;
    SetMessageToText* records = nullptr;

private:
    std::string savedBase_;
};
