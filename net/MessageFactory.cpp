/*
 * Turns raw frames into changes of the roster, the panels and the event bus. OnMessage appends to
 * a locked list; Update runs DrainQueue, which takes the whole list and hands each frame to
 * OnMessage2. That unwraps the envelope into the shared baseMessage, looks up its kind and
 * switches on it. The lock covers the list alone, so everything OnMessage2 touches relies on
 * staying on the main thread.
 */
#include "net/MessageFactory.h"

#include <any>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/app/Log.h"
#include "foundation/EventManager.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/AudioCallConstantConfig.h"
#include "net/MotionSampleBus.h"
#include "net/MotionSamplePool.h"
#include "net/WebCarPageInfoResult.h"
#include "net/WebDeviceLogonResult.h"
#include "panels/DateProcess.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"
#include "protocol/MessageParse.h"
#include "protocol/MessageText.h"
#include "protocol/TwinkleEnvelope.h"
#include "protocol/WirePeek.h"

namespace {

// The event bus key of the call-refused application event (RobotEventType 4).
constexpr const char* kAudioCallHandleResponse = "RobotEventType_AudioCall_HandleResponse";

std::string BytesAsJsonArray(const std::string& bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ",";
        // The cast keeps bytes above 127 positive: the bytes 0x41 0xFF come out as [65,255], where
        // a signed char would give -1 for the second.
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return out + "]";
}

// Map and Panel may give null, so callers test the pointer and a message is still handled as far
// as it can be without them.
WebGlMger* Map() { return WebGlMger::Instance.Get(); }
UpdateInfomation* Panel() { return UpdateInfomation::Instance.Get(); }
bool LiveBroadcast() { return Map() && Map()->isLiveBroadcast; }
// Single-device mode and another device: drop.
bool OtherDevice(const std::string& deviceId) {
    // With no map, or an empty singleDeviceID, no device counts as another one. With "A1" set,
    // "A1" passes and "B2" is dropped.
    WebGlMger* map = Map();
    return map && !map->singleDeviceID.empty() && map->singleDeviceID != deviceId;
}
void RosterChanged() {
    // A value of 2 is left alone; any other becomes 1.
    if (WebGlMger* map = Map(); map && map->_isLoging != 2) map->_isLoging = 1;
}

template <class M>
M Parse(const std::string& payload) {
    auto parsed = protocol::ParseAs<M>(payload);
    // Throwing leaves the case before it has touched the roster or a panel; DrainQueue logs the
    // text and goes on with the next frame.
    if (!parsed) throw std::runtime_error(parsed.Error().text);
    return std::move(parsed).Value();
}

}  // namespace

std::mutex& MessageFactory::Lock() {
    // A local static is built on the first call, and the language makes that safe even if both
    // threads arrive at once.
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& MessageFactory::msgList() {
    // Touch it only while holding Lock(), as the callers here do.
    static std::vector<std::string> list;
    return list;
}

void MessageFactory::OnMessage(const std::string& frame) {
    std::lock_guard lock(Lock());
    msgList().push_back(frame);
}

std::size_t MessageFactory::Pending() {
    std::lock_guard lock(Lock());
    // Frames already taken by a running DrainQueue are not counted, even those it has yet to
    // handle.
    return msgList().size();
}

void MessageFactory::DrainQueue() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(Lock());
        // Swapping keeps the lock for a moment only, so the I/O thread does not wait while frames
        // are handled. It also lets a handler call OnMessage or Pending without deadlock; a frame
        // queued meanwhile waits for the next drain.
        batch.swap(msgList());
    }
    for (const std::string& frame : batch) {
        // The batch has already left the queue, so an exception escaping this loop would lose all
        // the frames after the failing one.
        try {
            OnMessage2(frame);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("消息处理失败:") + e.what());
        } catch (...) {
            engine::Log::Error("消息处理失败");
        }
    }
}

void MessageFactory::OnMessage2(const std::string& frame) {
    if (frame.size() < protocol::MinFrameSize) {
        engine::Log::Error("收到空消息，不处理");
        return;
    }
    // Reset first, so that a frame whose envelope fails goes to the UnkownException case instead
    // of running as the previous frame's kind.
    msgType = SmartDeviceType::UnkownException;
    if (auto error = protocol::UnwrapInto(frame, baseMessage))
        engine::Log::Error("envelope: " + error->text);
    else
        msgType = kinds_.Kind(baseMessage.msgtype());
    // Every kind decodes its payload before it calls out, so a frame handled
    // from inside a listener cannot change it under a reader.
    const std::string& payload = baseMessage.bytesdata();

    switch (msgType) {
        case SmartDeviceType::DeviceLogonResult:
            engine::Log::Info("设备登录成功");
            break;
        case SmartDeviceType::WebLogonResult:
            RosterChanged();
            engine::Log::Error("Tolva设备登录成功");
            break;
        case SmartDeviceType::WebLogoutResult:
            engine::Log::Error("Tolva设备登出成功");
            AllState::_logOutStudent.deviceId = AllState::_coachID;
            if (WebGlMger* map = Map()) map->_logOutState = 2;
            break;
        case SmartDeviceType::WebCarPageInfoResult: {
            auto message = Parse<WebCarPageInfoResultMessage>(payload);
            engine::Log::Info("收到在线学员数量消息----------------------------" + protocol::DiagnosticJson(message));
            // Handed over before RosterChanged, so a throw in here leaves the roster unflagged.
            WebCarPageInfoResult::SetServerResult(message);
            RosterChanged();
            // If the map is not done yet, this message leaves IsLoadResOver as it is.
            if (WebGlMger* map = Map(); map && map->isDone) {
                engine::Log::Info("取消加载UI");
                if (UpdateInfomation* panel = Panel(); panel && !panel->IsLoadResOver) panel->IsLoadResOver = true;
            }
            if (WebGlMger* map = Map()) map->RemoveAllPhoneState();
            break;
        }
        case SmartDeviceType::NotifyWebDeviceLogonResult: {
            auto message = Parse<NotifyWebDeviceLogonResultMessage>(payload);
            WebDeviceLogonResult::SetServerResult(message);
            RosterChanged();
            break;
        }
        case SmartDeviceType::NotifyWebDeviceLogoutResult: {
            auto message = Parse<NotifyWebDeviceLogoutResultMessage>(payload);
            StudentPageInfo* record = AllState::StudentPage.Find(message.deviceid());
            // A device that is not in the roster ends here, and no logout is recorded for it.
            if (!record) break;
            engine::Log::Info("学员 " + record->StuName + " 下线了,userId=" + message.userid());
            AllState::_logOutStudent = LogOut{message.deviceid(), message.userid()};
            // An empty user id gives 2, the same state as WebLogoutResult; with a user id such as
            // "17" it is 1.
            if (WebGlMger* map = Map()) map->_logOutState = message.userid().empty() ? 2 : 1;
            break;
        }
        case SmartDeviceType::StudentPageInfoMessage: {
            auto message = Parse<StudentPageInfoMessage>(payload);
            engine::Log::Info("学员登录回传信息" + protocol::DiagnosticJson(message));
            break;
        }
        case SmartDeviceType::RobotMotionTrailResult: {
            // The car this sample is for is met cold: fetch it while the sample decodes.
            MotionSampleBus::Expect(protocol::PeekField(payload, RobotMotionTrailResult::kDeviceIdFieldNumber));
            std::string error;
            std::shared_ptr<RobotMotionTrailResult> sample = MotionSamplePool::Decode(payload, error);
            // Decode reports failure by null and a text; throwing it sends it the same way as a
            // failure in Parse.
            if (!sample) throw std::runtime_error(error);
            // Caught here so the log line names the kind when a listener fails. Exceptions not
            // derived from std::exception still go on to DrainQueue.
            try {
                // Moved, so no reference stays behind here and the record can be reused once the
                // bus and the listeners let go.
                MotionSampleBus::Send(std::move(sample));
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("RobotMotionTrailResult: ") + e.what());
            }
            break;
        }
        case SmartDeviceType::RobotCallReqMessage: {
            // Tested before parsing, so a dropped message costs no decoding. The cases below that
            // make this test keep the same order.
            if (LiveBroadcast()) break;
            auto message = Parse<RobotCallReqMessage>(payload);
            if (OtherDevice(message.deviceid())) break;
            engine::Log::Info("我接受到学员当前训练科目信息了");
            engine::Log::Error(message.stuname() + "                              --------------------------紧急呼叫教练");
            AllState::callCoach = message.deviceid();
            if (UpdateInfomation* panel = Panel()) panel->isCallcoach = true;
            break;
        }
        case SmartDeviceType::RobotCallRefuseRespMessage: {
            engine::Log::Info("RobotCallRefuseRespMessage");
            if (LiveBroadcast()) break;
            AudioCallTagType tag = RobotSRSysInteractiveMgr::Instance()->_callTag;
            // The payload is not decoded. Listeners get the current call tag first and the action
            // second; the explicit std::string fixes the type they must name in std::any_cast.
            qorvi::Manager::EventManager::Instance().Send(
                kAudioCallHandleResponse,
                {std::any(tag), std::any(std::string(AudioCallConstantConfig::ACTION_TYPE_HANG_UP))});
            break;
        }
        case SmartDeviceType::SmartDeviceBreakResultResp: {
            if (LiveBroadcast()) break;
            auto message = Parse<SystemBreakResultResp>(payload);
            if (OtherDevice(message.deviceid())) break;
            engine::Log::Info("大屏刹车了 DeviceId= " + message.deviceid() +
                              ",InstructionCode=" + std::to_string(message.instructioncode()));
            AllState::_breakStudent = message.deviceid();
            DateProcess::SetBreakState(message.deviceid(), std::to_string(message.instructioncode()));
            break;
        }
        case SmartDeviceType::RobotTrainingCourseRespMessage: {
            if (LiveBroadcast()) break;
            auto message = Parse<RobotTrainingCourseRespMessage>(payload);
            if (OtherDevice(message.deviceid())) break;
            DateProcess::SetCoursePhase(message.deviceid(), message.coursephase());
            break;
        }
        case SmartDeviceType::PhoneErrorCourseInfoResult: {
            if (LiveBroadcast()) break;
            auto message = Parse<PhoneErrorCourseInfoResultMessage>(payload);
            // Stricter than OtherDevice: only the device equal to _currentStudentDeviceID passes,
            // even when single-device mode is off.
            if (message.deviceid() != AllState::_currentStudentDeviceID) break;
            StudentPageInfo* record = AllState::StudentPage.Find(message.deviceid());
            if (!record) break;
            engine::Log::Error(record->StuName + " 训练错误:" + protocol::DiagnosticJson(message));
            // The text is kept in the roster record even when there is no panel to flag.
            record->currentStudentWrongDate = message.errdesc();
            if (SetMessageToText* panel = SetMessageToText::_instance.Get()) panel->_isWrongDate = true;
            break;
        }
        case SmartDeviceType::ScreenAviResp: {
            if (LiveBroadcast()) break;
            auto message = Parse<ScreenAviResp>(payload);
            if (OtherDevice(message.deviceid())) break;
            if (UpdateInfomation* panel = Panel()) panel->GetServerCallData(message);
            break;
        }
        case SmartDeviceType::UnkownException:
            // Reached by a failed envelope as well as by a kind that maps to this value. The bytes
            // are written as numbers because they need not be readable text.
            engine::Log::Info("未处理的消息  baseMessage=" + BytesAsJsonArray(payload));
            break;
        default:
            // Kinds without a case of their own are dropped without a log line.
            break;
    }
}
