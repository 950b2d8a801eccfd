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
#include "net/WebCarPageInfoResult.h"
#include "net/WebDeviceLogonResult.h"
#include "panels/DateProcess.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"
#include "protocol/MessageParse.h"
#include "protocol/MessageText.h"
#include "protocol/TwinkleEnvelope.h"

namespace {

// The event bus key of the call-refused application event (RobotEventType 4).
constexpr const char* kAudioCallHandleResponse = "RobotEventType_AudioCall_HandleResponse";

std::string BytesAsJsonArray(const std::string& bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ",";
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return out + "]";
}

WebGlMger* Map() { return WebGlMger::Instance.Get(); }
UpdateInfomation* Panel() { return UpdateInfomation::Instance.Get(); }
bool LiveBroadcast() { return Map() && Map()->isLiveBroadcast; }
// Single-device mode and another device: drop.
bool OtherDevice(const std::string& deviceId) {
    WebGlMger* map = Map();
    return map && !map->singleDeviceID.empty() && map->singleDeviceID != deviceId;
}
void RosterChanged() {
    if (WebGlMger* map = Map(); map && map->_isLoging != 2) map->_isLoging = 1;
}

template <class M>
M Parse(const std::string& payload) {
    auto parsed = protocol::ParseAs<M>(payload);
    if (!parsed) throw std::runtime_error(parsed.Error().text);
    return std::move(parsed).Value();
}

// Motion samples are nearly all of the traffic (every car, ten a second).
// Their records are reused once the last holder lets go, together with the
// shared pointer's block, so a sample costs no allocation: decoding into a
// used record keeps its texts' storage. Per thread; a record let go after
// its thread's pool is gone is simply deleted.
class SamplePool {
public:
    static constexpr std::size_t kMaxKept = 2048;
    // A record that once held an unusually long text is not kept.
    static constexpr std::size_t kMaxKeptBytes = 4096;

    static std::shared_ptr<RobotMotionTrailResult> Take() {
        RobotMotionTrailResult* record = nullptr;
        if (SamplePool* pool = Get(); pool && !pool->records_.empty()) {
            record = pool->records_.back();
            pool->records_.pop_back();
        } else {
            record = new RobotMotionTrailResult;
        }
        return std::shared_ptr<RobotMotionTrailResult>(record, Recycle{}, BlockAlloc<char>{});
    }

private:
    struct Recycle {
        void operator()(RobotMotionTrailResult* record) const {
            SamplePool* pool = state_ == kAlive ? &Instance() : nullptr;
            if (pool && pool->records_.size() < kMaxKept && Held(*record) <= kMaxKeptBytes)
                pool->records_.push_back(record);
            else
                delete record;
        }
    };

    template <class T>
    struct BlockAlloc {
        using value_type = T;
        BlockAlloc() = default;
        template <class U>
        BlockAlloc(const BlockAlloc<U>&) {}
        T* allocate(std::size_t n) {
            const std::size_t bytes = n * sizeof(T);
            if (SamplePool* pool = state_ == kAlive ? &Instance() : nullptr;
                pool && bytes == pool->blockSize_ && !pool->blocks_.empty()) {
                void* block = pool->blocks_.back();
                pool->blocks_.pop_back();
                return static_cast<T*>(block);
            }
            return static_cast<T*>(::operator new(bytes));
        }
        void deallocate(T* p, std::size_t n) {
            const std::size_t bytes = n * sizeof(T);
            SamplePool* pool = state_ == kAlive ? &Instance() : nullptr;
            if (pool && pool->blockSize_ == 0) pool->blockSize_ = bytes;
            if (pool && bytes == pool->blockSize_ && pool->blocks_.size() < kMaxKept) {
                pool->blocks_.push_back(p);
                return;
            }
            ::operator delete(p);
        }
        template <class U>
        bool operator==(const BlockAlloc<U>&) const { return true; }
    };

    enum State : unsigned char { kUnmade = 0, kAlive, kGone };

    static std::size_t Held(const RobotMotionTrailResult& r) {
        return r.deviceid().capacity() + r.jxid().capacity() + r.coursekey().capacity() + r.pos().capacity() +
               r.rot().capacity() + r.info().capacity() + r.clienttype().capacity() + r.signal().capacity();
    }

    SamplePool() { state_ = kAlive; }
    ~SamplePool() {
        state_ = kGone;
        for (RobotMotionTrailResult* r : records_) delete r;
        for (void* b : blocks_) ::operator delete(b);
    }
    static SamplePool& Instance() {
        thread_local SamplePool pool;
        return pool;
    }
    // The pool, made on first use; null once this thread's pool is gone.
    static SamplePool* Get() { return state_ == kGone ? nullptr : &Instance(); }

    static inline thread_local State state_ = kUnmade;
    std::vector<RobotMotionTrailResult*> records_;
    std::vector<void*> blocks_;
    std::size_t blockSize_ = 0;
};

// The kind of the last envelope type text, so the usual run of one kind
// does not search the kind names for every frame.
SmartDeviceType KindOf(const std::string& msgType) {
    static std::string lastText;
    static SmartDeviceType lastKind = SmartDeviceType::UnkownException;
    static bool known = false;
    if (!known || msgType != lastText) {
        const SmartDeviceType kind = protocol::KindFromMsgType(msgType);
        lastKind = protocol::IsMember(kind) ? kind : SmartDeviceType::UnkownException;
        lastText = msgType;
        known = true;
    }
    return lastKind;
}

// Sends a motion sample under its device id. The parameter array is reused
// (a send from inside a listener gets its own).
void SendSample(std::shared_ptr<RobotMotionTrailResult> sample) {
    using qorvi::Manager::EventManager;
    static EventManager::Param reused{std::any(MessageFactory::MotionSample())};
    static bool inUse = false;
    const std::string_view key = sample->deviceid();   // the record lives while the parameter holds it
    if (inUse) {
        EventManager::Instance().Send(key, {std::any(MessageFactory::MotionSample(std::move(sample)))});
        return;
    }
    MessageFactory::MotionSample& held = *std::any_cast<MessageFactory::MotionSample>(&reused[0]);
    held = std::move(sample);
    inUse = true;
    struct Release {
        MessageFactory::MotionSample& held;
        ~Release() {
            held.reset();
            inUse = false;
        }
    } release{held};
    EventManager::Instance().Send(key, reused);
}

}  // namespace

std::mutex& MessageFactory::Lock() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& MessageFactory::msgList() {
    static std::vector<std::string> list;
    return list;
}

void MessageFactory::OnMessage(const std::string& frame) {
    std::lock_guard lock(Lock());
    msgList().push_back(frame);
}

std::size_t MessageFactory::Pending() {
    std::lock_guard lock(Lock());
    return msgList().size();
}

void MessageFactory::DrainQueue() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(Lock());
        batch.swap(msgList());
    }
    for (const std::string& frame : batch) {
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
    msgType = SmartDeviceType::UnkownException;
    if (!baseMessage.ParseFromString(frame)) {
        engine::Log::Error("envelope: malformed frame of " + std::to_string(frame.size()) + " bytes");
        baseMessage.Clear();
    } else {
        msgType = KindOf(baseMessage.msgtype());
    }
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
            WebCarPageInfoResult::SetServerResult(message);
            RosterChanged();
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
            if (!record) break;
            engine::Log::Info("学员 " + record->StuName + " 下线了,userId=" + message.userid());
            AllState::_logOutStudent = LogOut{message.deviceid(), message.userid()};
            if (WebGlMger* map = Map()) map->_logOutState = message.userid().empty() ? 2 : 1;
            break;
        }
        case SmartDeviceType::StudentPageInfoMessage: {
            auto message = Parse<StudentPageInfoMessage>(payload);
            engine::Log::Info("学员登录回传信息" + protocol::DiagnosticJson(message));
            break;
        }
        case SmartDeviceType::RobotMotionTrailResult: {
            std::shared_ptr<RobotMotionTrailResult> sample = SamplePool::Take();
            if (auto error = protocol::ParseInto(*sample, payload)) throw std::runtime_error(error->text);
            try {
                SendSample(std::move(sample));
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("RobotMotionTrailResult: ") + e.what());
            }
            break;
        }
        case SmartDeviceType::RobotCallReqMessage: {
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
            if (message.deviceid() != AllState::_currentStudentDeviceID) break;
            StudentPageInfo* record = AllState::StudentPage.Find(message.deviceid());
            if (!record) break;
            engine::Log::Error(record->StuName + " 训练错误:" + protocol::DiagnosticJson(message));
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
            engine::Log::Info("未处理的消息  baseMessage=" + BytesAsJsonArray(payload));
            break;
        default:
            break;
    }
}
