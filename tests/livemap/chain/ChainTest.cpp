// The map's start-up chain against the simulator: the sample school's
// service on plain http and its content-delivery files over TLS with the
// build's test CA. A host start brings up the generated two-area ground.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/scene/ScreenAssembly.h"
#include "content/ResFixManager.h"
#include "devicesim/ContentDelivery.h"
#include "devicesim/ResourceService.h"
#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "devicesim/TestCertificates.h"
#include "tests/support/SampleService.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostChannel.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/packages/ContentPackage.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponentTypes.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/RobotGenerateMap.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/ServerAPI.h"
#include "net/ServerDataContainer.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/UpdateInfomation.h"

namespace fs = std::filesystem;
using devicesim::ContentDelivery;
using devicesim::ResourceService;
using ServerCommon::ServerAPI;

namespace {

constexpr const char* kSchool = "1000000000000000001";
constexpr const char* kPrivilege = "/robot/hasAppScreenPrivilege";
constexpr const char* kSiteConfig = "/robot/screen/multi/site/config/get";

// The configuration is written to text and parsed again, which gives the tests a json value of
// their own that they can index and edit without touching the loaded scenario.
nlohmann::json Scenario() {
    return nlohmann::json::parse(devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/sample-school.json")
                                     ->Config()
                                     .dump());
}

// A function, because the content-delivery server is built in the constructor's initialiser list
// and needs its options filled in by then.
devicesim::ServerOptions TlsOptions() {
    devicesim::ServerOptions options;
    options.tls = true;
    return options;
}

// Runs the real screen against two local servers: sim_ answers the school's service over plain
// http, cdn_ delivers files over TLS. A test prepares replies, calls Start, steps the loop until a
// condition holds, and then reads what the servers recorded and what the map became.
class ChainTest : public testing::Test {
protected:
    ChainTest()
        : config_(Scenario()),
          service_(std::make_shared<devicesim::ServiceScenario>(config_)),
          sim_(service_),
          cdn_(TlsOptions()) {}

    void SetUp() override {
        engine::Log::SetStderr(false);
        // The process id keeps test processes that run side by side apart. Within one process the
        // tests share the directory, so it is emptied first.
        root_ = fs::temp_directory_path() / ("gs-chain-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        engine::Application::SetPersistentDataPath(root_.string());
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::SystemInfo::SetDeviceUniqueIdentifier("0123456789abcdef0123456789abcdef");

        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        // The addresses must point at the local servers before the screen is built and started, or
        // its requests would go elsewhere.
        testsupport::PointScreenAt(sim_, cdn_);

        files_ = ContentDelivery::Install(cdn_, config_["contentDelivery"]);
        // The car and the voices come as packages; both areas are generated.
        resources_ = testsupport::ServeSampleSchoolPackages(sim_);

        // Installed ahead of the screen, so calls to the host made during start-up are recorded as
        // well.
        host_ = std::make_shared<engine::InProcessHostChannel>();
        engine::HostChannel::Install(host_);
        ResetSession();

        // The program's own screen: every component group and hook, the map
        // scene in its order.
        groundscreen::MapScene scene = groundscreen::ScreenAssembly::Build(loop_);
        map_ = scene.map;
        camera_ = scene.camera->GetComponent<CameraControl>();
        loop_.Step(0.01f);
        // The map manager puts the panel on the canvas when it wakes.
        panel_ = scene.canvas->GetComponent<UpdateInfomation>();
    }

    void TearDown() override {
        // Existing returns the client without making one, and null when the test never got as far
        // as the socket. It is closed before the rest of the session is taken down.
        if (AsyncWebClient* client = AsyncWebClient::Existing()) client->Close();
        // The hook is static and may refer to this test's map, so it is emptied before the next
        // test builds another one.
        ServerAPI::_loadSence = nullptr;
        engine::HostChannel::Install(nullptr);
        engine::ContentPackage::UnloadAllPackages(false);
        testsupport::ForgetScreenPointing();
        ResetSession();
        // The error code version does not throw, so a directory that cannot be removed does not
        // fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static void ResetSession() { groundscreen::ScreenAssembly::ResetSession(); }

    // Frames of 0.05 game seconds with real time for the sockets.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return loop_.StepUntilReal(done, 0.05f, std::chrono::duration<double>(limit).count());
    }
    // Runs a fixed span of game time instead of waiting for a condition, mostly to show that
    // nothing more happens. The pause of 1 ms per frame lets the server threads work: 5 s of game
    // time are about 100 frames and at least 0.1 s in reality.
    void StepGame(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            loop_.Step(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Sends the start the way a host does, with the coach id open so that the whitelist tests can
    // tell the host's id from the file's.
    void Start(const std::string& coach = "2001") { map_->LoadProject(coach, kSchool, 0, ""); }

    // The service's requests to `path`, in arrival order.
    std::vector<devicesim::RecordedRequest> To(const std::string& path) const {
        std::vector<devicesim::RecordedRequest> out;
        for (const auto& r : sim_.Requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // Position of the first request to `path` among all the service received; -1 when none.
    int First(const std::string& path) const {
        const auto all = sim_.Requests();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].path == path) return static_cast<int>(i);
        return -1;
    }
    int Count(const std::string& path) const { return static_cast<int>(To(path).size()); }
    int HostCalls(const std::string& method) const {
        const auto methods = host_->Methods();
        return static_cast<int>(std::count(methods.begin(), methods.end(), method));
    }
    // Both halves are needed: the voices and the camera flight finish independently, and the
    // checks that follow read the results of both.
    bool FlewIn() const { return !AllState::_errorAudioObj.empty() && map_->isDone; }

    // The order of the members matters. config_ comes first because service_ is built from it, and
    // service_ stands before sim_, which is built from it. On destruction files_ and resources_ go
    // before the servers they are installed on.
    nlohmann::json config_;
    engine::Loop loop_{engine::ManualClock{}};
    std::shared_ptr<devicesim::ServiceScenario> service_;
    devicesim::Server sim_;
    devicesim::Server cdn_;
    std::unique_ptr<ContentDelivery> files_;
    std::unique_ptr<ResourceService> resources_;
    std::shared_ptr<engine::InProcessHostChannel> host_;
    fs::path root_;
    UpdateInfomation* panel_ = nullptr;
    CameraControl* camera_ = nullptr;
    WebGlMger* map_ = nullptr;
};

TEST_F(ChainTest, AStartMessageBringsUpTheGeneratedTwoAreaGround) {
    engine::LogCapture log;
    Start();
    // The login is awaited together with the flight, because the checks below also look for the
    // "/ws" request, and the map can be up before the login is counted.
    ASSERT_TRUE(StepUntil([&] { return FlewIn() && service_->LoginCount() == 1; }));

    // Whitelist from the content-delivery service only, once, with its date.
    EXPECT_EQ(files_->GetCount(ContentDelivery::kWhitelist), 1);
    EXPECT_EQ(files_->GetCount(ContentDelivery::kModelsInUse), 0);
    // Each file request must carry a query, which holds the date.
    for (const auto& r : cdn_.Requests()) EXPECT_FALSE(r.query.empty()) << r.path;
    // -1 here means the service was not asked for the whitelist, so there is no second fetch from
    // the wrong server.
    EXPECT_EQ(First(ContentDelivery::kWhitelist), -1);

    // The service's requests in the chain's order, with their texts.
    const int scenes = First("/robot/getSchoolScenes");
    ASSERT_GE(scenes, 0);
    for (const char* after : {"/robot/getCoachInfo", "/robot/mode/get", "/robot/getCoachBelongDeviceIds", kSiteConfig,
                              kPrivilege})
        EXPECT_GT(First(after), scenes) << after;
    // The content query waits for the privilege answer, and the socket opens only after both the
    // content query and the site configuration have been asked.
    EXPECT_GT(First(ResourceService::kPath), First(kPrivilege));
    EXPECT_GT(First("/ws"), First(ResourceService::kPath));
    EXPECT_GT(First("/ws"), First(kSiteConfig));

    // Checks that a path was requested exactly once and returns that request. It falls back to an
    // empty record because ASSERT macros cannot be used in a function that returns a value; the
    // comparisons after it then fail without reading past the list.
    const auto one = [&](const std::string& path) {
        auto list = To(path);
        EXPECT_EQ(list.size(), 1u) << path;
        return list.empty() ? devicesim::RecordedRequest{} : list[0];
    };
    EXPECT_EQ(one("/robot/getSchoolScenes").query, std::string("jxId=") + kSchool);
    const auto coach = one("/robot/getCoachInfo");
    EXPECT_EQ(coach.method, "POST");
    // Bodies are compared as whole texts, so the order of the keys and the quotes around the ids
    // are part of what is checked.
    EXPECT_EQ(coach.body, std::string(R"({"nuvUserId":"2001","jxId":")") + kSchool + "\"}");
    EXPECT_EQ(coach.Header("Content-Type").value_or(""), "application/json");
    const auto modes = one("/robot/mode/get");
    EXPECT_EQ(modes.query, "type=3");
    EXPECT_EQ(modes.Header("Content-Type").value_or(""), "application/json");
    const auto devices = one("/robot/getCoachBelongDeviceIds");
    EXPECT_EQ(devices.query, "coachId=2001");
    EXPECT_EQ(devices.Header("Content-Type").value_or(""), "application/form-data");
    const auto site = one(kSiteConfig);
    EXPECT_EQ(site.query, std::string("jxId=") + kSchool);
    EXPECT_EQ(site.Header("Content-Type").value_or(""), "application/form-data");
    const auto privilege = one(kPrivilege);
    EXPECT_EQ(privilege.body, std::string(R"({"nuvUserId":"2001","schoolId":")") + kSchool + "\"}");
    EXPECT_EQ(privilege.Header("Content-Type").value_or(""), "application/json");

    EXPECT_EQ(HostCalls("hideSplash"), 1);
    EXPECT_EQ(AllState::_coachName, "李教练");
    ASSERT_TRUE(AllState::robotModes.has_value());
    EXPECT_NE(AllState::robotModes->find("练习模式"), std::string::npos);

    // Two generated areas in configuration order; the first is shown.
    ASSERT_EQ(map_->areaData.size(), 2u);
    EXPECT_EQ(map_->areaData[0]->sceneName, "AREA1");
    EXPECT_EQ(map_->areaData[1]->sceneName, "AREA2");
    EXPECT_EQ(map_->areaData[1]->modelName, "ModelB");
    EXPECT_EQ(map_->areaData[1]->areaID, "2");
    EXPECT_DOUBLE_EQ(map_->areaData[1]->gpsPos.y, 113.2654);
    // No package is attached, which marks both areas as generated from the scenes' configuration.
    for (const auto& area : map_->areaData) EXPECT_EQ(area->sceneBundle, nullptr);
    ASSERT_EQ(map_->currentArea, map_->areaData[0]);
    engine::SceneObject* ground = map_->areaData[0]->scene.Get();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Name(), "AREA1");
    for (const char* line : {"cftc_01", "dcrk_01", "zjzw_01", "qxxs_01", "pdddtchqb"})
        EXPECT_NE(ground->FindDescendant(line), nullptr) << line;
    EXPECT_TRUE(map_->isLoaded);
    // With two areas the map reports more than one scene, and the panel offers the area selection
    // for that reason.
    EXPECT_TRUE(map_->isMuchScene());
    EXPECT_TRUE(panel_->areaSelectShown);
    EXPECT_TRUE(panel_->resultBtnShown);

    // A generated ground has no "common/Model": the camera aims at its root.
    EXPECT_TRUE(log.Contains("区域模型不存在 common/Model"));
    EXPECT_EQ(map_->curModel.Get(), ground->GetTransform());
    EXPECT_EQ(camera_->targetObject.Get(), ground->GetTransform());
    EXPECT_FLOAT_EQ(camera_->targetVec.x, 65);   // (RotY, RotX, 0)
    EXPECT_FLOAT_EQ(camera_->targetVec.y, 90);
    EXPECT_FLOAT_EQ(camera_->maxDistance, 62);
    ASSERT_EQ(AllState::_mapPoint.size(), 2u);
    const engine::Vector3 c = ground->GetTransform()->Position();
    // The corners lie 60 in x and 30 in z from the ground's position. The second one is on the
    // negative side, as its minus sign shows.
    EXPECT_FLOAT_EQ(AllState::_mapPoint[0].x, c.x + 60);
    EXPECT_FLOAT_EQ(AllState::_mapPoint[1].y, c.z - 30);

    // Car template hidden without its body, voices silent, percentage capped.
    engine::SceneObject* car = map_->_carTemplate.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->ActiveSelf());
    EXPECT_EQ(car->GetTransform()->Find("car_bodyC"), nullptr);
    // The map's key is the spoken text and each voice object carries that text as its name. A
    // voice without an AudioSource is accepted, but one that has a source must not start by
    // itself.
    for (const auto& [text, voice] : AllState::_errorAudioObj) {
        ASSERT_NE(voice.Get(), nullptr) << text;
        EXPECT_EQ(voice.Get()->Name(), text);
        if (auto* source = voice.Get()->GetComponent<engine::AudioSource>()) {
            EXPECT_FALSE(source->playOnAwake);
        }
    }
    EXPECT_LE(map_->per, 98);
    // The panel's text is built from the map's value, so the two must agree whatever the final
    // percentage is.
    EXPECT_EQ(panel_->progreesValue, std::to_string(map_->per) + "%");
    EXPECT_EQ(panel_->PowerID, 4);
    EXPECT_FALSE(map_->NeedReload);
}

struct WhitelistCase {
    const char* name;
    const char* inUseCoach;   // the file's InUse.coachId
    bool trustTestCa;         // without the test CA the TLS check refuses the file
    const char* coach;        // the coach id the queries send
    const char* logged;
};
// Each case starts with the host's coach 9001 and changes only what the whitelist file says or
// whether it can be fetched.
class Whitelist : public ChainTest, public testing::WithParamInterface<WhitelistCase> {};

TEST_P(Whitelist, DecidesTheCoachOfTheQueries) {
    nlohmann::json file = config_["contentDelivery"]["whitelist"];
    // The id is a number in the file, while the case keeps it as text for comparing with the
    // queries.
    file["InUse"]["coachId"] = std::stoll(GetParam().inUseCoach);
    // The file has to be replaced before Start, because the whitelist is fetched at the beginning
    // of the chain.
    files_->SetFile(ContentDelivery::kWhitelist, file.dump());
    // Without the CA file setting the server's test certificate cannot be verified. The fetch then
    // fails as a request error, and the chain goes on with the host's id.
    if (!GetParam().trustTestCa) engine::Settings::Main().Set(WebRequest::kContentDeliveryCaFileSetting, "");
    engine::LogCapture log;
    Start("9001");
    // The three queries that carry the coach id run side by side, so the test waits until each of
    // them has been recorded before it indexes the lists.
    ASSERT_TRUE(StepUntil([&] {
        return Count(kPrivilege) == 1 && Count("/robot/getCoachInfo") == 1 &&
               Count("/robot/getCoachBelongDeviceIds") == 1;
    }));
    const std::string sent = std::string(R"("nuvUserId":")") + GetParam().coach + "\"";
    EXPECT_EQ(AllState::_coachID, GetParam().coach);
    EXPECT_NE(To(kPrivilege)[0].body.find(sent), std::string::npos);
    EXPECT_NE(To("/robot/getCoachInfo")[0].body.find(sent), std::string::npos);
    EXPECT_EQ(To("/robot/getCoachBelongDeviceIds")[0].query, std::string("coachId=") + GetParam().coach);
    EXPECT_TRUE(log.Contains(GetParam().logged));
}

// The id "2002" replaces the host's. "0" is a single character and is not taken, so 9001 stays.
// The third case has a usable id in the file, but the file is never accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Whitelist,
    testing::Values(WhitelistCase{"InUseIdentity", "2002", true, "2002", "白名单身份进入 coachId：2002"},
                    WhitelistCase{"OneCharacterIdsKeepTheHostsIds", "0", true, "9001", "白名单身份进入失败 按原账号进入"},
                    WhitelistCase{"UntrustedCertificateKeepsTheHostsIds", "2002", false, "9001", "Get Request Error: "}),
    [](const auto& info) { return std::string(info.param.name); });

// Both files fail once. A failed whitelist makes the map fetch the models file, which is not
// fetched in the ordinary start; waiting for a count of 2 includes its failed fetch and the one
// after it.
TEST_F(ChainTest, AFailedWhitelistGoesOnWithTheHostsIdsAndFetchesTheModelsFile) {
    files_->FailNext(ContentDelivery::kWhitelist, 1);
    files_->FailNext(ContentDelivery::kModelsInUse, 1);
    engine::LogCapture log;
    Start("9001");
    ASSERT_TRUE(StepUntil([&] { return Count(kPrivilege) == 1 && files_->GetCount(ContentDelivery::kModelsInUse) == 2; }));
    EXPECT_TRUE(log.Contains("Get Request Error: "));
    EXPECT_EQ(AllState::_coachID, "9001");
    // The optional stays empty after a failed fetch, which is different from holding an empty
    // file.
    EXPECT_FALSE(AllState::whitelistData.has_value());
}

TEST_F(ChainTest, NoPrivilegeShowsTheNoticeAndStopsTheChain) {
    // Replaces the scenario's reply for this path. The outer code still reports success; the
    // refusal is the inner result, given as the text "false".
    sim_.Handle("POST", kPrivilege, [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(R"({"code":0,"msg":"OK","result":{"result":"false"}})");
    });
    engine::LogCapture log;
    Start();
    ASSERT_TRUE(StepUntil([&] { return panel_->PowerID == 1; }));
    // The notice could appear while later steps are still on their way, so five more seconds pass
    // before the counts are taken. No content query and no second privilege query may follow.
    StepGame(5);
    EXPECT_TRUE(log.Contains("没有查看权限"));
    EXPECT_NE(panel_->powerMessage.find("检测到您还没有开通智能教练权限，请联系工作人员开通。"), std::string::npos);
    EXPECT_EQ(Count(ResourceService::kPath), 0);
    EXPECT_FALSE(map_->isLoaded);
    EXPECT_EQ(Count(kPrivilege), 1);
}

// A check gives up after its third failed attempt. Three failures therefore use up one run and the
// second succeeds; six use up two runs and the third succeeds.
struct RetryCase {
    const char* name;
    int failedQueries;   // each content check makes up to 3 attempts
    int runs;            // content checks until the map comes up
};
class ContentRetry : public ChainTest, public testing::WithParamInterface<RetryCase> {};

// The first retry follows at once; later ones wait 2 s, then 4 s, ...
TEST_P(ContentRetry, AFailedContentStepIsRetriedUntilItSucceeds) {
    resources_->FailNext(GetParam().failedQueries);
    Start();
    if (GetParam().runs > 2) {
        // Six failed queries mean that two runs are over, and NeedReload shows that the map has
        // noticed and is now waiting.
        ASSERT_TRUE(StepUntil([&] { return resources_->QueryCount() == 6 && map_->NeedReload; }));
        // Nothing is asked again before the wait is over.
        StepGame(1.8);
        EXPECT_EQ(Count(kPrivilege), 2);
        EXPECT_EQ(panel_->powerMessage, "系统异常，请稍后重试");
    }
    ASSERT_TRUE(StepUntil([&] { return FlewIn(); }));
    EXPECT_FALSE(map_->NeedReload);
    // A retry begins again at the privilege query, so that query is counted once per run. The site
    // configuration is before that point and is asked for once.
    EXPECT_EQ(Count(kPrivilege), GetParam().runs);
    // Success puts the counter back to 1, so a later failure would begin with the short wait
    // again.
    EXPECT_EQ(map_->NeedReloadIndex, 1);
    // Each failure is one query and the successful one is added: 3 + 1 = 4 or 6 + 1 = 7.
    EXPECT_EQ(resources_->QueryCount(), GetParam().failedQueries + 1);
    EXPECT_EQ(Count(kSiteConfig), 1);
    EXPECT_EQ(map_->areaData.size(), 2u);
    EXPECT_EQ(panel_->PowerID, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentRetry,
                         testing::Values(RetryCase{"SecondRunComesUp", 3, 2}, RetryCase{"ThirdRunComesUpLater", 6, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The flag and the list of items replace those in the sample configuration; areas is the resulting
// list of scene names in order.
struct SiteCase {
    const char* name;
    const char* camModeFlag;
    std::vector<std::pair<bool, std::string>> items;   // state, sceneName
    std::vector<std::string> areas;
};
class SiteAreas : public ChainTest, public testing::WithParamInterface<SiteCase> {};

TEST_P(SiteAreas, TheAreaListFollowsTheSiteConfiguration) {
    nlohmann::json site;
    for (const auto& e : config_["http"])
        if (e["path"] == kSiteConfig) site = e["reply"];
    // The sample's first item serves as a pattern, so the new items keep valid camera and position
    // values and differ only in state and name.
    nlohmann::json base = site["result"]["infoItemVoList"][0];
    site["result"]["camModeFlag"] = GetParam().camModeFlag;
    site["result"]["infoItemVoList"] = nlohmann::json::array();
    for (const auto& [state, scene] : GetParam().items) {
        nlohmann::json item = base;
        item["state"] = state;
        item["sceneName"] = scene;
        site["result"]["infoItemVoList"].push_back(item);
    }
    // The text is made once and stored in the handler, which answers after this function's local
    // json could have changed.
    sim_.Handle("GET", kSiteConfig, [text = site.dump()](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(text);
    });
    Start();
    ASSERT_TRUE(StepUntil([&] { return FlewIn(); }));
    std::vector<std::string> names;
    for (const auto& area : map_->areaData) names.push_back(area->sceneName);
    EXPECT_EQ(names, GetParam().areas);
    // The selection button depends on how many areas came out: it is shown for the first case with
    // two and hidden for the second with one.
    EXPECT_EQ(panel_->areaSelectShown, map_->isMuchScene());
}

// In the first case the switched-on item without a name brings in both scenes, and the
// switched-off AREA1 adds nothing. In the second the flag reads as true despite its spaces and
// capital, so the switched-on AREA1 is left out, "area1" matches no scene because of its case, and
// AREA2 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteAreas,
    testing::Values(SiteCase{"EmptyNameTakesEveryScene", "false", {{true, ""}, {false, "AREA1"}}, {"AREA1", "AREA2"}},
                    SiteCase{"CameraModeTakesSwitchedOffExactNames", " True ",
                             {{true, "AREA1"}, {false, "area1"}, {false, "AREA2"}}, {"AREA2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two things the areas depend on arrive in the unusual order here: the content is ready first
// and the site configuration comes later.
TEST_F(ChainTest, AreasWaitForASlowSiteConfiguration) {
    const std::string site = [&] {
        for (const auto& e : config_["http"])
            if (e["path"] == kSiteConfig) return e["reply"].dump();
        return std::string();
    }();
    sim_.Handle("GET", kSiteConfig, [site](const devicesim::RecordedRequest&) {
        auto reply = devicesim::HttpReply::Json(site);
        // Real milliseconds, long enough for the content download to finish while the reply is
        // still held back.
        reply.delay = std::chrono::milliseconds(1500);
        return reply;
    });
    engine::LogCapture log;
    Start();
    ASSERT_TRUE(StepUntil([&] { return log.Contains("资源下载完毕,开始加载"); }));
    // Checked right after the log line, while the configuration is outstanding. Areas built at
    // this point would lack their camera and model settings.
    EXPECT_TRUE(map_->areaData.empty());
    ASSERT_TRUE(StepUntil([&] { return FlewIn(); }));
    EXPECT_EQ(map_->areaData.size(), 2u);
}

// A late service: the chain must end exactly as a prompt one does.
class LateService : public ChainTest {
protected:
    // Waits for the two cars as well, which appear only when data has come in after the login. The
    // limit is 60 s because of the growing waits between attempts.
    bool Up() {
        return StepUntil([&] { return FlewIn() && service_->LoginCount() >= 1 && map_->cars.size() == 2; },
                         std::chrono::seconds(60));
    }
    // Compares the end state with that of a prompt start. The counts are exact, so a retry that
    // left a second request, socket or login running would show up here.
    void ExpectOneGround() {
        StepGame(3);   // nothing more may follow
        EXPECT_EQ(map_->areaData.size(), 2u);
        EXPECT_EQ(map_->cars.size(), 2u);
        // AcceptedCount covers connections over the whole test and Connections those open now, so
        // together they rule out a second socket that has already been closed.
        EXPECT_EQ(sim_.AcceptedCount(), 1u);
        EXPECT_EQ(sim_.Connections().size(), 1u);
        EXPECT_EQ(service_->LoginCount(), 1);
        EXPECT_EQ(Count(kPrivilege), 1);
        EXPECT_EQ(Count(kSiteConfig), 1);
        EXPECT_EQ(resources_->QueryCount(), 1);
        EXPECT_EQ(HostCalls("hideSplash"), 1);
        EXPECT_EQ(AllState::_coachName, "李教练");
        EXPECT_EQ(panel_->PowerID, 4);
        EXPECT_EQ(camera_->maxDistance, 62);
    }
    // The sample's own reply as text, for a handler that has to give the ordinary answer after its
    // failures.
    std::string Scenes() const {
        for (const auto& e : config_["http"])
            if (e["path"] == "/robot/getSchoolScenes") return e["reply"].dump();
        return {};
    }
};

TEST_F(LateService, AServiceThatStartsEightSecondsLateBringsUpTheGround) {
    // Stopped before Start, so the very first attempt finds nobody listening.
    sim_.StopListening();
    Start();
    // With waits of 2 s and 4 s the attempts fall at about 0, 2 and 6 s, so several have failed by
    // now and the next is still ahead.
    StepGame(8);
    EXPECT_EQ(sim_.RequestCount(), 0u);
    EXPECT_EQ(panel_->powerMessage, "系统异常，请稍后重试");
    EXPECT_FALSE(map_->isLoaded);
    ASSERT_TRUE(sim_.ResumeListening());
    ASSERT_TRUE(Up());
    // The attempts made while the port was closed never reached the service, so it counts just the
    // one that succeeded.
    EXPECT_EQ(Count("/robot/getSchoolScenes"), 1);
    ExpectOneGround();
}

TEST_F(LateService, SiteScenesFailingThreeTimesAreAskedForAgainWithGrowingWaits) {
    // The handler keeps its own copy of the shared pointer and may run on a server thread, so the
    // counter is atomic and lives as long as the handler does.
    auto failures = std::make_shared<std::atomic<int>>(0);
    sim_.Handle("GET", "/robot/getSchoolScenes", [failures, text = Scenes()](const devicesim::RecordedRequest&) {
        // fetch_add returns the value before the increment: 0, 1 and 2 fail, and the fourth
        // request sees 3 and gets the real reply.
        if (failures->fetch_add(1) < 3) return devicesim::HttpReply::Json(R"({"code":500})", 500);
        return devicesim::HttpReply::Json(text);
    });
    Start();
    // Attempts at 0, 2 s, 6 s and 14 s of game time: at most one in flight, none in between.
    ASSERT_TRUE(StepUntil([&] { return Count("/robot/getSchoolScenes") == 1; }));
    // Steps to just short of the 2 s wait, and further down to just short of the 4 s wait, so an
    // attempt that came early would raise the count.
    StepGame(1.8);
    EXPECT_EQ(Count("/robot/getSchoolScenes"), 1);
    EXPECT_EQ(panel_->powerMessage, "系统异常，请稍后重试");
    ASSERT_TRUE(StepUntil([&] { return Count("/robot/getSchoolScenes") == 2; }));
    StepGame(3.8);
    EXPECT_EQ(Count("/robot/getSchoolScenes"), 2);
    ASSERT_TRUE(Up());
    // Three failures and one success; the requests that follow in the chain must still have been
    // made once each.
    EXPECT_EQ(Count("/robot/getSchoolScenes"), 4);
    ExpectOneGround();
}

// The argument counts failures from 1. The fifth would give 32 and is held at 30, as are those
// after it.
TEST(ChainRetryDelay, DoublesFromTwoSecondsToThirty) {
    std::vector<double> waits;
    for (int failures = 1; failures <= 7; ++failures) waits.push_back(WebGlMger::RetryDelay(failures));
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 30, 30, 30}));
}

// The network banner follows the device-service socket on either view.
class OfflineBanner : public LateService, public testing::WithParamInterface<ESenceInfo> {};

TEST_P(OfflineBanner, ShowsWithinFourSecondsOfTheServiceGoingAndHidesAfterTheLogin) {
    Start();
    ASSERT_TRUE(Up());
    if (GetParam() == ESenceInfo::smallMap) {
        // Selecting a car of the sample school is what brings up the small map; the next line
        // makes sure it did before the socket is cut.
        map_->SetCarState("DEV101");
        ASSERT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    }
    StepGame(1);
    ASSERT_FALSE(panel_->NetworkBannerShown());

    // Listening stops before the connections are dropped. In the other order the client could
    // connect again at once and the banner would have no reason to appear.
    sim_.StopListening();
    sim_.DropAll();
    // From the moment the screen can know: the close reaches it in real time.
    ASSERT_TRUE(StepUntil([&] { return !AsyncWebClient::Existing()->IsConnected(); }));
    // Taken when the client itself knows about the loss, so the real time the close needs to
    // arrive is not counted in the 3 to 4 s.
    const double gone = engine::Time::UnscaledTime();
    ASSERT_TRUE(StepUntil([&] { return panel_->NetworkBannerShown(); }));
    const double after = engine::Time::UnscaledTime() - gone;
    EXPECT_GE(after, 3.0);
    EXPECT_LE(after, 4.0);
    engine::SceneObject* banner = panel_->networkDisconnection.Get();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->ActiveSelf());
    // Both pictures belong to the same banner object, so it is not enough that the banner is
    // active; the one for the current view must be active too.
    const char* image = GetParam() == ESenceInfo::smallMap ? "Imagesmall" : "Imagebig";
    ASSERT_NE(banner->FindDescendant(image), nullptr);
    EXPECT_TRUE(banner->FindDescendant(image)->ActiveSelf());
    // Still away: it stays.
    StepGame(5);
    EXPECT_TRUE(panel_->NetworkBannerShown());

    ASSERT_TRUE(sim_.ResumeListening());
    // The banner has to go away after the second login and not already when the socket opens, so
    // both are awaited together.
    ASSERT_TRUE(StepUntil([&] { return service_->LoginCount() == 2 && !panel_->NetworkBannerShown(); },
                          std::chrono::seconds(60)));
    EXPECT_FALSE(banner->ActiveSelf());
    // Repeated attempts during the outage must leave a single open connection behind.
    EXPECT_EQ(sim_.Connections().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Views, OfflineBanner, testing::Values(ESenceInfo::bigMap, ESenceInfo::smallMap),
                         [](const auto& info) { return std::string(info.param == ESenceInfo::bigMap ? "BigMap" : "SmallMap"); });

TEST_F(ChainTest, TheSchoolScenesHookBelongsToOneLiveManager) {
    Start();
    // The first start has to reach the privilege query before the second is sent, so the counts of
    // the two runs can be told apart.
    ASSERT_TRUE(StepUntil([&] { return Count(kPrivilege) == 1; }));
    // A second start message: one reply, one site request and one privilege query more.
    Start();
    ASSERT_TRUE(StepUntil([&] { return Count(kPrivilege) == 2; }));
    StepGame(2);
    // The hook is shared by both starts. If the second start added another one instead of
    // replacing it, its reply would be handled twice and the counts would go to 3.
    EXPECT_EQ(Count(kPrivilege), 2);
    EXPECT_EQ(Count(kSiteConfig), 2);

    // Destroying the manager must also empty the static hook, because a later reply would
    // otherwise call into an object that is gone.
    engine::Object::DestroyImmediate(map_->Owner());
    EXPECT_FALSE(static_cast<bool>(ServerAPI::_loadSence));
}

}  // namespace
