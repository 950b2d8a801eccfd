/*
 * Takes the map screen from launch to live cars: whitelist, school scenes, site configuration,
 * privilege, content, areas, the first scene, then the car template and the socket. Replies start
 * the following step, and several steps repeat after a growing pause while the panel shows a
 * notice. Steps that cannot call each other directly meet through shared state: NeedReload and
 * logid are picked up by Update, and siteConfigState holds back the building of areas. AllState
 * carries the identity, the configuration and the voices between them.
 */
#include "livemap/WebGlMger.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "content/ResFixManager.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/app/SystemInfo.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/packages/ContentPackage.h"
#include "engine/render/Camera.h"
#include "foundation/DateTime.h"
#include "foundation/JsonHelper.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/ModelConfig.h"
#include "livemap/NativeBridgeHelper.h"
#include "livemap/RobotGenerateMap.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/HttpRquest.h"
#include "net/RobotInitCommand.h"
#include "net/ServerAPI.h"
#include "net/SetCoachDate.h"
#include "net/SetSeverDate.h"
#include "net/SocketHelper.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

using ServerCommon::ServerAPI;

namespace {

// %g drops trailing zeros and keeps six significant digits: 30.0f is logged as 30 and 0.5f as 0.5.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Going through unsigned char keeps toupper defined for bytes above 127, which a plain char may
// hold as negative numbers.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const TextTable& JsonHeader() {
    static const TextTable header{{"Content-Type", "application/json"}};
    return header;
}

// Looked up afresh on each call and possibly null, so callers test the result before using it.
UpdateInfomation* Panel() { return UpdateInfomation::Instance.Get(); }

}  // namespace

// --- Creation ---

void WebGlMger::Awake() {
    Instance = engine::Handle<WebGlMger>(this);
    engine::Application::SetTargetFrameRate(30);
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    NativeBridgeHelper::Instance();
    engine::Log::Info("设备数量=1");
    _audioParent = engine::SceneObject::Find("AudioParent");
    // Without a main camera control stays empty: the camera helpers below then do nothing, and
    // SceneChang fills the map bounds itself.
    if (engine::Camera* main = engine::Camera::main()) control = main->Owner()->GetComponent<CameraControl>();
    if (engine::SceneObject* canvas = engine::SceneObject::Find("Canvas")) canvas->GetOrAddComponent<UpdateInfomation>();
    logid = 0;
}

void WebGlMger::OnEnable() { engine::Log::Info("场景加载完毕"); }

void WebGlMger::Start() {
    engine::Log::Info("场景初始化");
    phoneID = engine::SystemInfo::deviceUniqueIdentifier();
    loginTime = SocketHelper::DateConvert();
}

// The hook is shared and may already belong to another manager, so it is cleared only while this
// object is still its owner.
void WebGlMger::OnDestroy() {
    // No school-scenes reply may reach a manager that is gone.
    if (hookOwner_ == this) {
        ServerAPI::_loadSence = nullptr;
        hookOwner_ = nullptr;
    }
}

void WebGlMger::Update() {
    // The socket has opened: the robot-count check every 10 s, once per chain run.
    if (logid == 1) {
        // Moving on to 2 keeps this branch from running every frame. LoadCarObj puts logid back to
        // 0, so a later connection can arrive here again.
        logid = 2;
        CancelInvoke("ReflushCarNum");   // a second chain run keeps one timer
        InvokeRepeating([this] { ReflushCarNum(); }, 3.0f, 10.0f, "ReflushCarNum");
    }
    // Only a chain started here retries: once at once, then spaced out for
    // as long as the screen has no map.
    if (chainStarted_ && NeedReload) {
        // The first failure raises the index to 1 and asks again without a pause; from then on
        // failures go to ReloadLater, one routine at a time.
        if (NeedReloadIndex <= 0) {
            NeedReloadIndex += 1;
            NeedReload = false;
            AskPrivilege();
        } else if (!isLoaded && !reloadStep_) {
            reloadStep_ = StartRoutine(ReloadLater());
        }
    }
    WatchService();
    RosterFrame();
}

// --- Start-up chain ---

void WebGlMger::LoadProject(const std::string& tolvauserid, const std::string& schoolId, int loadIndex,
                            const std::string& deviceID) {
    engine::SceneObject* launch = engine::SceneObject::Find("AppLaunch");
    if (!launch) launch = engine::SceneObject::Create("AppLaunch");
    launch->AddComponent<RobotInitCommand>();
    singleDeviceID = deviceID;
    coachId = tolvauserid;
    AllState::_schoolId = schoolId;
    AllState::_nowScene = loadIndex;
    engine::Log::Info("安卓调LoadProject tolvauserid=" + tolvauserid + ",schoolId=" + schoolId +
                      ",loadIndex=" + std::to_string(loadIndex) + ",deviceID =" + deviceID);
    chainStarted_ = true;
    // Both outcomes of the whitelist request run this callback, so the chain starts even without a
    // list. coachId is read after WhitelistIdentity, which may have replaced it.
    StartRoutine(GetPhoneScreenWhitelist([this, tolvauserid] {
        WhitelistIdentity(tolvauserid);
        StartRoutine(LoadChain(coachId));
    }));
}

engine::Routine WebGlMger::GetPhoneScreenWhitelist(std::function<void()> action) {
    engine::Log::Info("获取白名单配置文件");
    std::shared_ptr<net::HttpFetch> fetch = WebRequest::FetchContentDeliveryFile(WebRequest::kWhitelistPath);
    co_await fetch->op;
    const engine::HttpResult& r = fetch->result;
    if (fetch->Good()) {
        engine::Log::Info(r.body);
        AllState::whitelistData = WebRequest::ReadWhitelist(r.body);
        if (action) action();
        co_return;
    }
    // The error text is preferred, and the status number stands in when that text is empty, as
    // with a plain 404 reply.
    engine::Log::Error("Get Request Error: " + (r.error.empty() ? std::to_string(r.status) : r.error));
    co_await engine::Seconds(2.0);
    // Started but not awaited: GetScreenJson repeats until it gets a good reply, and waiting for
    // it here could hold the chain back for as long.
    StartRoutine(GetScreenJson());
    if (action) action();
}

engine::Routine WebGlMger::GetScreenJson() {
    while (true) {
        engine::Log::Info("获取资源配置文件");
        std::shared_ptr<net::HttpFetch> fetch = WebRequest::FetchContentDeliveryFile(WebRequest::kModelsInUsePath);
        co_await fetch->op;
        const engine::HttpResult& r = fetch->result;
        if (fetch->Good()) {
            engine::Log::Info(r.body);
            co_return;
        }
        engine::Log::Error("Get Request Error: " + (r.error.empty() ? std::to_string(r.status) : r.error));
        co_await engine::Seconds(2.0);
    }
}

// A listed user takes over the coach and school from InUse, but only when both ids have at least
// two characters: coachId 42 with jxId 7 keeps the original account. A missing or empty list, or a
// user who is not on it, changes nothing.
void WebGlMger::WhitelistIdentity(const std::string& tolvauserid) {
    const std::optional<WhitelistData>& list = AllState::whitelistData;
    if (!list || list->Whitelist.empty()) return;
    for (const WhitelistItem& item : list->Whitelist) {
        if (std::to_string(item.whitIid) != tolvauserid) continue;
        const std::string inCoach = std::to_string(list->InUse.coachId);
        const std::string inSchool = std::to_string(list->InUse.jxId);
        if (inCoach.size() >= 2 && inSchool.size() >= 2) {
            coachId = inCoach;
            AllState::_schoolId = inSchool;
            engine::Log::Info("白名单身份进入 coachId：" + coachId + " _schoolId ：" + AllState::_schoolId);
        } else {
            engine::Log::Info("白名单身份进入失败 按原账号进入");
        }
    }
}

engine::Routine WebGlMger::LoadChain(std::string deviceId) {
    // The privilege query that the school-scenes reply triggers sends it.
    AllState::_coachID = deviceId;
    if (hookOwner_ != this) {
        hookOwner_ = this;
        // The hook can outlive this manager, so it holds a handle and looks the object up when the
        // reply comes instead of capturing this.
        ServerAPI::_loadSence = [self = engine::Handle<WebGlMger>(this)](const std::string& json) {
            if (WebGlMger* map = self.Get()) map->InitScene(json);
        };
    }
    std::shared_ptr<engine::AsyncOperation> scenes;
    // The request comes back through the pointer to scenes, a local of this coroutine, so
    // schoolData has to finish before scenes is awaited.
    engine::RoutineHandle schoolData = StartRoutine(Robot::RobotGenerateMap::GetRobotGenerateMapData(&scenes));
    co_await schoolData;
    // Without the school scenes there is no map: ask again, spaced out, until they come.
    for (int failures = 0;;) {
        co_await scenes;
        // The cast is unchecked: any operation put into scenes has to be a SchoolScenes.
        if (static_cast<Robot::RobotGenerateMap::SchoolScenes&>(*scenes).ok) break;
        ShowStepFailure();
        co_await engine::Seconds(RetryDelay(++failures));
        scenes = Robot::RobotGenerateMap::RequestSchoolScenes();
    }
    co_await engine::Seconds(1.0);
    NativeBridgeHelper::ShowMapView();
    co_await engine::Seconds(0.1);
    GetCoachInfo();
    GetRobotMode();
    WebRequest::Instance()->GetCoachBelongDeviceIds();
    if (UpdateInfomation* panel = Panel()) panel->ShowResultBtn(!isLiveBroadcast);
}

void WebGlMger::GetCoachInfo() { StartRoutine(CoachInfoStep()); }

// A single attempt that the chain does not wait for; without a readable reply the coach name stays
// as it was.
engine::Routine WebGlMger::CoachInfoStep() {
    SetCoachDate body;
    body.nuvUserId = AllState::_coachID;
    body.jxId = AllState::_schoolId;
    const std::string json = JsonHelper::ToJsonStr(body);
    engine::Log::Info(json);
    auto reply =
        HttpRquest::Instance().PostAsync<GetCoachDate>(ServerAPI::BASE_HOME_TEST + "/robot/getCoachInfo", json, JsonHeader());
    // co_await gets the operation through its base class, while reply keeps the typed pointer
    // needed to read value afterwards.
    std::shared_ptr<engine::AsyncOperation> answered = reply;
    co_await answered;
    if (reply->value) GetCallData(*reply->value, engine::HttpRequest{}, engine::HttpResult{});
}

// An empty name in the reply does not wipe one that is already known.
void WebGlMger::GetCallData(const GetCoachDate& data, const engine::HttpRequest&, const engine::HttpResult&) {
    if (!data.result.coachName.empty()) AllState::_coachName = data.result.coachName;
}

void WebGlMger::GetRobotMode() { StartRoutine(RobotModeStep()); }

engine::Routine WebGlMger::RobotModeStep() {
    auto reply = HttpRquest::Instance().NewHttpGetAsync(ServerAPI::BASE_HOME_TEST + "/robot/mode/get",
                                                        TextTable{{"type", "3"}}, JsonHeader());
    std::shared_ptr<engine::AsyncOperation> answered = reply;
    co_await answered;
    if (reply->value) GetRobotModeReturns(*reply->value);
}

// The code may come as the string "0" or the number 0, since dump turns the number into the same
// text. Only then is the raw reply kept; a non-object, a missing code or another value leaves the
// earlier modes in place.
void WebGlMger::GetRobotModeReturns(const std::string& data) {
    engine::Log::Error("获取模式列表=" + data);
    nlohmann::json reply = engine::ParseBoundedJson(data);
    if (!reply.is_object()) return;
    auto code = reply.find("code");
    if (code == reply.end()) return;
    const std::string text = code->is_string() ? code->get<std::string>() : code->dump();
    if (text == "0") AllState::robotModes = data;
}

// The reply text is not read here; its arrival is the signal. The site configuration is requested
// in both cases, but with an empty school id the privilege query is skipped and WaitTimeReturn
// calls the native bridge after 8 seconds.
void WebGlMger::InitScene(const std::string&) {
    RequestSiteConfiguration();
    if (!AllState::_schoolId.empty()) {
        // A new chain run asks afresh; an answer to an earlier run is dropped.
        privilegeStep_.Stop();
        AskPrivilege();
        return;
    }
    engine::Log::Error(AllState::_schoolId + "驾校id为空或者为“”");
    if (UpdateInfomation* panel = Panel()) panel->NoPower(1);
    StartRoutine(WaitTimeReturn());
}

// The same request as WebRequest::GetScreenJson, sent here so the chain
// learns when it finished. The areas come from it: asked again, spaced out,
// until a readable reply came.
void WebGlMger::RequestSiteConfiguration() {
    // Pending goes up first, so DoLoadSchool holds back from this moment. Stopping the earlier
    // step keeps two of them from finishing the same wait.
    siteConfigState = SiteConfigState::Pending;
    siteConfigStep_.Stop();
    siteConfigStep_ = StartRoutine(SiteConfigurationStep());
}

engine::Routine WebGlMger::SiteConfigurationStep() {
    for (int failures = 0;;) {
        engine::HttpRequest request = engine::HttpRequest::Get(HttpRquest::BuildGetUrl(
            ServerAPI::BASE_HOME_TEST + "/robot/screen/multi/site/config/get", TextTable{{"jxId", AllState::_schoolId}}));
        request.Header("Content-Type", "application/form-data");
        engine::Log::Info(request.url);
        std::shared_ptr<net::HttpFetch> fetch = HttpRquest::Instance().Fetch(std::move(request));
        engine::Log::Info("获取场景配置：");
        co_await fetch->op;
        const engine::HttpResult& r = fetch->result;
        // A good transfer is not enough: OnScreenJson also has to accept the body, otherwise the
        // request is repeated.
        if (fetch->Good() && WebRequest::OnScreenJson(r.body)) break;
        engine::Log::Error("获取场景配置失败：" + (r.error.empty() ? std::to_string(r.status) : r.error));
        ShowStepFailure();
        co_await engine::Seconds(RetryDelay(++failures));
    }
    siteConfigState = SiteConfigState::Finished;
    // The order matters: the state is already Finished and a fresh operation is in place before
    // Complete wakes the waiters. They then see the finished state, and a later request has an
    // uncompleted operation of its own to wait on.
    std::shared_ptr<engine::AsyncOperation> done = std::move(siteConfigDone_);
    siteConfigDone_ = engine::AsyncOperation::Create();
    done->Complete();
}

void WebGlMger::DoInit() {
    // One privilege step at a time, and a granted privilege is not asked for
    // again from outside the chain (a late failure notice would re-run it).
    if (privilegeStep_ || privilegeGranted_) return;
    AskPrivilege();
}

// A running step makes this a no-op, which is why InitScene stops it first when it needs a new
// query. The earlier grant is withdrawn until the new answer is in.
void WebGlMger::AskPrivilege() {
    if (privilegeStep_) return;
    privilegeGranted_ = false;
    privilegeStep_ = StartRoutine(PrivilegeStep());
}

engine::Routine WebGlMger::PrivilegeStep() {
    for (int failures = 0;;) {
        const std::string url = ServerAPI::BASE_HOME_TEST + "/robot/hasAppScreenPrivilege";
        engine::Log::Info(url);
        // Built inside the loop, so a repeat sends the coach and school that AllState holds at
        // that time.
        SetSeverDate body;
        body.nuvUserId = AllState::_coachID;
        body.schoolId = AllState::_schoolId;
        const std::string json = JsonHelper::ToJsonStr(body);
        engine::Log::Info(json);
        auto reply = HttpRquest::Instance().PostAsync<GetSeverDate>(url, json, JsonHeader());
        std::shared_ptr<engine::AsyncOperation> answered = reply;
        co_await answered;
        if (reply->value && (reply->value->result.result == "true" || reply->value->result.result == "false")) {
            // Either answer ends the loop. "false" is a final refusal and is not asked again,
            // unlike a missing or unknown answer.
            GetCallData(*reply->value, engine::HttpRequest{}, engine::HttpResult{});
            co_return;
        }
        // No reply, a failed or unreadable one, or neither answer: no map without it.
        ShowStepFailure();
        co_await engine::Seconds(RetryDelay(++failures));
    }
}

void WebGlMger::GetCallData(const GetSeverDate& data, const engine::HttpRequest&, const engine::HttpResult&) {
    if (data.result.result == "true") {
        // Set before the content routine starts, so a DoInit call during the download does not
        // begin another privilege query.
        privilegeGranted_ = true;
        engine::Log::Error("有查看权限");
        if (!IsActiveAndEnabled()) {
            engine::Log::Error("进入直接返回 倒是协程被销毁 找不到");
            return;
        }
        StartRoutine(LoadServerResources());
    } else if (data.result.result == "false") {
        if (UpdateInfomation* panel = Panel()) panel->NoPower(1);
        engine::Log::Error("没有查看权限");
    }
}

engine::Routine WebGlMger::LoadServerResources() {
    engine::Log::Error("有查看权限");
    if (UpdateInfomation* panel = Panel()) panel->NoPower(4);
    co_await engine::EndOfFrame();
    std::shared_ptr<ResFixManager::Query> query = ResFixManager::Instance()->QueryFile();
    std::shared_ptr<engine::AsyncOperation> answered = query;
    co_await answered;
    engine::Log::Info(std::string("资源查询=") + (query->ok ? "True" : "False"));
    // A failed query only raises the flag. Update decides when to try again, and the new attempt
    // goes through the privilege step first.
    if (query->ok)
        ResFixManager::Instance()->DownloadRes();
    else
        NeedReload = true;
}

// NeedReload stays up during the pause and drops just before the new query, so a failure of that
// attempt can raise it again. reloadFailures_ carries over between calls, which makes each pause
// longer up to the cap.
engine::Routine WebGlMger::ReloadLater() {
    ShowStepFailure();
    co_await engine::Seconds(RetryDelay(++reloadFailures_));
    NeedReload = false;
    AskPrivilege();
}

// Calls made within the 3 seconds fold into one. The flag drops before the routine starts, so a
// failure after that can schedule another. This path goes straight to the content query without
// asking for the privilege.
void WebGlMger::ReLoadServer() {
    if (isReload) return;
    isReload = true;
    engine::Log::Info("3秒后重连");
    Delay(3.0f, [this] {
        isReload = false;
        StartRoutine(LoadServerResources());
    });
}

void WebGlMger::LoadFinish() {
    engine::Log::Error("资源下载完毕,开始加载");
    DoLoadSchool();
}

void WebGlMger::DoLoadSchool() {
    // The areas come from the site configuration: never build them before
    // its request has finished, however fast the content was.
    if (siteConfigState != SiteConfigState::Finished) {
        // However many calls arrive while the configuration is pending, a single waiter is
        // started, and it calls DoLoadSchool again by itself.
        if (!loadSchoolWaiting_) StartRoutine(WaitSiteConfigThenLoadSchool());
        return;
    }
    ResFixManager::Instance()->LoadSchool([this](std::optional<ResFixManager::SchoolPackages> packages) {
        // Missing and empty results are treated alike, and Update picks the flag up.
        if (!packages || packages->empty()) {
            engine::Log::Error("加载驾校预制体失败");
            NeedReload = true;
            return;
        }
        BuildAreas(*packages);
        // Packages that match no configured item leave nothing to show, so the chain stops here
        // without raising NeedReload.
        if (areaData.empty()) return;
        StartRoutine(LoadScene(areaData[0]));
    });
}

engine::Routine WebGlMger::WaitSiteConfigThenLoadSchool() {
    loadSchoolWaiting_ = true;
    // The state is tested again after each wake-up, since a new request can set it back to Pending
    // in between. The operation is copied on each pass because a finished request replaces
    // siteConfigDone_.
    while (siteConfigState != SiteConfigState::Finished) {
        std::shared_ptr<engine::AsyncOperation> finished = siteConfigDone_;
        co_await finished;
    }
    // Cleared before the call, so DoLoadSchool can start another waiter if the state is Pending
    // again.
    loadSchoolWaiting_ = false;
    DoLoadSchool();
}

// Pairs items with packages by the upper-cased file stem: the key maps/ab12.pkg is compared as
// AB12. The item's sceneName is used as it stands, so it has to be in upper case already. Outside
// camera-area mode an empty sceneName matches every package, and one item then yields an area for
// each.
void WebGlMger::BuildAreas(
    const std::vector<std::pair<std::string, std::shared_ptr<engine::ContentPackage>>>& packages) {
    for (const InfoItemVoListItem& item : AllState::modelsConfig) {
        if (item.state == AllState::isCam) continue;   // camera-area mode takes the items switched off
        for (const auto& [key, package] : packages) {
            const std::string n = Upper(std::filesystem::path(key).stem().string());
            const bool match = AllState::isCam ? n == item.sceneName : (item.sceneName.empty() || n == item.sceneName);
            if (!match) continue;
            if (AllState::isCam) engine::Log::Info(n + "!!!!!" + item.sceneName + "!!!!" + item.modelName);
            auto area = std::make_shared<AreaData>();
            // Taken from the package and not from the item, whose name may be empty;
            // InstantiateScene later compares areas by this name.
            area->sceneName = n;
            area->areaName = item.areaName;
            area->modelName = item.modelName;
            area->RotX = item.rotX;
            area->RotY = item.rotY;
            area->MinDis = item.minDis;
            area->MaxDis = item.maxDis;
            area->MoveX = item.moveX;
            area->MoveY = item.moveY;
            area->areaID = item.areaId;
            area->sceneBundle = package;
            // The key keeps its original case here, because InstantiateScene passes it to the
            // package as the template path.
            area->scenePath = key;
            area->gpsPos.x = item.gpsPosX;
            area->gpsPos.y = item.gpsPosY;
            areaData.push_back(std::move(area));
        }
    }
}

// The area is taken by value so that the coroutine shares ownership of it across the 2 second
// wait.
engine::Routine WebGlMger::LoadScene(std::shared_ptr<AreaData> data) {
    co_await engine::Seconds(2.0);
    // From here on Update starts no more ReloadLater routines.
    isLoaded = true;
    progreesText(5);
    if (engine::SceneObject* canvas = engine::SceneObject::Find("Canvas")) canvas->GetOrAddComponent<SetMessageToText>();
    AllState::_logingTime = SocketHelper::DateConvert();
    AllState::_coachUse.beginTime = DateTime::UtcNow();
    // Has to come before SceneChang: InstantiateScene stores the new scene object only when the
    // area's name equals that of currentArea, and later switches find the object to remove through
    // that field.
    currentArea = data;
    SceneChang(data);
    Delay(0.1f, [this] { LoadCar(); });
    if (isMuchScene() && !isLiveBroadcast)
        if (UpdateInfomation* panel = Panel()) panel->ShowAreaSelect(true);
}

void WebGlMger::LoadCar() {
    ResFixManager::Instance()->LoadCar([this](std::shared_ptr<engine::Prefab> car) {
        // A null pointer and an empty prefab both count as a failed load.
        if (!car || !*car) {
            engine::Log::Error("加载车辆预制体失败");
            // No template, no socket and no cars: try again, spaced out.
            if (!carTemplateStep_) carTemplateStep_ = StartRoutine(LoadCarLater());
            return;
        }
        engine::Log::Info("加载车辆资源成功");
        ClearStepFailure();
        engine::SceneObject* instance = engine::Instantiate(*car);
        instance->SetActive(false);
        // Removed at once, before the template is stored, so later copies of it do not carry this
        // child. A template without the child is used unchanged.
        if (engine::Transform* body = instance->GetTransform()->Find("car_bodyC"))
            engine::Object::DestroyImmediate(body->Owner());
        // Stored before LoadCarObj opens the connection, so the template is ready by the time the
        // socket can deliver anything.
        _carTemplate = instance;
        progreesText(1);
        LoadCarObj();
        if (!isLiveBroadcast) LoadAudio();
        isDone = true;
    });
}

engine::Routine WebGlMger::LoadCarLater() {
    ShowStepFailure();
    co_await engine::Seconds(RetryDelay(++carTemplateFailures_));
    // This routine is still running, so its handle has to be emptied by hand. If LoadCar failed
    // again at once, it would otherwise find the step occupied and start no further retry.
    carTemplateStep_ = {};
    LoadCar();
}

// The two fields are set before connecting, so an early connection cannot have its logid
// overwritten. socketWanted_ also lets WatchService begin to judge the connection.
void WebGlMger::LoadCarObj() {
    engine::Log::Info("开始加载车辆对象");
    logid = 0;
    socketWanted_ = true;
    AsyncWebClient::Instance()->ConnectAsync(ServerAPI::webScocketUrl);
}

void WebGlMger::LoadAudio() {
    ResFixManager::Instance()->LoadAudio(
        [map = this](std::optional<std::vector<engine::Prefab>> list) {
            if (!list) {
                engine::Log::Error("声音资源加载失败");
                map->NeedReload = true;
                return;
            }
            for (const engine::Prefab& voice : *list) {
                const std::string u = Upper(voice.Json().value("name", std::string()));
                // One voice can serve several texts: each entry with this key gets its own
                // instance, named after the text so it can be told apart.
                for (const auto& [text, key] : AllState::_errorAudioDic) {
                    if (key != u) continue;
                    // An instance that still exists is kept, so loading again fills in only the
                    // texts whose object is absent or destroyed.
                    if (auto held = AllState::_errorAudioObj.find(text);
                        held != AllState::_errorAudioObj.end() && held->second.Get())
                        continue;
                    engine::SceneObject* instance = engine::Instantiate(voice);
                    instance->SetName(text);
                    // Both steps keep the voice silent for now: one prevents the automatic start,
                    // the other ends playback that instantiation may have begun.
                    if (auto* source = instance->GetComponent<engine::AudioSource>()) {
                        source->playOnAwake = false;
                        source->Stop();
                    }
                    AllState::_errorAudioObj[text] = instance;
                    map->progreesText(1);
                }
            }
            // Reached once the voices are in place, and also for an empty list; only a missing
            // list returns before it.
            map->SetCameraState(CameraMoveState::CameraMoveState_ToBig, true);
            map->UpdateCarPointData();
        });
}

// Doubles from 2 seconds and stops at 30: failures 1 to 5 give 2, 4, 8, 16 and 30, the last one
// cut down from 32. The loop ends once 30 is passed, so a large count costs nothing extra, and a
// count below 1 gives 2.
double WebGlMger::RetryDelay(int failures) {
    double wait = 2.0;
    for (int i = 1; i < failures && wait < 30.0; ++i) wait *= 2.0;
    return std::min(wait, 30.0);
}

void WebGlMger::ShowStepFailure() {
    if (UpdateInfomation* panel = Panel()) panel->NoPower(5);
}

// Replaces the notice only when it is the one from ShowStepFailure, number 5; another state, such
// as the refusal shown with 1, stays.
void WebGlMger::ClearStepFailure() {
    if (UpdateInfomation* panel = Panel())
        if (panel->PowerID == 5) panel->NoPower(4);
}

void WebGlMger::WatchService() {
    AsyncWebClient* socket = AsyncWebClient::Existing();
    // In the background the socket is closed on purpose.
    if (!socketWanted_ || !socket || isPasue) return;
    // Unscaled time keeps the offline limit in real seconds, even if the scene's time is slowed or
    // stopped.
    const double now = engine::Time::UnscaledTime();
    if (socket->IsConnected()) {
        downSince_.reset();
        // The login reply and the roster both raise the notice.
        if (_isLoging >= 1) loggedIn_ = true;
    } else {
        // Only the first frame of an outage sets the start, so the time offline adds up instead of
        // beginning anew on each frame.
        if (!downSince_) downSince_ = now;
        loggedIn_ = false;
    }
    UpdateInfomation* panel = Panel();
    if (!panel) return;
    // Two situations change nothing: an outage still shorter than the limit, and a connection
    // without a login. The notice then stays as it was, which avoids flicker during brief drops.
    if (downSince_ && now - *downSince_ >= kOfflineAfterSeconds)
        panel->SetServiceOffline(true);
    else if (loggedIn_)
        panel->SetServiceOffline(false);
}

// The sum is capped at 98: 96 plus 5 shows 98%, and further steps leave it there.
void WebGlMger::progreesText(int p) {
    per = std::min(per + p, 98);
    if (UpdateInfomation* panel = Panel()) panel->SetProgress(std::to_string(per) + "%");
}

engine::Routine WebGlMger::WaitTimeReturn() {
    co_await engine::Seconds(8.0);
    NativeBridgeHelper::ConfirmExitFenrowCoach();
}

// --- Areas ---

bool WebGlMger::isMuchScene() const { return areaData.size() >= 2 && !AllState::isCam; }

// Clears the old scene before building the new one. Scenes from a package are destroyed and
// instantiated again on return, while generated ones are only hidden, and InstantiateScene
// switches them back on. The loop includes the requested area itself, so choosing it again does
// not leave two copies.
void WebGlMger::SceneChang(const std::shared_ptr<AreaData>& area) {
    if (!area) return;
    for (const std::shared_ptr<AreaData>& other : areaData) {
        if (!other) continue;
        engine::SceneObject* scene = other->scene.Get();
        if (!scene) continue;
        if (other->sceneBundle) {
            engine::Object::DestroyImmediate(scene);
            other->scene = {};
        } else {
            scene->SetActive(false);
        }
    }
    engine::SceneObject* scene = InstantiateScene(area, area->sceneBundle, area->scenePath);
    // Emptied so that a scene that fails to load does not leave the camera aimed at a model of the
    // previous one.
    curModel = {};
    if (scene) {
        // The path is put together after InstantiateScene, which fills in an empty modelName for
        // packaged scenes.
        engine::Transform* model = scene->GetTransform()->Find("common/" + area->modelName);
        if (!model) {
            // A scene without its model object still gets a camera target.
            engine::Log::Warning("区域模型不存在 common/" + area->modelName + "，镜头对准场景 " + scene->Name());
            model = scene->GetTransform();
        }
        curModel = model;
    }
    // Both limits are set before ResetCamera, which copies them to the camera.
    MaxDis = area->MaxDis;
    MinDis = area->MinDis;
    if (CameraControl* camera = control.Get()) {
        camera->SetMapRange(area->MoveX, area->MoveY);
    } else {
        // SetmapPoint returns early while points exist, so the previous area's bounds have to go
        // first.
        AllState::_mapPoint.clear();
        SetmapPoint(area->MoveX, area->MoveY);
    }
    engine::Log::Info(Num(area->RotX) + "!!!!" + Num(area->RotY));
    ResetCamera(area->RotX, area->RotY);
    SetCameraState(CameraMoveState::CameraMoveState_ToBig, false);
}

// Applies only the view settings: the scene and curModel stay, so the camera keeps its present
// target. Without a camera just the two distances change.
void WebGlMger::SceneChang(const ModelConfig& config) {
    MaxDis = config.MaxDis;
    MinDis = config.MinDis;
    if (CameraControl* camera = control.Get()) camera->SetMapRange(config.MoveX, config.MoveY);
    ResetCamera(config.RotX, config.RotY);
    SetCameraState(CameraMoveState::CameraMoveState_ToBig, false);
}

// Chooses between three sources. Without an area the template is copied and curModel set here, if
// common/Model exists. An area without a package brings back its hidden scene or generates one. An
// area with a package always gets a new copy. Null means that no scene could be made.
engine::SceneObject* WebGlMger::InstantiateScene(const std::shared_ptr<AreaData>& data,
                                                 const std::shared_ptr<engine::ContentPackage>& bundle,
                                                 const std::string& path) {
    if (!data) {
        if (!bundle) return nullptr;
        engine::SceneObject* instance = bundle->InstantiateTemplate(path);
        if (instance)
            if (engine::Transform* model = instance->GetTransform()->Find("common/Model")) curModel = model;
        return instance;
    }
    const bool isCurrent = currentArea && currentArea->sceneName == data->sceneName;
    if (!bundle) {
        if (engine::SceneObject* hidden = data->scene.Get()) {
            hidden->SetActive(true);
            return hidden;
        }
        engine::SceneObject* made = nullptr;
        // The callback writes to a local that is read right after the call, so GenerateMap has to
        // run it before returning.
        Robot::RobotGenerateMap::GenerateMap(data->sceneName, nullptr, [&made](engine::SceneObject* root) { made = root; });
        if (made && isCurrent) currentArea->scene = made;
        return made;
    }
    std::string error;
    engine::SceneObject* instance = bundle->InstantiateTemplate(path, nullptr, &error);
    if (!instance) {
        engine::Log::Error("加载驾校资源失败" + path + (error.empty() ? std::string() : " " + error));
        return nullptr;
    }
    if (isCurrent) currentArea->scene = instance;
    // The template's name: the copy carries a "(Clone)" suffix.
    std::string templateName = instance->Name();
    // The suffix is 7 characters long, so Yard(Clone) with its 11 is cut to the 4 of Yard.
    if (templateName.ends_with("(Clone)")) templateName.resize(templateName.size() - 7);
    engine::Log::Info("加载驾校资源成功" + templateName);
    RemoveCollide(instance);
    // Gives SceneChang a name to search for, so an area configured without one looks for
    // common/Model.
    if (data->modelName.empty()) data->modelName = "Model";
    return instance;
}

// Either child may be absent, in which case that path is skipped.
void WebGlMger::RemoveCollide(engine::SceneObject* o) {
    if (!o) return;
    for (const char* path : {"android/Place_K2_PointLocation", "android/CourseTwinkle"})
        if (engine::Transform* child = o->GetTransform()->Find(path)) engine::Object::DestroyImmediate(child->Owner());
}

void WebGlMger::ResetCamera(float x, float y) {
    CameraControl* camera = control.Get();
    if (!camera) return;
    // The two angles swap places: RotX 30 and RotY 45 become (45, 30, 0).
    camera->targetVec = engine::Vector3(y, x, 0);
    camera->targetObject = curModel;
    // Without a model targetPos keeps its last value, although targetObject is already empty.
    if (engine::Transform* model = curModel.Get()) camera->targetPos = model->Position();
    camera->SetLookat();
    camera->maxDistance = MaxDis;
    camera->minDistance = MinDis;
}

void WebGlMger::SetCameratargetVec(const engine::Vector3& v) {
    if (CameraControl* camera = control.Get()) camera->targetVec = v;
}

void WebGlMger::SetCameraState(CameraMoveState state, bool isCountSpeed) {
    if (CameraControl* camera = control.Get()) camera->StartMoveTarget(state, isCountSpeed);
}

// Stores two opposite corners as x and z pairs, each half the range from the model: centre x 10, z
// 20 with ranges 4 and 6 gives (12, 23) and (8, 17). Without a model the origin is the centre, and
// existing corners are never overwritten.
void WebGlMger::SetmapPoint(float xMove, float yMove) {
    if (!AllState::_mapPoint.empty()) return;
    const engine::Vector3 c = curModel ? curModel->Position() : engine::Vector3::Zero();
    engine::Log::Info("mode=(" + Num(c.x) + ", " + Num(c.y) + ", " + Num(c.z) + ")");
    AllState::_mapPoint.emplace_back(c.x + xMove * 0.5f, c.z + yMove * 0.5f);
    AllState::_mapPoint.emplace_back(c.x - xMove * 0.5f, c.z - yMove * 0.5f);
}

// --- Delayed actions ---

void WebGlMger::Delay(float dtime, std::function<void()> a) { StartRoutine(DoDelay(dtime, std::move(a))); }

// A new call cancels the one still waiting, so only the latest action runs. Actions given to Delay
// do not affect one another.
void WebGlMger::DelayDispose(float dtime, std::function<void()> a) {
    delayRoutine.Stop();
    delayRoutine = StartRoutine(DoDelay(dtime, std::move(a)));
}

// The action is taken by value because the caller has usually returned by the time it runs; an
// empty one is skipped.
engine::Routine WebGlMger::DoDelay(float dtime, std::function<void()> a) {
    co_await engine::Seconds(dtime);
    if (a) a();
}
