/*
 * Gives each test a fresh map, panel and recording host, and sets the process-wide values again
 * when the test ends. The constructor fixes platform, host and shared statics before the panel is
 * built, since its set-up runs as soon as the component is added. Tests then add records, select a
 * car, drive the panel and read back texts, active flags and host calls. The reading helpers
 * create whatever is missing on their path, so a mistyped path reads a new object instead of
 * failing.
 */
#pragma once
// The detail panel built from a small hand-made hierarchy with every child
// path the panel looks up, an in-process host on an Android platform, and
// helpers to read what the panel shows.
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/Resources.h"
#include "engine/host/HostChannel.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponentTypes.h"
#include "livemap/AllSprite.h"
#include "livemap/NativeBridgeHelper.h"
#include "net/StudentPageInfo.h"
#include "tests/net/NetFixture.h"

class PanelTest : public NetTest {
protected:
    PanelTest() {
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        // `host` has its initializer at the member, so it already exists when the constructor body
        // runs.
        engine::HostChannel::Install(host);
        UpdateInfomation::isLoopPJ = false;
        AllState::robotModes.reset();
        map = AddMap();
        panel = BuildPanel();
    }
    ~PanelTest() override {
        // Platform and host are global to the process, so without this the next test would start
        // with this one's Android setting and host.
        engine::HostChannel::Install(nullptr);
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        UpdateInfomation::isLoopPJ = false;
        AllState::robotModes.reset();
    }

    // The object at `path` under `root`, made when missing.
    static engine::SceneObject* At(engine::SceneObject* root, const std::string& path) {
        engine::SceneObject* at = root;
        std::size_t pos = 0;
        // For "back/name" the first pass takes "back" and sets pos to 5, the second takes "name"
        // and sets pos to 10, past the length of 9. Because of `<=` an empty path still makes one
        // pass with an empty name and does not return `root`.
        while (pos <= path.size()) {
            std::size_t end = path.find('/', pos);
            if (end == std::string::npos) end = path.size();
            std::string name = path.substr(pos, end - pos);
            engine::Transform* child = at->GetTransform()->Find(name);
            at = child ? child->Owner() : engine::SceneObject::Create(name, at->GetTransform());
            pos = end + 1;
        }
        return at;
    }
    static engine::Text* TextAt(engine::SceneObject* root, const std::string& path) {
        return At(root, path)->GetOrAddComponent<engine::Text>();
    }
    static std::shared_ptr<engine::Sprite> NamedSprite(const std::string& name) {
        auto sprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4), engine::Rect(0, 0, 4, 4),
                                             engine::Vector2(0.5f, 0.5f));
        sprite->name = name;
        return sprite;
    }

    // The panel built by its own set-up from the packaged templates; the
    // legend images get named sprites so that the shown mark can be read.
    UpdateInfomation* BuildPanel() {
        // The component types and the asset root have to be set before UpdateInfomation is added
        // below, as its set-up loads the templates. The Loadiing objects are likewise placed
        // first.
        engine::ui::RegisterComponentTypes();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
        engine::SceneObject* loadiing = engine::SceneObject::Create("Loadiing", canvas->GetTransform());
        TextAt(loadiing, "Power/Text");
        TextAt(loadiing, "load/Text");
        At(loadiing, "load/Image")->AddComponent<engine::Image>();
        UpdateInfomation* p = canvas->AddComponent<UpdateInfomation>();
        // These four can be read only now, because the panel's own set-up fills them.
        details = p->_details.Get();
        strip = p->_showMessage.Get();
        small = p->_minMapCallIn.Get();
        big = p->_maxMapCallIn.Get();
        for (const char* legend : {"cha", "hege", "lianghao", "youxiu", "weikaishi"})
            At(details, std::string("Back/pingjia/") + legend)
                ->GetOrAddComponent<engine::Image>()
                ->SetSprite(NamedSprite(legend));
        return p;
    }

    std::string Strip(const std::string& path) { return TextAt(strip, path)->text; }
    std::string Detail(const std::string& path) { return TextAt(details, path)->text; }
    bool Active(engine::SceneObject* root, const std::string& path) { return At(root, path)->ActiveSelf(); }

    StudentPageInfo* AddRecord(const std::string& id, const std::string& user = "", const std::string& name = "") {
        auto record = std::make_unique<StudentPageInfo>();
        record->Deviceid = id;
        record->UserId = user;
        record->StuName = name;
        record->CarNumber = "粤A" + id;
        // A record without a user gets no start time, which gives tests a car without a student.
        record->StartTime = user.empty() ? "" : "1767225600000";
        // Taken before the move, which leaves `record` null. StudentPage then owns the object, so
        // the returned pointer is valid only as long as its entry.
        StudentPageInfo* raw = record.get();
        AllState::StudentPage.Add(id, std::move(record));
        return raw;
    }
    void Select(const std::string& id) {
        // Changes the shared selection and nothing else; the panel is not told, so a test that
        // needs a refresh must trigger it.
        AllState::_currentStudentDeviceID = id;
        AllState::_currentMap = ESenceInfo::smallMap;
    }
    // Host calls of one method, their arguments in order.
    std::vector<std::string> HostArgs(const std::string& method) {
        std::vector<std::string> out;
        // A call without an argument is kept as an empty string, so the size of the result is the
        // number of calls.
        for (const auto& call : host->Calls())
            if (call.method == method) out.push_back(call.arg.value_or(""));
        return out;
    }

    std::shared_ptr<engine::InProcessHostChannel> host = std::make_shared<engine::InProcessHostChannel>();
    WebGlMger* map = nullptr;
    UpdateInfomation* panel = nullptr;
    engine::SceneObject* details = nullptr;
    engine::SceneObject* strip = nullptr;
    engine::SceneObject* small = nullptr;
    engine::SceneObject* big = nullptr;
};
