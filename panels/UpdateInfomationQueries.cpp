// The panel's HTTP queries: the selected car's camera (played by the host),
// the student's information, the evaluation poll and the car-count check.
#include <charconv>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/JsonHelper.h"
#include "livemap/NativeBridgeHelper.h"
#include "net/AllState.h"
#include "net/HttpRquest.h"
#include "net/ServerAPI.h"
#include "net/SocketHelper.h"
#include "panels/UpdateInfomation.h"
#include "panels/UpdateInfomationText.h"

using engine::Log;
using nlohmann::json;
using ServerCommon::ServerAPI;
using namespace updateinfomation_text;

namespace {

// Shortest decimal text of the value (1080 gives 1080, 12.5 gives 12.5).
std::string Decimal(float v) {
    // std::to_chars writes no terminating zero, so the string is built from the end pointer it
    // returns. The shortest form of a float fits easily in 32 characters.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

struct ScreenRect {
    std::string x, y, width, height;
};

// Converts corners measured from the bottom of the screen into a top-left origin. On a screen 1080
// high, corners bl (100, 200), tl (100, 800) and tr (900, 800) give x "100", y "280", width "800"
// and height "600". A missing rectangle gives four zeros.
ScreenRect RectOnScreen(const engine::Handle<engine::RectTransform>& handle) {
    engine::RectTransform* rect = handle.Get();
    if (!rect) return {"0", "0", "0", "0"};
    std::array<engine::Vector3, 4> c = rect->ScreenCorners();   // bl, tl, tr, br
    return {Decimal(c[1].x), Decimal(static_cast<float>(engine::Screen::height()) - c[1].y), Decimal(c[2].x - c[1].x),
            Decimal(c[1].y - c[0].y)};
}

// Makes a missing member and an empty one look the same, so callers just test for empty text.
std::string MemberText(const json& object, const char* key) {
    return SignalText(object, key).value_or("");
}

}  // namespace

void UpdateInfomation::SetScreenPixels(SetAndroidData& data) {
    ScreenRect r = RectOnScreen(_video);
    data.x = r.x;
    data.y = r.y;
    data.width = r.width;
    data.height = r.height;
}

void UpdateInfomation::SetScreenTips(SetAndroidData& data) {
    ScreenRect r = RectOnScreen(_noRoom);
    data.room_tips_x = r.x;
    data.room_tips_y = r.y;
    data.room_tips_width = r.width;
    data.room_tips_height = r.height;
}

// Asks for the camera of the selected car, using the Deviceid held in its roster record. The
// callback holds the panel weakly, so a reply that comes after the panel is gone is dropped.
void UpdateInfomation::GetVideoDate() {
    const std::string& device = AllState::_currentStudentDeviceID;
    Log::Error(std::to_string(AllState::StudentPage.Count()) + "!!!" + device);
    StudentPageInfo* record = AllState::StudentPage.Find(device);
    if (!record) {
        Log::Error("花名册里没有该设备，不请求摄像头 deviceId=" + device);
        return;
    }
    Log::Info("Deviceid=" + record->Deviceid);
    json body = {{"deviceId", record->Deviceid}};
    HttpRquest::Instance().HttpPost2(
        ServerAPI::BASE_HOME_TEST + "/robot/camera/getCameraIpInfoByDeviceId", body.dump(),
        [self = engine::Weak(this)](const std::string& text, const engine::HttpRequest&, const engine::HttpResult&) {
            if (UpdateInfomation* panel = self.Get()) panel->GetStudentDataIP(text);
        },
        TextTable{{"Content-Type", "application/json"}});
}

// Decides from the reply whether the car has its own camera. A malformed reply returns early, with
// IPC as it was and no call to OnCameraReply. A well-formed reply without a camera, or with a code
// other than "0", empties IPC and still reports OnCameraReply(true).
void UpdateInfomation::GetStudentDataIP(const std::string& text) {
    json reply = engine::ParseBoundedJson(text);
    if (reply.is_discarded() || !reply.is_object()) {
        Log::Error("摄像头信息不是JSON，不处理");
        return;
    }
    std::optional<std::string> code = SignalText(reply, "code");
    if (!code) {
        Log::Error("摄像头信息没有code，不处理");
        return;
    }
    const json* camera = nullptr;
    if (*code == "0") {
        auto result = reply.find("result");
        if (result == reply.end() || !result->is_object() || !result->contains("robotCameraConfigVO")) {
            Log::Error("摄像头信息没有robotCameraConfigVO，不处理");
            return;
        }
        const json& vo = (*result)["robotCameraConfigVO"];
        // Tells an empty camera entry from a real one by the length of its text: null prints as 4
        // characters and {} as 2, so both count as no camera. Anything longer must be an object
        // with an ip.
        if (vo.dump().size() >= 5) {
            if (!vo.is_object() || !vo.contains("ip")) {
                Log::Error("摄像头信息没有ip，不处理");
                return;
            }
            camera = &vo;
        }
    }
    IPC = camera ? MemberText(*camera, "ip") : std::string();
    Log::Info("IPC=" + IPC);
    IpSetData.reset();
    if (IPC.empty()) {
        Log::Info("不发送有ipc给Android");
    } else {
        Log::Info("发送有ipc给Android");
        // camera cannot be null here, because IPC is filled from it and is not empty.
        SetIPDataToAndroid(*camera);
    }
    OnCameraReply(true);
}

// Builds the play request for a car with its own camera: the screen areas for video and tips, the
// student from the roster, and the camera's connection data. Without a roster record the student
// fields keep their defaults and the request is still sent.
void UpdateInfomation::SetIPDataToAndroid(const nlohmann::json& data) {
    SetAndroidData request;
    SetScreenPixels(request);
    SetScreenTips(request);
    if (StudentPageInfo* record = AllState::StudentPage.Find(AllState::_currentStudentDeviceID)) {
        request.userId = record->UserId;
        request.studentName = record->StuName;
        request.deviceID = record->Deviceid;
    }
    request.ipAddress = MemberText(data, "ip");
    request.account = MemberText(data, "ipAccount");
    request.ipPort = MemberText(data, "ipPort");
    request.password = MemberText(data, "ipPassword");
    request.rtspAddress = MemberText(data, "ipRtsp");
    request.videoProtocols = "1";
    NativeBridgeHelper::PlayAndroidVideo(JsonHelper::ToJsonStr(request));
}

// Fetches the school's video configuration, and GetStudentData turns the reply into a play
// request.
void UpdateInfomation::GetVideoDateNoIPC() {
    Log::Error("创建房间了");
    HttpRquest::Instance().HttpGet<AndroidMesage>(
        ServerAPI::BASE_HOME_TEST + "/robot/get-video-config?schoolId=" + AllState::_schoolId, std::nullopt,
        [self = engine::Weak(this)](const AndroidMesage& reply, const engine::HttpRequest&, const engine::HttpResult&) {
            if (UpdateInfomation* panel = self.Get()) panel->GetStudentData(reply);
        },
        TextTable{{"Content-Type", "application/json"}});
}

// The IPC stored by GetStudentDataIP decides the outcome. When it is empty, the request goes to
// the host and OnCameraReply(false) follows; otherwise nothing is sent and OnCameraReply(true) is
// reported.
void UpdateInfomation::GetStudentData(const AndroidMesage& data) {
    SetAndroidData request;
    SetScreenPixels(request);
    SetScreenTips(request);
    if (StudentPageInfo* record = AllState::StudentPage.Find(AllState::_currentStudentDeviceID)) {
        request.userId = record->UserId;
        request.studentName = record->StuName;
        request.deviceID = record->Deviceid;
    }
    request.OPENVIDU_URL = data.result.config.OPENVIDU_URL;
    request.SESSIONID = data.result.config.SESSIONID;
    request.TOKEN_URL = data.result.config.TOKEN_URL;
    request.SYSTEM_PASSWORD = data.result.config.SYSTEM_PASSWORD;
    request.SetvideoProtocols(IPC);
    if (IPC.empty()) {
        NativeBridgeHelper::PlayAndroidVideo(JsonHelper::ToJsonStr(request));
        OnCameraReply(false);
        return;
    }
    OnCameraReply(true);
}

// Switches the panel to another student: clears the old values, then starts one information
// request and the repeating evaluation poll. Without a signed-in student it shows the _unSign
// notice, sends the host "-1" as start time and starts no request.
void UpdateInfomation::SetForecastPass(const std::optional<std::string>& deviceID) {
    if (!deviceID || IsNoLogin(*deviceID)) {
        if (engine::SceneObject* unsign = _unSign.Get()) unsign->SetActive(true);
        NativeBridgeHelper::OnGetStartTime("-1");
        return;
    }
    // Present for certain, since IsNoLogin has just found this record and its UserId and StuName.
    StudentPageInfo* record = AllState::StudentPage.Find(*deviceID);
    NativeBridgeHelper::OnGetStartTime(record->StartTime);
    InitCarData();
    if (engine::SceneObject* unsign = _unSign.Get()) unsign->SetActive(false);

    header = TextTable{{"Content-Type", "application/json"}};
    // Remembers whom the requests are for. The reply handlers compare it with the current
    // selection and drop replies that belong to an earlier student.
    StudentDeviec = *deviceID;
    tmepStr = TextTable{{"userId", record->UserId}, {"jxId", AllState::_schoolId}};
    Log::Info("发送获取学员信息=" + tmepStr.ToJson());

    // The worker gets its own copies: a later selection cannot change a request under way.
    std::string url = ServerAPI::BASE_HOME_TEST + ServerAPI::GET_StudentBaseInfo;
    TextTable fields = tmepStr;
    TextTable headers = header;
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // is joined first. The caller waits here until that worker's function has returned.
    if (studentWorker_.joinable()) studentWorker_.join();
    studentWorker_ = std::thread([url = std::move(url), fields = std::move(fields), headers = std::move(headers),
                                  self = engine::Weak(this)] {
        HttpRquest::Instance().NewHttpPose2(
            url, fields,
            [self](const std::optional<std::string>& text) {
                if (UpdateInfomation* panel = self.Get()) panel->GetStudentInformation(text);
            },
            headers);
    });

    tmepStr2 = TextTable{{"userId", record->UserId}, {"schoolId", AllState::_schoolId}};
    Log::Info("发送获取评价信息=" + tmepStr2.ToJson());
    // The old poll has to stop before a new one starts, or two loops would send requests side by
    // side. tmepStr2 is filled before this because the routine reads it in every round.
    StopPingJia();
    pingJia_ = StartRoutine(RunHttpPostPingJia());
}

// isLoopPJ is set by the routine itself, so this does nothing when no poll has run since the last
// stop.
void UpdateInfomation::StopPingJia() {
    if (!isLoopPJ) return;
    isLoopPJ = false;
    pingJia_.Stop();
}

// Sends an evaluation request, waits 3 seconds and starts over without waiting for the answer. The
// loop has no exit of its own; StopPingJia ends it from outside.
engine::Routine UpdateInfomation::RunHttpPostPingJia() {
    while (true) {
        isLoopPJ = true;
        // Drops a reply that Update has not applied yet, so an older answer is not shown once a
        // new round begins.
        mPingJia.reset();
        HttpRquest::Instance().NewHttpGet(
            ServerAPI::BASE_HOME_TEST + "/robot/getRobotPhoneScreenEvaluate", tmepStr2,
            [self = engine::Weak(this)](const std::string& text) {
                if (UpdateInfomation* panel = self.Get()) panel->GetStudentPingJia(text);
            },
            header);
        co_await engine::Seconds(3.0);
    }
}

// Checks the reply and stores it in mGetStudentInformation; the labels are written later, when
// Update calls DoGetStudentInformation. A reply that fails a check leaves the labels as they are.
void UpdateInfomation::GetStudentInformation(const std::optional<std::string>& forecast) {
    if (StudentDeviec != AllState::_currentStudentDeviceID) {
        Log::Info("换学员了1");
        return;
    }
    Log::Info("学员基本信息=" + forecast.value_or(""));
    if (!forecast || forecast->empty()) return;
    // This first parse checks the depth and shape of the text before it is read again into the
    // typed structure below, which may throw when a member has the wrong type.
    json reply = engine::ParseBoundedJson(*forecast);
    if (reply.is_discarded() || !reply.is_object() || !reply.contains("code")) {
        Log::Error("学员基本信息读取失败");
        return;
    }
    try {
        ::GetStudentInformation info = refl::FromJsonValue<::GetStudentInformation>(refl::Json::parse(*forecast));
        // A result object is required just for code 0. Other codes pass without one, since
        // DoGetStudentInformation then shows dashes and does not read the result.
        if (info.code == 0) {
            auto result = reply.find("result");
            if (result == reply.end() || !result->is_object()) {
                Log::Error("学员基本信息没有result");
                return;
            }
        }
        mGetStudentInformation = std::move(info);
    } catch (const std::exception&) {
        Log::Error("学员基本信息读取失败");
    }
}

void UpdateInfomation::DoGetStudentInformation() {
    if (!mGetStudentInformation) return;
    const ::GetStudentInformation& info = *mGetStudentInformation;
    auto set = [](const engine::Handle<engine::Text>& h, const std::string& v) {
        if (engine::Text* t = h.Get()) t->text = v;
    };
    if (info.code != 0) {
        Log::Info("服务异常");
        set(_cheXing, "-");
        set(_KaoShiRiQi, "-");
        set(_LeiJiXunLian, "-");
        return;
    }
    // Training time and count are joined into one label: "12" hours, "30" minutes and a count of 5
    // read "12小时30分钟/5次".
    const StudentInformation& s = info.result;
    set(_cheXing, s.carType);
    // Car type C2 hides the impoqi item and its caption, and any other type shows both again.
    // Setting them in either case matters because the same panel serves one student after another.
    bool hill = s.carType != "C2";
    if (engine::Image* image = impoqi.Get()) image->Owner()->SetActive(hill);
    if (engine::SceneObject* details = _details.Get())
        if (engine::Transform* caption = details->GetTransform()->Find("Back/Imagett/poqitext"))
            caption->Owner()->SetActive(hill);
    set(_KaoShiRiQi, s.examDate);
    set(_LeiJiXunLian,
        s.trainingHours + "小时" + s.trainingMinutes + "分钟/" + std::to_string(s.trainingCount) + "次");
}

// Stores the raw text for Update, which hands it to SetPingJia to be parsed again.
void UpdateInfomation::GetStudentPingJia(const std::string& text) {
    if (StudentDeviec != AllState::_currentStudentDeviceID) {
        Log::Info("换学员了1");
        return;
    }
    Log::Info("学员评价信息=" + text);
    if (text.empty()) return;
    json reply = engine::ParseBoundedJson(text);
    std::optional<std::string> code =
        (!reply.is_discarded() && reply.is_object()) ? SignalText(reply, "code") : std::nullopt;
    // Code "0" must come with a result array. Any other code is accepted without one, and
    // SetPingJia then puts the courses back to not started and stops there.
    if (!code || (*code == "0" && !(reply.contains("result") && reply["result"].is_array()))) {
        // Keeps the last evaluations shown.
        Log::Error("学员评价信息读取失败");
        return;
    }
    mPingJia = text;
}

void UpdateInfomation::ReflushCarNum() {
    tmepStr1 = TextTable{{"schoolId", AllState::_schoolId}};
    HttpRquest::Instance().NewHttpGet(
        ServerAPI::BASE_HOME_TEST + ServerAPI::Get_Car_Num, tmepStr1,
        [self = engine::Weak(this)](const std::string& text) {
            if (UpdateInfomation* panel = self.Get()) panel->GetSchoolCarNum(text);
        },
        header);
}

// Compares the roster with the server's counts and asks for the login data again when they differ.
void UpdateInfomation::GetSchoolCarNum(const std::string& text) {
    Log::Error("cardata=" + text);
    json reply = engine::ParseBoundedJson(text);
    if (reply.is_discarded() || !reply.is_object()) {
        Log::Error("获取车辆数量失败");
        return;
    }
    if (SignalText(reply, "msg").value_or("") != "OK") {
        Log::Error("获取车辆数量失败");
        return;
    }
    auto result = reply.find("result");
    std::optional<long long> standbyCount, trainingCount;
    if (result != reply.end() && result->is_object()) {
        standbyCount = SignalInt(*result, "standbyCount");
        trainingCount = SignalInt(*result, "trainingCount");
    }
    // Both counts have to be present; reading a missing one as 0 would look like a real
    // difference.
    if (!standbyCount || !trainingCount) {
        Log::Error("获取车辆数量失败");
        return;
    }
    long long standby = 0, training = 0;
    for (const std::string& id : AllState::StudentPage.Keys()) {
        StudentPageInfo* record = AllState::StudentPage.Find(id);
        if (!record) continue;
        // A record without a UserId counts as standby, any other as training.
        if (record->UserId.empty())
            ++standby;
        else
            ++training;
    }
    // Both numbers must match, not just their sum: 3 standby and 2 training against the server's 4
    // and 1 add up to 5 each way, yet still lead to a new request.
    if (standby == *standbyCount && training == *trainingCount) {
        Log::Error("获取车辆数量一致");
        return;
    }
    Log::Error("离线或在线车辆数量不一致， 离=" + std::to_string(standby) + ",服务离=" + std::to_string(*standbyCount) +
               ",在=" + std::to_string(training) + ",服在=" + std::to_string(*trainingCount));
    SocketHelper::AndroidLogingReq();
}

// Logs the reply if the selection has not changed since the request; no label is touched.
// GetStudentYuCe below does the same.
void UpdateInfomation::GetForecastPass(const std::string& forecast) {
    if (StudentDeviec != AllState::_currentStudentDeviceID) {
        Log::Info("换学员了2");
        return;
    }
    Log::Info("通过率=" + forecast);
}

void UpdateInfomation::GetStudentYuCe(const std::string& forecast) {
    if (StudentDeviec != AllState::_currentStudentDeviceID) {
        Log::Info("换学员了3");
        return;
    }
    Log::Info("预测数据=" + forecast);
}
