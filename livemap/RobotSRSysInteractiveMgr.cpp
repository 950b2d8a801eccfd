/*
 * Turns named text messages from the host into calls on the live map, the information panel, the
 * socket helper and the car-state decoder. Awake registers the handlers by name, and from then on
 * the host drives the code. Map and panel are looked up at each use and may be absent, in which
 * case their part is skipped. A JSON text that can't be read leaves the earlier state as it was.
 * Brake keys share one open/closed flag, while the exit message starts the final scene and empties
 * the car records.
 */
#include "livemap/RobotSRSysInteractiveMgr.h"

#include <any>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/MainThread.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostReceiver.h"
#include "engine/packages/ContentPackage.h"
#include "foundation/CompositeFormat.h"
#include "foundation/EventManager.h"
#include "foundation/JsonHelper.h"
#include "foundation/PlatformUtil.h"
#include "foundation/RobotCommonHelper.h"
#include "livemap/CarController.h"
#include "livemap/NetWorkStatus.h"
#include "livemap/RobotBrakeDirectionEnumType.h"
#include "livemap/RobotEventType.h"
#include "livemap/SchoolAndUerId.h"
#include "livemap/StreamStatus.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/ServerAPI.h"
#include "net/SocketHelper.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"
#include "vehicle/decoder/RobotCarStateChangeType.h"

namespace {

using qorvi::Manager::EventManager;
using qorvi::Util::PlatformUtil;

// Callers keep this inside a try block and treat an exception as a malformed text.
template <class T>
T Read(const std::string& text) {
    return JsonHelper::ToObject<T>(std::optional<std::string_view>(text));
}

// Spells a flag as a word for the log.
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Fetched anew at each call instead of being kept, because the map can go away between messages;
// test the result for null.
WebGlMger* Map() { return WebGlMger::Instance.Get(); }

// Null while no panel exists, so test it as with Map().
UpdateInfomation* Panel() { return UpdateInfomation::Instance.Get(); }

// What a brake key does while no brake event is open.
struct BrakeKey {
    // Compared with the whole host text, so a key with one extra character doesn't match.
    const char* key;
    const char* log;
    // Empty for a key that opens the brake event without announcing a direction.
    std::optional<RobotBrakeDirectionEnumType> direction;
};

// Searched from the top for an exact match, and a key that isn't listed has no effect.
// "$EVENT=FL,2" opens the event and sends DIR_FRONT_LEFT, while "$EVENT=HA" only opens it.
const BrakeKey kBrakeKeys[] = {
    {"$BRAKE_STATUS=2", "VarnokBreakSys Tips: 刹车开启=", std::nullopt},
    {"$EVENT=HA", "VarnokBreakSys Tips:高转速刹车=", std::nullopt},
    {"$EVENT=HS", "VarnokBreakSys Tips:高车速刹车=", std::nullopt},
    {"$EVENT=FL,2", "VarnokBreakSys Tips:前左目标刹车=", RobotBrakeDirectionEnumType::DIR_FRONT_LEFT},
    {"$EVENT=FM,3", "VarnokBreakSys Tips:前向中目标刹车=", RobotBrakeDirectionEnumType::DIR_FRONT_CENTER},
    {"$EVENT=FM,4", "VarnokBreakSys Tips:前向中目标刹车=", RobotBrakeDirectionEnumType::DIR_FRONT_CENTER},
    {"$EVENT=FR,5", "VarnokBreakSys Tips:前右目标刹车=", RobotBrakeDirectionEnumType::DIR_FRONT_RIGHT},
    {"$EVENT=BL,2", "VarnokBreakSys Tips:后左目标刹车=", RobotBrakeDirectionEnumType::DIR_BACK_LEFT},
    {"$EVENT=BM,3", "VarnokBreakSys Tips:后向中目标刹车=", RobotBrakeDirectionEnumType::DIR_BACK_CENTER},
    {"$EVENT=BM,4", "VarnokBreakSys Tips:后向中目标刹车=", RobotBrakeDirectionEnumType::DIR_BACK_CENTER},
    {"$EVENT=BM,5", "VarnokBreakSys Tips:后右目标刹车=", RobotBrakeDirectionEnumType::DIR_BACK_RIGHT},
};

// The std::any holds the enum type itself, so a receiver has to cast to
// RobotBrakeDirectionEnumType; a cast to int would fail.
void SendBrakeStart(RobotBrakeDirectionEnumType direction) {
    EventManager::Instance().Send(RobotEventType::OnBrakeStartEvent, EventManager::Param{std::any(direction)});
}

}  // namespace

void RobotSRSysInteractiveMgr::Awake() {
    if (PlatformUtil::IsAndroid()) engine::Application::SetTargetFrameRate(30);
    // Gives the object its fixed name, whatever the scene called it.
    Owner()->SetName(kObjectName);
    deviceUniqueIdentifier = engine::SystemInfo::deviceUniqueIdentifier();
    version = engine::Application::version();
    // Passes a function and not the current value, so a later change of isQuit, as in
    // RobotExitClear, is seen at the next query.
    PlatformUtil::SetQuitFlagSource([] { return UpdateInfomation::isQuit; });
    RegisterMessages();
}

void RobotSRSysInteractiveMgr::RegisterMessages() {
    using Self = RobotSRSysInteractiveMgr;
    // Binds a message name to a method that takes the text. The inner lambda copies `this` and the
    // method pointer because it is kept after this function has returned.
    auto on = [this](const char* name, void (Self::*method)(const std::string&)) {
        engine::HostReceiver::Register(this, name, [this, method](const std::string& arg) { (this->*method)(arg); });
    };
    // The same for methods without a parameter; the host's text is dropped.
    auto onNone = [this](const char* name, void (Self::*method)()) {
        engine::HostReceiver::Register(this, name, [this, method](const std::string&) { (this->*method)(); });
    };
    // The quoted names are what the host sends, so they keep their spelling even if a C++ method
    // is renamed. A new message needs its own line here.
    on("OnSchoolConfigInfo", &Self::OnSchoolConfigInfo);
    on("RecvAppInfo", &Self::RecvAppInfo);
    on("OnNetworkStatusListener", &Self::OnNetworkStatusListener);
    on("OnMediaStreamStatus", &Self::OnMediaStreamStatus);
    on("OnResumePlayStream", &Self::OnResumePlayStream);
    on("OnGoLiveStreaming", &Self::OnGoLiveStreaming);
    on("IOSSwitchBackground", &Self::IOSSwitchBackground);
    on("RecvAndroidNetState", &Self::RecvAndroidNetState);
    on("GetCPUType", &Self::GetCPUType);
    onNone("ConnectRoomSuccess", &Self::ConnectRoomSuccess);
    on("AndroidVPStreamCall", &Self::AndroidVPStreamCall);
    onNone("GetCoachJoinRoomReq", &Self::GetCoachJoinRoomReq);
    onNone("RobotExitClear", &Self::RobotExitClear);
    onNone("RobotHangUpAndDisconnect", &Self::RobotHangUpAndDisconnect);
    on("RecvSRGroupDataStr", &Self::RecvSRGroupDataStr);
    on("RecSROriginStr", &Self::RecSROriginStr);
    on("GetBreakCommondKey", &Self::GetBreakCommondKey);
    on("SynthesizerAudioCallBack", &Self::SynthesizerAudioCallBack);
    on("RecvAudioCallBack", &Self::RecvAudioCallBack);
    on("RecvCamera2MikeState", &Self::RecvCamera2MikeState);
    on("LearnerRoomNoExists", &Self::LearnerRoomNoExists);
    on("LearnerNoCall", &Self::LearnerNoCall);
    on("BusyByReceiver", &Self::BusyByReceiver);
    on("StudentCallInput", &Self::StudentCallInput);
    on("OnNotifyAnswerStatus", &Self::OnNotifyAnswerStatus);
    on("LearnerHangUp", &Self::LearnerHangUp);
    on("OnCoachHangup", &Self::OnCoachHangup);
    on("LearnerConfirmAgree", &Self::LearnerConfirmAgree);
    on("OnStartCallRobot", &Self::OnStartCallRobot);
    on("OnCoachJoinRoom", &Self::OnCoachJoinRoom);
    onNone("TrackReviewBack", &Self::TrackReviewBack);
    onNone("TestRoad", &Self::TestRoad);
}

void RobotSRSysInteractiveMgr::Trace(const std::string& msg, LogType lType) {
    RobotCommonHelper::Trace(cClassName, lType, msg);
}

// Outside the editor this is the value from RecvAppInfo, and 0 until that message has come.
int RobotSRSysInteractiveMgr::GetServerEnv() { return PlatformUtil::IsEditor() ? GetLocalSerEvn() : _ServerEnv; }

// Returns the index at once if it has been read. Otherwise it posts the file read and returns 0,
// so the first call gives 0 and a later one the real index. After a failed read `_urlData` stays
// empty and the next call posts another attempt.
int RobotSRSysInteractiveMgr::GetLocalSerEvn() {
    if (_urlData) return _urlData->index;
    const std::string path = ServerCommon::ServerAPI::httpConfigPath();
    // The posted task may run after this object is gone. The handle then gives null and the data
    // is dropped, where a captured `this` would dangle.
    engine::Handle<RobotSRSysInteractiveMgr> self(this);
    engine::MainThread::Post([self, path] {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        if (in) text << in.rdbuf();
        try {
            // Thrown inside the try so that a missing file and a malformed one end in the same log
            // line.
            if (!in) throw std::runtime_error("missing");
            UrlData data = Read<UrlData>(text.str());
            if (RobotSRSysInteractiveMgr* live = self.Get()) live->_urlData = data;
        } catch (const std::exception&) {
            engine::Log::Error("发生错误，请检查路径：" + path);
        }
    });
    return 0;
}

// Starts the live map for one school and coach. Both a malformed text and an absent map end it
// early, before anything is loaded.
void RobotSRSysInteractiveMgr::OnSchoolConfigInfo(const std::string& JsonStr) {
    engine::Log::Error("OnSchoolConfigInfo JsonStr=" + JsonStr);
    SchoolAndUerId id;
    try {
        id = Read<SchoolAndUerId>(JsonStr);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("OnSchoolConfigInfo: ") + e.what());
        return;
    }
    engine::Log::Error("驾校帐号进来了");
    WebGlMger* map = Map();
    if (!map) {
        engine::Log::Error("OnSchoolConfigInfo: no map scene manager");
        return;
    }
    // Set ahead of LoadProject so that code running inside that call already finds both ids on the
    // map.
    map->coachId = id.coachId;
    map->singleDeviceID = id.robotId;
    engine::Log::Error("coachId=" + id.coachId + ",drivingSchoolId=" + id.drivingSchoolId +
                       ",server_env=" + std::to_string(id.server_env) + ",deviceid=" + id.robotId);
    map->LoadProject(id.coachId, id.drivingSchoolId, id.server_env, id.robotId);
    // Looks the map up again because LoadProject may have ended it, and `map` would then be a
    // stale pointer. Only the exact text "1" turns the display on.
    if (WebGlMger* still = Map()) still->isLiveBroadcast = id.liveBroadcast == "1";
}

void RobotSRSysInteractiveMgr::RecvAppInfo(const std::string& appInfo) {
    try {
        // Read into a local first, so a malformed text leaves the earlier device and version
        // values in place.
        AppDetialInfo info = Read<AppDetialInfo>(appInfo);
        appDetiallnfo = info;
        _DeviceID = info.deviceID;
        _VersionNum = info.version_name;
        // Only "formal" gives 1; every other text, the empty one included, gives 0.
        _ServerEnv = info.server_env == "formal" ? 1 : 0;
        hardware_ver = info.hardware_ver;
        Trace("Varnok Tips Get Device ID By Android Func. ID =" + appInfo);
        Trace(CompositeFormat::Format("Varnok Tips:deviceID: {0} version_code: {1} _VersionNum: {2} _ServerEnv{3}",
                                      {info.deviceID, info.version_code, _VersionNum, _ServerEnv}));
    } catch (const std::exception&) {
        Trace("Varnok Error Tips: Convert Json Error=" + appInfo, LogType::Error);
    }
}

void RobotSRSysInteractiveMgr::OnNetworkStatusListener(const std::string& JsonStr) {
    try {
        NetWorkStatus status = Read<NetWorkStatus>(JsonStr);
        engine::Log::Error("当前网络状态为 " + status.networkStatus);
        // Anything but "1" counts as disconnected, an empty status too.
        if (UpdateInfomation* panel = Panel()) panel->SetNetworkDisconnection(status.networkStatus != "1");
    } catch (const std::exception&) {
        Trace("OnNetworkStatusListener Str= " + JsonStr, LogType::Error);
    }
}

void RobotSRSysInteractiveMgr::OnMediaStreamStatus(const std::string& JsonStr) {
    try {
        engine::Log::Error("Android是否有声音" + JsonStr);
        StreamStatus status = Read<StreamStatus>(JsonStr);
        if (UpdateInfomation* panel = Panel()) panel->SetVoiceState(status.mediaStreamStatus);
    } catch (const std::exception&) {
        Trace("OnMediaStreamStatus Str= " + JsonStr, LogType::Error);
    }
}

void RobotSRSysInteractiveMgr::OnResumePlayStream(const std::string& JsonStr) {
    try {
        engine::Log::Error("断网重连JsonStr=" + JsonStr);
        // Matters only while the small map is shown; in any other scene the message is just
        // logged. The text itself isn't parsed.
        if (AllState::_currentMap == ESenceInfo::smallMap) {
            if (UpdateInfomation* panel = Panel()) panel->needShowVideoState = 2;
        }
    } catch (const std::exception&) {
        Trace("OnResumePlayStream Str= " + JsonStr, LogType::Error);
    }
}

void RobotSRSysInteractiveMgr::OnGoLiveStreaming(const std::string& JsonStr) {
    engine::Log::Info("去直播数据：" + JsonStr);
    // A parse failure shows up here as a discarded value, which is why it is tested and not
    // caught.
    nlohmann::json j = engine::ParseBoundedJson(JsonStr);
    if (j.is_discarded() || !j.is_object()) return;
    // Collected aside and moved in at the end, so one value that isn't a text rejects the whole
    // message. An accepted object replaces the old list and isn't merged: {"a":"1"} after
    // {"b":"2"} leaves only "a", and {} empties it.
    std::map<std::string, std::string> pairs;
    for (const auto& [k, v] : j.items()) {
        if (!v.is_string()) return;  // not an object of texts: keep the previous pairs
        pairs[k] = v.get<std::string>();
    }
    AllState::liveStreamingDic = std::move(pairs);
}

void RobotSRSysInteractiveMgr::IOSSwitchBackground(const std::string& str) {
    // "0" means going to the background; any other text means coming back.
    const bool pause = str == "0";
    Trace(std::string("Varnok Tips: IOSSwitchBackground 是否切换后台：==> ") + TrueFalse(pause));
    if (UpdateInfomation* panel = Panel()) panel->SwitchBackGround(pause);
}

void RobotSRSysInteractiveMgr::RecvAndroidNetState(const std::string& netStr) {
    Trace("Varnok Net TIps:netStr=" + netStr);
    _CurNetState = netStr == "1";
    // The event goes out for each loss message, with the raw text as its value. A return to "1"
    // sends nothing and only changes the flag that GetNetState reads.
    if (!_CurNetState)
        EventManager::Instance().Send(RobotCarStateChangeType::NetworkStateChangeEvent,
                                      EventManager::Param{std::any(netStr)});
}

void RobotSRSysInteractiveMgr::GetCPUType(const std::string& type) {
    // Needs the exact name "arm64-v8a"; "armeabi-v7a", for example, gives false.
    const bool is64 = type == "arm64-v8a";
    if (WebGlMger* map = Map()) map->is64 = is64;
    engine::Log::Error(std::string("是否64位=") + TrueFalse(is64));
}

void RobotSRSysInteractiveMgr::ConnectRoomSuccess() {
    if (UpdateInfomation* panel = Panel()) panel->ConnectRoomSuccess();
}

void RobotSRSysInteractiveMgr::AndroidVPStreamCall(const std::string& str) {
    Trace("Varnok Tips: AndroidVPStreamCall 房间创建是否成功状态：==> " + str);
    // The request goes out with its fields unset, and the host's text is only logged.
    SocketHelper::RobotRoomCheckIn(RobotRoomCheckInReqMessage());
}

void RobotSRSysInteractiveMgr::GetCoachJoinRoomReq() {
    const std::string id = engine::SystemInfo::deviceUniqueIdentifier();
    Trace("Varnok Tips: Start AudioCallReqConnect ID =" + id);
    RobotCallReqMessage message;
    message.set_deviceid(id);
    SocketHelper::AudioCallReqConnect(message);
}

// Leaves the live map: starts the final scene, resets the shared map state, then destroys the cars
// in two passes, first those the map holds, then those found through the student records. The
// records are cleared last because the second pass needs their device ids.
void RobotSRSysInteractiveMgr::RobotExitClear() {
    engine::Log::Info("重置场景");
    engine::ContentPackage::UnloadAllPackages(false);
    // Only starts the load; the steps below go on without waiting for it.
    async = engine::SceneManager::LoadSceneAsync(kFinalScene);
    AllState::_currentMap = ESenceInfo::bigMap;
    AllState::_currentStudentDeviceID = "";
    // Takes null, since a lookup by name may find nothing. DestroyObj comes first, while the
    // object and its components still exist. An object without a CarController is destroyed all
    // the same.
    auto destroyCar = [](engine::SceneObject* object) {
        if (!object) return;
        if (CarController* car = object->GetComponent<CarController>()) car->DestroyObj();
        engine::Object::DestroyImmediate(object);
    };
    // Every car the map holds, hidden ones too (a name lookup finds only active objects).
    if (WebGlMger* map = Map()) {
        // Gathers the objects and empties `cars` before destroying any, so nothing that runs
        // during destruction can upset the loop or meet a half-removed entry. Handles whose car is
        // already gone are left out.
        std::vector<engine::SceneObject*> held;
        for (auto& [id, car] : map->cars)
            if (CarController* c = car.Get()) held.push_back(c->Owner());
        map->cars.clear();
        for (engine::SceneObject* object : held) destroyCar(object);
    }
    // Works on a copy of the keys and looks each record up again, so a record that disappears on
    // the way is skipped and can't break the loop.
    const std::vector<std::string> ids = AllState::StudentPage.Keys();
    for (const std::string& key : ids) {
        StudentPageInfo* record = AllState::StudentPage.Find(key);
        if (!record) continue;
        destroyCar(engine::SceneObject::Find(record->Deviceid));
    }
    AllState::StudentPage.Clear();
    // From here on the quit source installed in Awake reports true.
    UpdateInfomation::isQuit = true;
    if (async && async->IsDone()) engine::Log::Info("场景加载完成");
}

void RobotSRSysInteractiveMgr::RobotHangUpAndDisconnect() { engine::Log::Info("RobotHangUpAndDisconnect"); }

void RobotSRSysInteractiveMgr::RecvSRGroupDataStr(const std::string& frame) {
    try {
        // The brake text goes along with each frame. An exception from the decoder costs just this
        // frame, and the next one is handled as usual.
        RobotAppSRDataMgr::Instance()->AnalysisSRComStr(std::string_view(frame), _BreakSysStateStr);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Varnok ErrorTips: RecvSRGroupDataStr Error") + e.what());
    }
}

// Runs the brake event as a two-state switch, and does nothing until a student is logged in. With
// the event closed, "$EVENT=FL,2" opens it and sends DIR_FRONT_LEFT; a following "$EVENT=FR,5" is
// ignored until "$BRAKE_STATUS=1" closes the event.
void RobotSRSysInteractiveMgr::GetBreakCommondKey(const std::string& cKey) {
    if (!RobotAppSRDataMgr::Instance()->IsStuLogin()) return;
    if (cKey == "$BRAKE_STATUS=1") {
        Trace("VarnokBreakSys Tips:刹车解除=" + cKey);
        // A release is handled even if no event is open, so both messages below go out each time.
        brakeOpen = false;
        // Wrapped as std::string on purpose: a bare literal would be stored as const char*, and a
        // receiver casting to std::string would fail.
        EventManager::Instance().Send(RobotEventType::OnCloseGlobalCarStateChangeEvent,
                                      EventManager::Param{std::any(std::string("close"))});
        SendBrakeStart(RobotBrakeDirectionEnumType::NONE);
        return;
    }
    for (const BrakeKey& k : kBrakeKeys) {
        if (cKey != k.key) continue;
        // An open event swallows further listed keys, so repeated keys don't send the start event
        // again.
        if (brakeOpen) return;
        Trace(k.log + cKey);
        brakeOpen = true;
        if (k.direction) SendBrakeStart(*k.direction);
        return;
    }
}

void RobotSRSysInteractiveMgr::SynthesizerAudioCallBack(const std::string& path) {
    std::error_code ec;
    // With the error code this overload doesn't throw; a path that can't be checked counts as
    // missing.
    if (!std::filesystem::exists(path, ec)) Trace("语音合成成功但是文件丢失", LogType::Error);
}

void RobotSRSysInteractiveMgr::RecvAudioCallBack(const std::string& text) {
    Trace("Brennik: 音频回调 RecvAudioCallBack");
    // Calling an empty std::function throws, so the text is dropped while no callback is set.
    if (AudioCallBack) AudioCallBack(text);
}

void RobotSRSysInteractiveMgr::RecvCamera2MikeState(const std::string& stateStr) {
    engine::Log::Info("Varnok RecvCamera2MikeState TIps:stateStr=" + stateStr);
    // Counts the comma-separated parts as commas plus one: "1,0" gives 2 and passes, while "1" and
    // the empty text give 1 and are logged as invalid.
    std::size_t parts = 1;
    for (char c : stateStr) parts += c == ',';
    if (parts != 2) engine::Log::Info("Varnok Tips:RecvCamera2MikeState invalid  stateStr");
}

void RobotSRSysInteractiveMgr::LearnerRoomNoExists(const std::string& JsonStr) {
    engine::Log::Error("没有创建房间JsonStr=" + JsonStr);
}
// Like the handlers below it, this one stays registered but only writes a log line and drops the
// text.
void RobotSRSysInteractiveMgr::LearnerNoCall(const std::string&) { engine::Log::Error("老版学员未接听,不应该走此函数"); }
void RobotSRSysInteractiveMgr::BusyByReceiver(const std::string&) { engine::Log::Error("老版学员忙,不应该走此函数"); }
void RobotSRSysInteractiveMgr::StudentCallInput(const std::string&) {
    engine::Log::Error("老版学员呼叫,不应该走此函数");
}
void RobotSRSysInteractiveMgr::OnNotifyAnswerStatus(const std::string&) {
    engine::Log::Error("老版大屏已接听，不应该走此函数");
}
void RobotSRSysInteractiveMgr::LearnerHangUp(const std::string&) {
    engine::Log::Error("老版学员挂电话,不应该走此函数");
}
void RobotSRSysInteractiveMgr::OnCoachHangup(const std::string&) {
    engine::Log::Error("老版学员确认接听,不应该走此函数 OnCoachHangup");
}
void RobotSRSysInteractiveMgr::LearnerConfirmAgree(const std::string&) {
    engine::Log::Error("老版学员确认接听,不应该走此函数");
}
void RobotSRSysInteractiveMgr::OnStartCallRobot(const std::string&) {
    engine::Log::Error("老版拨打电话，不应该调此函数");
}

// Cleans the whole text first, splits it into lines, then feeds the decoder one frame per line.
// Without the resource it ends at once.
engine::Routine RobotSRSysInteractiveMgr::TestOriginMovePath() {
    std::optional<std::string> text = engine::Resources::LoadText("Log_Com_SRData");
    if (!text) co_return;
    std::string all;
    // Blanks and tabs go, but line ends stay because the split below needs them.
    for (char c : *text)
        if (c != ' ' && c != '\t') all += c;
    std::vector<std::string> lines;
    std::string line;
    for (char c : all) {
        // Either character ends a line. "\r\n" therefore makes an empty line in between, which
        // isn't kept.
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps the last line when the text doesn't end in a line break.
    if (!line.empty()) lines.push_back(line);
    for (const std::string& l : lines) {
        // The frame lies between the first '#' and the last '&', both left out. In "x#12,3&y" they
        // stand at 1 and 6, so substr(2, 4) gives "12,3".
        std::size_t a = l.find('#');
        std::size_t b = l.rfind('&');
        if (a != std::string::npos && b != std::string::npos && b > a)
            RobotAppSRDataMgr::Instance()->AnalysisSRComStr(std::string_view(l).substr(a + 1, b - a - 1), "");
        // Waits after a line without a frame too, so skipped lines still take up their time.
        co_await engine::Seconds(0.2);
    }
}
