/*
 * Turns session state into protobuf messages and sends them to the device service. Builders either
 * take a ready message or fill one from AllState, the map and the information panel, and all of
 * them end in SendAsync, which wraps the serialized message and its kind text in a pooled envelope
 * and passes the bytes to the web client. When the map, panel or roster record is absent, its
 * fields stay unset or empty and the message still goes out.
 */
#include "net/SocketHelper.h"

#include <chrono>
#include <ctime>

#include "engine/app/Log.h"
#include "foundation/RobotCommonHelper.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/RobotMotionTrailData.h"
#include "net/SendData.h"
#include "panels/UpdateInfomation.h"
#include "protocol/MessageText.h"
#include "protocol/Smartdevice.pb.h"

namespace {

std::int64_t PlatformLocalNowMs() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The epoch count is in UTC, so the zone offset is added to get local calendar time. At UTC+8
    // tm_gmtoff is 28800 s, which adds 28,800,000 ms; DateConvert() subtracts the same amount and
    // arrives back at the plain epoch value.
    return duration_cast<milliseconds>(now.time_since_epoch()).count() + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

// May be null, so both users test the pointer before calling through it.
AsyncWebClient* Client() { return AsyncWebClient::Existing(); }

}  // namespace

bool SocketHelper::IsConnected() {
    AsyncWebClient* c = Client();
    return c && c->IsConnected();
}

// For a null message, or when there is no client, completed is not called, so a caller must not
// depend on it to continue.
void SocketHelper::SendAsync(SmartDeviceType kind, const google::protobuf::Message* message,
                             std::function<void(bool)> completed) {
    if (!message) return;
    SendData* data = SendData::Allcoat();
    data->message.set_msgtype(protocol::KindText(kind));
    data->message.set_token("");
    data->message.set_bytesdata(message->SerializeAsString());
    engine::Log::Error("发送消息【类型】:" + std::string(protocol::KindName(kind)) +
                       "，【内容】：" + protocol::DiagnosticJson(*message));
    std::string bytes = data->message.SerializeAsString();
    if (AsyncWebClient* c = Client()) c->SendAsync(bytes, std::move(completed));
    // The bytes were serialized into their own string, so the envelope can return to the pool
    // without changing what is being sent.
    data->Recycle2Cache();
}

// The callback is ignored; a caller gets no completion signal from this route.
void SocketHelper::WSDeviceLogin(std::function<void(bool)> /*unused*/) { AndroidLogingReq(); }

void SocketHelper::AndroidLogingReq() {
    WebLoginReqMessage login;
    login.set_clientid(AllState::clientId);
    login.set_jxid(AllState::_schoolId);
    if (WebGlMger* map = WebGlMger::Instance.Get()) {
        login.set_timestamp(map->loginTime);
        login.set_nonce(map->phoneID);
    }
    // Sends 1 for the first request of the process and 0 for later ones. The flag is cleared
    // before sending, whether or not the bytes get out.
    login.set_loginflag(isFirstLogin ? 1 : 0);
    isFirstLogin = false;
    engine::Log::Info("发送登录");
    SendAsync(SmartDeviceType::WebQorviAppLoginReq, &login);
}

void SocketHelper::AndroidDeviceLogout() {
    engine::Log::Error("调用退出方法了");
    WebLogoutReqMessage logout;
    logout.set_clientid(AllState::clientId);
    logout.set_jxid(AllState::_schoolId);
    SendAsync(SmartDeviceType::WebQorviAppLogoutReq, &logout);
}

void SocketHelper::AndroidBrake(int index, const std::string& /*devideid*/, std::function<void(bool)> sucess) {
    SystemInstruction instruction;
    // The target is the student device currently selected in AllState; the id passed by the caller
    // is not used.
    const std::string& device = AllState::_currentStudentDeviceID;
    instruction.set_deviceid(device);
    if (StudentPageInfo* record = AllState::StudentPage.Find(device)) instruction.set_userid(record->UserId);
    instruction.set_coachname(AllState::_coachName);
    if (WebGlMger* map = WebGlMger::Instance.Get()) instruction.set_coachid(map->coachId);
    // Any other index leaves instructioncode unset, and the message is still sent.
    if (index >= 1 && index <= 3) instruction.set_instructioncode(index);
    engine::Log::Info("发送刹车信息 InstructionCode=" + protocol::DiagnosticJson(instruction));
    SendAsync(SmartDeviceType::SystemInstruction, &instruction, std::move(sucess));
}

void SocketHelper::AndroidTalk(const std::string& talkId, const std::string& talkMessage) {
    ScreenAviReq req;
    const std::string& device = AllState::_currentStudentDeviceID;
    std::string userId;
    if (StudentPageInfo* record = AllState::StudentPage.Find(device)) userId = record->UserId;
    std::string room;
    // Without the panel the room stays empty. SendIPCCall differs here: it takes the room id from
    // its argument.
    if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) room = panel->RoomID;
    req.set_schoolid(AllState::_schoolId);
    req.set_deviceid(device);
    req.set_userid(userId);
    req.set_msgcode(talkId);
    req.set_msg(talkMessage);
    req.set_roomid(room);
    req.set_coachname(AllState::_coachName);
    engine::Log::Info("向服务器发送消息talkId=+" + talkId + ",SchoolId=" + AllState::_schoolId + ",DeviceId=" + device +
                      ",OpenVideoId=" + room + ",CoachName=" + AllState::_coachName + ",userid=" + userId);
    SendAsync(SmartDeviceType::ScreenAviReq, &req);
}

void SocketHelper::SendIPCCall(const std::string& par) {
    ScreenAviReq req;
    const std::string& device = AllState::_currentStudentDeviceID;
    req.set_msgcode("s0");
    req.set_msg("大屏向学员拨打电话");
    req.set_schoolid(AllState::_schoolId);
    req.set_deviceid(device);
    if (StudentPageInfo* record = AllState::StudentPage.Find(device)) req.set_userid(record->UserId);
    req.set_roomid(par);
    SendAsync(SmartDeviceType::ScreenAviReq, &req);
}

void SocketHelper::AudioCallReqConnect(const RobotCallReqMessage& message) {
    SendAsync(SmartDeviceType::RobotCallReqMessage, &message);
}

void SocketHelper::RobotRoomCheckIn(const RobotRoomCheckInReqMessage& message) {
    SendAsync(SmartDeviceType::RobotRoomCheckInReqMessage, &message);
}

void SocketHelper::RobotRoomCheckOut(const RobotRoomCheckOutReqMessage& message) {
    engine::Log::Error("通知音视频房间销毁成功消息");
    SendAsync(SmartDeviceType::RobotRoomCheckOutReqMessage, &message);
}

void SocketHelper::UploadRobotMotionTrailResult(const std::string& pos, const std::string& rot, const std::string& info,
                                                const std::string& uploadType) {
    RobotMotionTrailData* data = RobotMotionTrailData::Allocate();
    data->reslut.set_deviceid(RobotCommonHelper::GetDeviceID());
    data->reslut.set_timestamp(DateConvert());
    data->reslut.set_pos(pos);
    data->reslut.set_rot(rot);
    data->reslut.set_info(info);
    data->reslut.set_clienttype(uploadType);
    // SendAsync serializes before it returns, so the pooled record can be recycled right after
    // this call.
    SendAsync(SmartDeviceType::RobotMotionTrailResult, &data->reslut);
    data->Recycle2Cache();
}

std::int64_t SocketHelper::DateConvert() {
    // A set localNowMs replaces the platform clock, and must likewise return local calendar time,
    // because 8 hours come off below.
    std::int64_t local = localNowMs ? localNowMs() : PlatformLocalNowMs();
    return local - 8LL * 3600 * 1000;
}

DateTime SocketHelper::DateConvert(std::int64_t java_ticks) {
    // The result reads as UTC+8 wall-clock time: 0 gives 1970-01-01 08:00, and 57,600,000 (16 h)
    // gives 1970-01-02 00:00.
    return DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).AddMilliseconds(static_cast<double>(java_ticks) + 8.0 * 3600 * 1000);
}
