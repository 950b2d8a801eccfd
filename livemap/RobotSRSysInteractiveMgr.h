#pragma once
// The receiver of the host's messages, on the scene object
// "RobotSRSysInteractive": start of the live map, app information, network
// and media state, background switches, the live-stream list, call-room
// notices, car-state frames, brake keys and the exit. Every message is one
// text (empty for those that take none), delivered on the main thread.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "foundation/LogType.h"
#include "foundation/SceneSingleton.h"
#include "livemap/AppDetialInfo.h"
#include "livemap/AudioCallTagType.h"
#include "net/UrlData.h"

#include <functional>

namespace engine {
class AsyncOperation;
}

class RobotSRSysInteractiveMgr : public qorvi::Common::SceneSingleton<RobotSRSysInteractiveMgr> {
public:
    static inline const std::string cClassName = "RobotSRSysInteractiveMgr";
    static constexpr const char* kObjectName = "RobotSRSysInteractive";
    static constexpr const char* kFinalScene = "RobotCourseFinally";

    engine::RoutineHandle routine;  // kept; nothing uses it
    std::string _DeviceID = "000";
    std::string _VersionNum = "0.01";
    int _ServerEnv = 0;
    static inline std::string hardware_ver;
    std::optional<AppDetialInfo> appDetiallnfo;
    // Brake-system text handed to the car-state decoder with every frame.
    std::string _BreakSysStateStr = "0";
    std::string version;
    // A brake event is open until "$BRAKE_STATUS=1".
    bool brakeOpen = false;
    std::function<void(const std::string&)> AudioCallBack;
    bool _CurNetState = false;
    AudioCallTagType _callTag = AudioCallTagType::None;
    std::string deviceUniqueIdentifier;
    std::optional<UrlData> _urlData;
    std::string _SrDataStr;
    // The scene load started by the exit message.
    static inline std::shared_ptr<engine::AsyncOperation> async;

    const std::string& GetDeviceID() const { return _DeviceID; }
    const std::string& GetVersionNum() const { return _VersionNum; }
    static const std::string& Hardware_ver() { return hardware_ver; }
    const std::string& Version() const { return version; }
    const std::string& DeviceUniqueIdentifier() const { return deviceUniqueIdentifier; }
    bool GetNetState() const { return _CurNetState; }
    AudioCallTagType SetAudioCallTagType() const { return _callTag; }
    void SetAudioCallTagType(AudioCallTagType tag) { _callTag = tag; }
    // The editor reads the packaged environment instead.
    int GetServerEnv();
    int GetLocalSerEvn();

    void Trace(const std::string& msg, LogType lType = LogType::Log);

    // Host messages.
    void OnSchoolConfigInfo(const std::string& JsonStr);
    void RecvAppInfo(const std::string& appInfo);
    void OnNetworkStatusListener(const std::string& JsonStr);
    void OnMediaStreamStatus(const std::string& JsonStr);
    void OnResumePlayStream(const std::string& JsonStr);
    void OnGoLiveStreaming(const std::string& JsonStr);
    void IOSSwitchBackground(const std::string& str);
    void RecvAndroidNetState(const std::string& netStr);
    void GetCPUType(const std::string& type);
    void ConnectRoomSuccess();
    void AndroidVPStreamCall(const std::string& str);
    void GetCoachJoinRoomReq();
    void RobotExitClear();
    void RobotHangUpAndDisconnect();
    void RecvSRGroupDataStr(const std::string& frame);
    void RecSROriginStr(const std::string&) {}
    void GetBreakCommondKey(const std::string& cKey);
    void SynthesizerAudioCallBack(const std::string& path);
    void RecvAudioCallBack(const std::string& text);
    void RecvCamera2MikeState(const std::string& stateStr);
    void LearnerRoomNoExists(const std::string& JsonStr);
    void LearnerNoCall(const std::string& str);
    void BusyByReceiver(const std::string& str);
    void StudentCallInput(const std::string& str);
    void OnNotifyAnswerStatus(const std::string& str);
    void LearnerHangUp(const std::string& str);
    void OnCoachHangup(const std::string& str);
    void LearnerConfirmAgree(const std::string& str);
    void OnStartCallRobot(const std::string& str);
    void OnCoachJoinRoom(const std::string&) {}
    void TrackReviewBack() {}
    void TestRoad() {}

    // Replays the packaged "Log_Com_SRData" frames, one every 0.2 s (nothing starts it).
    engine::Routine TestOriginMovePath();

protected:
    void Awake() override;

private:
    void RegisterMessages();
};
