// The call state machine: one state applied to one device at a time, the
// call panel on the small map, the talk codes and the in-call heartbeat.
#include <cstdio>

#include "panels/PanelChildLookup.h"
#include "engine/app/Log.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/DateTime.h"
#include "foundation/PlatformUtil.h"
#include "livemap/AreaData.h"
#include "livemap/NativeBridgeHelper.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/SocketHelper.h"
#include "panels/DateProcess.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"

using engine::Log;

namespace {

// A value without a known name is logged as its number, so the log line still shows which state it
// was.
std::string NameOf(NewECallState state) {
    return std::string(refl::EnumName(state).value_or(std::to_string(static_cast<int>(state))));
}

// An empty handle is passed over, so the state machine can run its steps before FindCallFields has
// filled the fields.
void Show(const engine::Handle<engine::SceneObject>& handle, bool on) {
    if (engine::SceneObject* o = handle.Get()) o->SetActive(on);
}

void Clickable(const engine::Handle<engine::SceneObject>& handle, bool on) {
    if (engine::SceneObject* o = handle.Get())
        if (engine::Button* b = o->GetComponent<engine::Button>()) b->SetInteractable(on);
}

// Calls need Android or a map with is64 set. Off Android and without a map the answer is false.
bool CallsAllowed() {
    WebGlMger* map = WebGlMger::Instance.Get();
    return qorvi::Util::PlatformUtil::IsAndroid() || (map && map->is64);
}

void CloseHeartbeat() {
    if (AsyncWebClient* client = AsyncWebClient::Existing()) client->CloseCallHeaet();
}

// The current tick count in decimal. Two ids differ as long as the clock has moved between the
// calls.
std::string NewRoomId() { return std::to_string(DateTime::Now().Ticks()); }

using panels::ObjectAt;
auto TextAt(engine::SceneObject* root, const std::string& path) { return panels::ComponentAt<engine::Text>(root, path); }

}  // namespace

// Stores the overall state only; the state per device is written separately at the end of
// ProcessPhone.
void UpdateInfomation::SetCallStateNow(NewECallState state) {
    _callStateNew = state;
    Log::Info("ProcessPhone 最新值=" + NameOf(state));
}

// _minMapCallIn, _maxMapCallIn and _details must be set before this runs, because every lookup
// starts from one of them.
void UpdateInfomation::FindCallFields() {
    engine::SceneObject* small = _minMapCallIn.Get();
    _mark = TextAt(small, "back/mark");
    _studentName = TextAt(small, "back/name");
    _minBtnHangUp = ObjectAt(small, "back/hangup");
    _minBtnCallIn = ObjectAt(small, "back/callIn");
    _minMapConnecting = ObjectAt(small, "back/connecting");
    _minMapTalkTime = ObjectAt(small, "back/TalkTime");
    _minMapTalkTimeText = TextAt(small, "back/TalkTime/Text");
    _weiJieTong = ObjectAt(small, "back/weijietong");
    _mangXian = ObjectAt(small, "back/mangxianzhong");
    engine::SceneObject* big = _maxMapCallIn.Get();
    _callInCarNum = TextAt(big, "back/mark");
    _callInStudentNanme = TextAt(big, "back/name");
    _answer = ObjectAt(big, "back/callIn");
    _hangUp = ObjectAt(big, "back/hangup");
    _call = ObjectAt(_details.Get(), "Back/callPhone");
}

// RoomID must already hold the new room, since it is copied into the message here. A device
// without a roster record gets a heartbeat without a user id.
void UpdateInfomation::StartCallHeartbeat(const std::string& deviceID) {
    ScreenCallingHeartbeatReqMessage message;
    message.set_roomid(RoomID);
    message.set_callingname(AllState::_coachName);
    message.set_clientid(AllState::clientId);
    if (StudentPageInfo* record = AllState::StudentPage.Find(deviceID)) message.set_userid(record->UserId);
    message.set_deviceid(deviceID);
    if (AsyncWebClient* client = AsyncWebClient::Existing()) client->OpenCallHeaet(message);
}

// Applies one state in three steps: reset the small panel to a bare look, run the state's own
// case, then record the state. Ending states call this method again with none to clear the call's
// data. deviceID must not refer to the string inside CallDevice for those states, because the none
// case destroys that string while the outer call still uses the reference.
void UpdateInfomation::ProcessPhone(NewECallState callState, const std::string& deviceID) {
    Log::Info("ProcessPhone callState start==>" + NameOf(callState) + ",deviceID=" + deviceID);
    // Outside the small map nothing is changed or recorded, so an offer on the big map has to wait
    // for OnCameraReply.
    if (AllState::_currentMap != ESenceInfo::smallMap) {
        Log::Error("ProcessPhone 不在小地图 不处理通讯");
        return;
    }
    StudentPageInfo* record = AllState::StudentPage.Find(deviceID);
    if (!record) {
        Log::Error("ProcessPhone 花名册里没有该设备 deviceID=" + deviceID);
        return;
    }
    // Common starting look: the panel is up, hang-up is clickable and the optional parts are
    // hidden. Each case below switches on only what it needs, so parts of the previous state can't
    // linger.
    Clickable(_minBtnHangUp, true);
    Show(_minMapCallIn, true);
    Show(_minBtnCallIn, false);
    Show(_minMapConnecting, false);
    Show(_minMapTalkTime, false);
    Show(_weiJieTong, false);
    Show(_mangXian, false);
    if (engine::Text* t = _mark.Get()) t->text = record->CarNumber;
    if (engine::Text* t = _studentName.Get()) t->text = record->StuName;

    // Shared ending for both sides' hang-up and for a refusal by the device. The talk time is
    // reported before the nested none step, while the call's data is still in place.
    auto hangUpBlock = [&] {
        Log::Error("大屏挂电话");
        fwaitOutTime = 0;
        isCallTime = false;
        Show(_minMapCallIn, false);
        AllState::_coachUse.endCallPhone = DateTime::UtcNow();
        SetCallButtonState(1);
        // A call that never connected talked for no time.
        if (answeredSinceHangup_)
            DateProcess::SetBuriedPoint(EBuriedPoint::Robot_TalkTime, "2", record->UserId, deviceID,
                                        AllState::_coachUse.startCallPhone, "1");
        else
            DateProcess::SendBuriedPoint(EBuriedPoint::Robot_TalkTime, "2", record->UserId, deviceID, 0, "1");
        // Cleared so that a later unanswered call reports 0 instead of counting from this call's
        // startCallPhone.
        answeredSinceHangup_ = false;
        ProcessPhone(NewECallState::none, deviceID);
        CloseHeartbeat();
    };

    switch (callState) {
        // Forgets the call. Clearing ServerCallStr also lets GetServerCallData accept the same
        // code again for the next call. The call button is left alone, so callers that end a call
        // enable it themselves.
        case NewECallState::none:
            CallDevice.reset();
            ServerCallStr.reset();
            Show(_minMapCallIn, false);
            NativeBridgeHelper::screenHangUpAndDisconnect();
            RoomID.clear();
            CloseHeartbeat();
            break;
        case NewECallState::call:
            // Hang-up stays blocked until the next state is applied, because every pass through
            // ProcessPhone makes it clickable again first.
            Clickable(_minBtnHangUp, false);
            Log::Error("拨电话，开始超时计时!!!!");
            fwaitOutTime = 1;
            CallDevice = AllState::_currentStudentDeviceID;
            Show(_minMapConnecting, true);
            SetCallButtonState(0);
            // The room id comes first: the room set-up, the talk code and the heartbeat that
            // follow all need the new id.
            RoomID = NewRoomId();
            NativeBridgeHelper::createRoomConfigInfo(RoomID);
            SocketHelper::AndroidTalk("s0", "大屏拨打电话了");
            StartCallHeartbeat(deviceID);
            break;
        case NewECallState::JQRReject:
        case NewECallState::JQRHangup:
            hangUpBlock();
            break;
        // The notice stays up for 2 seconds with the call button disabled; WaitBusyTime then hides
        // the panel and applies none.
        case NewECallState::NotConnected:
            Log::Error("超时未接通");
            fwaitOutTime = 0;
            Show(_weiJieTong, true);
            SetCallButtonState(0);
            NewWaitBusyTime(deviceID);
            SocketHelper::AndroidTalk("s4", "未接通");
            break;
        case NewECallState::JQRBusy:
            Log::Error("繁忙");
            fwaitOutTime = 0;
            Show(_mangXian, true);
            SetCallButtonState(0);
            NewWaitBusyTime(deviceID);
            break;
        // Only the recorded state changes. The wait clock is not reset, so it still covers the
        // time until the room connects.
        case NewECallState::JQRAnser:
            Log::Error("机器人接听了，等待接通");
            break;
        case NewECallState::AlreadyAnswer:
            Log::Error("已接通，开始通话计时");
            fwaitOutTime = 0;
            // Start stamp and flag belong together: hangUpBlock measures from startCallPhone only
            // when the flag is set. _talkTime is the separate counter behind the panel's clock.
            AllState::_coachUse.startCallPhone = DateTime::UtcNow();
            answeredSinceHangup_ = true;
            _talkTime = 0;
            isCallTime = true;
            Show(_minMapTalkTime, true);
            SetCallButtonState(0);
            break;
        case NewECallState::Hangup:
            // The code is sent before hangUpBlock because the none step inside it empties RoomID,
            // which goes out with talk codes.
            SocketHelper::AndroidTalk("s1", "大屏挂电话了");
            hangUpBlock();
            break;
        // Shows the answer button and starts the wait clock. CallDevice is not set here;
        // GetServerCallData does that before it applies or postpones the offer.
        case NewECallState::JQRComing:
            fwaitOutTime = 1;
            Show(_minMapCallIn, true);
            Show(_minBtnCallIn, true);
            SetCallButtonState(0);
            break;
        // Ends an offer that was never answered, so no talk time is reported. As with Hangup, the
        // code goes out before none clears the room.
        case NewECallState::Reject:
            Log::Error("拒接了");
            fwaitOutTime = 0;
            SetCallButtonState(1);
            Show(_minMapCallIn, false);
            SocketHelper::AndroidTalk("s7", "大屏拒接");
            ProcessPhone(NewECallState::none, deviceID);
            break;
        case NewECallState::Answer:
            fwaitOutTime = 1;
            Show(_minMapConnecting, true);
            SetCallButtonState(0);
            // Answering opens a room of its own, so the id must be renewed before the device is
            // told to join.
            RoomID = NewRoomId();
            NativeBridgeHelper::createRoomConfigInfo(RoomID);
            SocketHelper::AndroidTalk("s2", "大屏接电话了");
            break;
    }

    // A nested none has already finished by now, so the outer state is the one that remains: after
    // Hangup the device is recorded as Hangup, with CallDevice and RoomID already cleared.
    SetCallStateNow(callState);
    // Looked up again, so this write does not depend on the earlier pointer surviving the work
    // done in the switch.
    if (StudentPageInfo* now = AllState::StudentPage.Find(deviceID)) now->callState = callState;
    _deviceCallStateDict[deviceID] = callState;
    Log::Info("ProcessPhone callState end==>" + NameOf(callState) + ",CallStateNow=" + NameOf(CallStateNow()));
}

void UpdateInfomation::NewWaitBusyTime(const std::string& deviec) { StartRoutine(WaitBusyTime(deviec)); }

// The id is taken by value because the routine outlives its caller; a reference could be dead
// after the 2 second pause.
engine::Routine UpdateInfomation::WaitBusyTime(std::string deviec) {
    isWaitEnd = true;
    co_await engine::Seconds(2.0);
    // With two overlapping waits, the first to finish clears the flag and the later one leaves
    // without ending the call a second time.
    if (!isWaitEnd) co_return;
    // Panel and button are restored before ProcessPhone, which returns early when the view has
    // left the small map during the wait.
    Show(_minMapCallIn, false);
    SetCallButtonState(1);
    isWaitEnd = false;
    ProcessPhone(NewECallState::none, deviec);
}

void UpdateInfomation::ClickCallPhone() {
    // mCallPhoneState is the real guard: SetCallButtonState keeps it at 0 during a call and where
    // calls are not allowed.
    if (mCallPhoneState == 1) ProcessPhone(NewECallState::call, AllState::_currentStudentDeviceID);
}

namespace {
// No id and an unknown device both count as none, so callers can compare against one value.
NewECallState Recorded(const std::map<std::string, NewECallState>& states, const std::optional<std::string>& id) {
    if (!id) return NewECallState::none;
    auto it = states.find(*id);
    return it == states.end() ? NewECallState::none : it->second;
}
}  // namespace

void UpdateInfomation::ClickHangup() {
    Log::Error("点击挂断按钮1 CallStateNow=" + NameOf(CallStateNow()));
    // An offer that came as a call request names no call device: it ends by its time-out.
    if (!CallDevice) return;
    // An offer still waiting for an answer is rejected, which sends "s7" and reports no talk time.
    // Any other state, such as call or AlreadyAnswer, is hung up with "s1" and a talk-time report.
    if (Recorded(_deviceCallStateDict, CallDevice) == NewECallState::JQRComing)
        ProcessPhone(NewECallState::Reject, AllState::_currentStudentDeviceID);
    else
        ProcessPhone(NewECallState::Hangup, AllState::_currentStudentDeviceID);
}

// Answers at once when the calling car is the one on view. For another car the view moves there
// first, and OnCameraReply gives the answer once the camera data has arrived.
void UpdateInfomation::ClickCalling() {
    Log::Error("点击接听按钮 ClickCalling");
    if (!CallDevice) return;
    const std::string device = *CallDevice;
    if (device == AllState::_currentStudentDeviceID) {
        Log::Info("点击接听按钮 设备id相同 CallDevice=" + device);
        ProcessPhone(NewECallState::Answer, device);
        return;
    }
    Log::Info("点击接听按钮 设备id不同 CallDevice=" + device);
    WebGlMger* map = WebGlMger::Instance.Get();
    if (!map || !map->SetFirst(device)) return;
    if (!engine::SceneObject::Find(device)) {
        Log::Info("来电车辆没有找到");
        return;
    }
    // Set only after both lookups succeeded, so a failed switch leaves no answer pending for some
    // later camera reply.
    isCallChangeDevice = true;
    map->SetCarmeraTarget(engine::SceneObject::Find(device)->GetTransform());
    Log::Info("切房间CallDevice=" + device);
    map->SetCarState(device);
}

void UpdateInfomation::GetServerCallData(const ScreenAviResp& message) {
    if (!CallsAllowed()) return;
    const std::string& code = message.msgcode();
    // A repeat of the last code is dropped until the none state clears ServerCallStr.
    if (ServerCallStr && *ServerCallStr == code) {
        Log::Error("服务器发送相同信息 不做处理 MsgCode=" + *ServerCallStr);
        return;
    }
    ServerCallStr = code;
    Log::Info("收到服务器通话消息:" + code + ",CallStateNow=" + NameOf(CallStateNow()));
    const std::string& device = message.deviceid();
    // One call at a time: with CallDevice "A" recorded as AlreadyAnswer, a message from "B" is
    // dropped. If A is recorded as none, B gets through.
    if (CallDevice && *CallDevice != device && Recorded(_deviceCallStateDict, CallDevice) != NewECallState::none) {
        Log::Error("A通话连接中，B电话消息不处理");
        return;
    }
    WebGlMger* map = WebGlMger::Instance.Get();
    if (code == "r0") {
        StudentPageInfo* record = AllState::StudentPage.Find(device);
        std::string areaId = record ? record->areaId : std::string();
        std::string currentAreaId = map && map->currentArea ? map->currentArea->areaID : std::string();
        Log::Error("来电状态:  deviceID:" + device + "  areaId:" + areaId + "   currentAreaId:" + currentAreaId + " ");
        // Matters only with several areas. A device without a roster record has an empty area id,
        // so its offer is dropped while an area with an id is shown.
        if (map && map->isMuchScene() && areaId != currentAreaId) {
            Log::Info("不在同一个 区域 直接 返回");
            return;
        }
        fwaitOutTime = 1;
        // ClickHangup and ClickCalling do nothing without CallDevice, so it must be set before the
        // offer is shown.
        CallDevice = device;
        if (AllState::_currentMap != ESenceInfo::bigMap) {
            Log::Info("当前在小房间");
            ProcessPhone(NewECallState::JQRComing, device);
        } else {
            // ProcessPhone would refuse the offer on the big map. The device is kept in callCoach
            // and the car's view is opened; OnCameraReply then applies JQRComing.
            AllState::callCoach = device;
            if (map && map->SetFirst(device)) {
                isBigMapIPCCall = true;
                map->SetCarState(device);
            }
        }
    } else if (code == "r1") {
        // Both outcomes run the same hang-up steps; the test decides only whether the device is
        // recorded as having hung up or refused.
        bool talking = CallDevice && Recorded(_deviceCallStateDict, CallDevice) == NewECallState::AlreadyAnswer;
        ProcessPhone(talking ? NewECallState::JQRHangup : NewECallState::JQRReject, device);
    } else if (code == "r5" || code == "r6") {
        ProcessPhone(NewECallState::JQRBusy, device);
    } else if (code == "f0") {
        // The room must match as well, so a late close message for an earlier room can't end the
        // present talk.
        if (message.openvideoid() == RoomID && CallDevice &&
            Recorded(_deviceCallStateDict, CallDevice) == NewECallState::AlreadyAnswer)
            ProcessPhone(NewECallState::JQRHangup, device);
    }
}

// Turns a connected stream into a running talk, for the car on view and only if a state was
// recorded for it.
void UpdateInfomation::ConnectRoomSuccess() {
    Log::Info("ConnectRoomSuccess CallStateNow=" + NameOf(CallStateNow()));
    auto it = _deviceCallStateDict.find(AllState::_currentStudentDeviceID);
    if (it == _deviceCallStateDict.end()) {
        Log::Error("ProcessPhone 异常，没有找到设备通话信息");
        return;
    }
    // A second success must not pass: applying AlreadyAnswer again would set the talk clock back
    // to 0 and restamp startCallPhone.
    if (it->second == NewECallState::AlreadyAnswer) return;
    if (it->second == NewECallState::none) {
        Log::Error("ProcessPhone 已挂断 但又拉流成功 不处理");
        return;
    }
    ProcessPhone(NewECallState::AlreadyAnswer, AllState::_currentStudentDeviceID);
}

void UpdateInfomation::SetCallButtonState(int callstate) {
    // Where calls are not allowed, every request to enable the button becomes 0, so callers need
    // no check of their own.
    if (!CallsAllowed()) callstate = 0;
    Log::Info("设置拨打按钮状态 state =" + std::to_string(callstate));
    // Stored even when the button object is absent, because ClickCallPhone reads this value and
    // not the button.
    mCallPhoneState = callstate;
    if (engine::SceneObject* button = _call.Get()) {
        if (engine::Transform* open = button->GetTransform()->Find("open")) open->Owner()->SetActive(callstate != 0);
        if (engine::Transform* close = button->GetTransform()->Find("close")) close->Owner()->SetActive(callstate == 0);
        if (engine::Button* b = button->GetComponent<engine::Button>()) b->SetInteractable(callstate != 0);
    }
}

// Asks for the same room again instead of making a new id, since the other side was told this one.
// Once the talk runs there is nothing to repeat.
void UpdateInfomation::ReplayCall() {
    if (isCallTime) return;
    Log::Info("超时 5秒 重新通知安卓加入房间 RoomID：" + RoomID);
    NativeBridgeHelper::createRoomConfigInfo(RoomID);
}

// Each flag is cleared before its state is applied, so one pending offer or answer is handled
// once. When offerBigMapCall is false, a waiting offer stays pending for a later reply.
void UpdateInfomation::OnCameraReply(bool offerBigMapCall) {
    if (offerBigMapCall && isBigMapIPCCall) {
        isBigMapIPCCall = false;
        ProcessPhone(NewECallState::JQRComing, AllState::callCoach);
    }
    if (isCallChangeDevice) {
        Log::Info("isCallChangeDevice=true 切换房间接电话 CallDevice=" + CallDevice.value_or(""));
        isCallChangeDevice = false;
        if (CallDevice) ProcessPhone(NewECallState::Answer, *CallDevice);
    }
}

void UpdateInfomation::UpdateCallTimers(float deltaTime) {
    // AlreadyAnswer starts this clock at 0 and hangUpBlock stops it. Part seconds are cut off:
    // 75.9 shows as "01:15". There is no hour field, so 3725 seconds show as "62:05".
    if (isCallTime) {
        _talkTime += deltaTime;
        long long s = static_cast<long long>(_talkTime);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
        if (engine::Text* t = _minMapTalkTimeText.Get()) t->text = buf;
    }
}
