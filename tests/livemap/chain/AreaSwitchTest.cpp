// Area switching, the area list from the site configuration, the camera
// helpers and the delayed actions of the map manager, without servers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/scene/ScreenAssembly.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostChannel.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/RobotGenerateMap.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/ServerAPI.h"
#include "net/ServerDataContainer.h"
#include "panels/UpdateInfomation.h"

namespace {

// Returns the JSON text of one line with one place, whose two points lie one unit apart in x and
// z. For x 100 and z 0 the points read "201#100.000000,0,0.000000#101.000000,0,1.000000#", since
// to_string writes six decimals.
std::string Place(const std::string& fileName, float x, float z) {
    nlohmann::json place = {{"inUse", 0}, {"fileName", fileName}, {"itemName", ""},
                            {"absolutePoints", "201#" + std::to_string(x) + ",0," + std::to_string(z) + "#" +
                                                   std::to_string(x + 1) + ",0," + std::to_string(z + 1) + "#"}};
    // json::array is spelled out because a braced list with one element can be read either as an
    // array or as a copy of that element.
    return nlohmann::json::array({{{"lineName", "l"}, {"places", nlohmann::json::array({place})}}}).dump();
}

// Sets up the built screen with two generated areas. The site configuration holds their scenes,
// the map holds their AreaData, and the two are tied together by the scene key, which has to equal
// sceneName.
class AreaSwitchTest : public testing::Test {
protected:
    AreaSwitchTest() {
        engine::Log::SetStderr(false);
        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        // Session state is static, so it is reset before the school id and configuration are
        // filled in; doing it later would wipe them.
        groundscreen::ScreenAssembly::ResetSession();
        AllState::_schoolId = "S1";
        ConfigResultDataJsonClass config;
        // The two scenes differ in where their place lies, x 0 and x 100, so the areas get
        // different positions and a mix-up shows in the expected pan limits.
        for (const auto& [key, x] : {std::pair<const char*, float>{"AREA1", 0.0f}, {"AREA2", 100.0f}}) {
            ScenesDataJsonClass scene;
            scene.scenes_key = key;
            scene.scenes_dot_config = Place("k_qxxs_01_x", x, 0);
            config.scenes.push_back(scene);
        }
        ServerDataContainer::Instance()._ServerConfigResData = config;

        groundscreen::MapScene scene = groundscreen::ScreenAssembly::Build(loop);
        camera = scene.camera->GetComponent<CameraControl>();
        map = scene.map;
        // Each area gets its own MoveX and half of it as MoveY: 40 and 20 for the first, 80 and 40
        // for the second. The other camera values are equal.
        for (const auto& [name, move] : {std::pair<const char*, float>{"AREA1", 40.0f}, {"AREA2", 80.0f}}) {
            auto area = std::make_shared<AreaData>();
            area->sceneName = name;
            area->modelName = "Model";
            area->RotX = 10;
            area->RotY = 20;
            area->MinDis = 3;
            area->MaxDis = 90;
            area->MoveX = move;
            area->MoveY = move / 2;
            map->areaData.push_back(area);
        }
        loop.Step(0.01f);
    }
    ~AreaSwitchTest() override { groundscreen::ScreenAssembly::ResetSession(); }

    void Show(int i) {
        // currentArea is set before the switch, so the map already names the new area while
        // SceneChang runs.
        map->currentArea = map->areaData[i];
        map->SceneChang(map->currentArea);
    }

    engine::Loop loop{engine::ManualClock{}};
    CameraControl* camera = nullptr;
    WebGlMger* map = nullptr;
};

TEST_F(AreaSwitchTest, EveryAreaBringsItsOwnPanLimitsAndCameraPose) {
    Show(0);
    engine::SceneObject* first = map->areaData[0]->scene.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(camera->targetVec.x, 20);   // ResetCamera(10, 20) -> (20, 10, 0)
    EXPECT_FLOAT_EQ(camera->targetVec.y, 10);
    EXPECT_FLOAT_EQ(camera->maxDistance, 90);
    EXPECT_FLOAT_EQ(camera->minDistance, 3);
    ASSERT_EQ(AllState::_mapPoint.size(), 2u);
    const engine::Vector3 a = first->GetTransform()->Position();
    // The pan limits are two opposite corners around the scene's position, each half of MoveX and
    // MoveY away: 40 / 2 = 20 in x and 20 / 2 = 10 in z. The y of a map point holds the world's z.
    EXPECT_FLOAT_EQ(AllState::_mapPoint[0].x, a.x + 20);
    EXPECT_FLOAT_EQ(AllState::_mapPoint[0].y, a.z + 10);

    Show(1);
    engine::SceneObject* second = map->areaData[1]->scene.Get();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->ActiveSelf());   // a generated area is hidden, not destroyed
    ASSERT_EQ(AllState::_mapPoint.size(), 2u);
    const engine::Vector3 b = second->GetTransform()->Position();
    EXPECT_FLOAT_EQ(AllState::_mapPoint[0].x, b.x + 40);
    // The second corner lies on the negative side: MoveY is 40 for this area, so it is 20 below
    // the scene's z.
    EXPECT_FLOAT_EQ(AllState::_mapPoint[1].y, b.z - 20);
    EXPECT_EQ(map->curModel.Get(), second->GetTransform());

    // Back to the first: the same generated object is shown again.
    Show(0);
    // Pointer equality shows that the hidden object was used again. Generating the area anew would
    // give a different object.
    EXPECT_EQ(map->areaData[0]->scene.Get(), first);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_FALSE(second->ActiveSelf());
}

TEST_F(AreaSwitchTest, TheModelObjectIsTheCameraTargetWhenTheSceneHasIt) {
    // The first switch generates the scene without a model object. The test then adds "Model"
    // under "common", and only the second switch can find it and aim the camera there.
    Show(0);
    engine::SceneObject* scene = map->areaData[0]->scene.Get();
    ASSERT_NE(scene, nullptr);
    engine::SceneObject* common = scene->GetTransform()->Find("common")->Owner();
    engine::SceneObject* model = engine::SceneObject::Create("Model", common->GetTransform());
    model->GetTransform()->SetPosition({5, 0, 7});
    Show(0);
    EXPECT_EQ(map->curModel.Get(), model->GetTransform());
    EXPECT_EQ(camera->targetObject.Get(), model->GetTransform());
    // The limits now follow the model and not the scene root: 5 + 40 / 2 = 25.
    EXPECT_FLOAT_EQ(AllState::_mapPoint[0].x, 25);
}

// A packaged area: made from its template, without the two children that
// would catch touches, its model found under "common/Model" when the area
// names none, and made anew each time it is shown.
TEST_F(AreaSwitchTest, APackagedAreaIsMadeFromItsTemplateEachTimeItIsShown) {
    engine::PackageBuilder builder("school-area-test");
    std::string error;
    ASSERT_TRUE(builder.AddText("scenes/School.prefab.json", R"({"name":"School","children":[
        {"name":"common","children":[{"name":"Model","transform":{"position":[4,0,6]}}]},
        {"name":"android","children":[{"name":"Place_K2_PointLocation"},{"name":"CourseTwinkle"},{"name":"Keep"}]}]})",
                                error, "template"))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(builder.Build(bytes, error)) << error;
    std::shared_ptr<engine::ContentPackage> package = engine::ContentPackage::LoadFromMemory(std::move(bytes), &error);
    ASSERT_TRUE(package) << error;
    std::shared_ptr<AreaData> area = map->areaData[1];
    // A package and a path turn this area from a generated one into a packaged one. The model name
    // is cleared so that the map has to fill in "Model" itself, which is checked further down.
    area->sceneBundle = package;
    area->scenePath = "scenes/School.prefab.json";
    area->modelName.clear();

    engine::LogCapture log;
    Show(1);
    engine::SceneObject* scene = area->scene.Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(log.Count("加载驾校资源成功"), 1u);
    // The lines are compared whole, because Contains would also accept a copy's name that merely
    // starts with "School".
    bool named = false;
    for (const auto& line : log.Lines()) named |= line.text == "加载驾校资源成功School";
    EXPECT_TRUE(named) << log.All();   // the template's name, not the copy's
    EXPECT_EQ(area->modelName, "Model");
    engine::Transform* t = scene->GetTransform();
    EXPECT_EQ(t->Find("android/Place_K2_PointLocation"), nullptr);
    EXPECT_EQ(t->Find("android/CourseTwinkle"), nullptr);
    EXPECT_NE(t->Find("android/Keep"), nullptr);
    EXPECT_EQ(map->curModel.Get(), t->Find("common/Model"));
    // The model stands at x 4 in the template, and half of this area's MoveX of 80 is added.
    EXPECT_FLOAT_EQ(AllState::_mapPoint[0].x, 4 + 40);

    // The handle is taken before the second switch, since the plain pointer may not be used after
    // that switch destroys the object.
    const engine::Handle<engine::SceneObject> before(scene);
    Show(1);
    EXPECT_FALSE(before.Get());   // destroyed at once, not hidden
    ASSERT_NE(area->scene.Get(), nullptr);
    EXPECT_EQ(map->curModel.Get(), area->scene->GetTransform()->Find("common/Model"));
    // The list of loaded packages is shared by the whole process, so it is emptied for the tests
    // that follow.
    engine::ContentPackage::UnloadAllPackages(false);
}

// Both disposable actions are started in the same frame here, so the second must replace the first
// even when no time has passed. Thirty steps of 0.05 s make 1.5 s, enough for the 1 s delay to
// end.
TEST_F(AreaSwitchTest, DelayDisposeKeepsOnlyTheLatestAction) {
    std::vector<int> ran;
    map->DelayDispose(1, [&] { ran.push_back(1); });
    map->DelayDispose(1, [&] { ran.push_back(2); });
    map->Delay(0.5f, [&] { ran.push_back(3); });
    map->Delay(0.5f, [&] { ran.push_back(4); });
    for (int i = 0; i < 30; ++i) loop.Step(0.05f);
    EXPECT_EQ(ran, (std::vector<int>{3, 4, 2}));
}

TEST_F(AreaSwitchTest, TheLoadingPercentageStopsAt98) {
    auto* panel = engine::SceneObject::Create("Canvas")->AddComponent<UpdateInfomation>();
    // Thirty calls of 5 would add up to 150, so the value has to be held at the cap both in the
    // map and in the text on the panel.
    for (int i = 0; i < 30; ++i) map->progreesText(5);
    EXPECT_EQ(map->per, 98);
    EXPECT_EQ(panel->progreesValue, "98%");
}

TEST_F(AreaSwitchTest, AnEmptySchoolIdShowsTheNoticeAndExitsAfterEightSeconds) {
    auto host = std::make_shared<engine::InProcessHostChannel>();
    // The channel is installed for the whole process, so the last line of the test takes it out
    // again.
    engine::HostChannel::Install(host);
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    // A static flag that an earlier exit in the same process may have left set; it has to be false
    // for this exit to be observed.
    UpdateInfomation::isQuit = false;
    auto* panel = engine::SceneObject::Create("Canvas")->AddComponent<UpdateInfomation>();
    AllState::_schoolId.clear();
    engine::LogCapture log;
    map->InitScene("");
    EXPECT_TRUE(log.Contains("驾校id为空或者为“”"));
    EXPECT_EQ(panel->PowerID, 1);
    // 150 steps of 0.05 s make 7.5 s, when the host must not have been called yet. Twenty more
    // reach 8.5 s, so the exit after eight seconds falls between the two checks with half a second
    // to spare on either side.
    for (int i = 0; i < 150; ++i) loop.Step(0.05f);
    EXPECT_TRUE(host->Methods().empty());
    for (int i = 0; i < 20; ++i) loop.Step(0.05f);
    EXPECT_EQ(host->Methods(), std::vector<std::string>{"ConfirmExitFenrowCoach"});
    engine::HostChannel::Install(nullptr);
}

}  // namespace
