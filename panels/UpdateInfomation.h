#pragma once
// The selected-car detail panel: its car-state strip, course evaluations
// and server queries; the set-up and view switch join them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "net/ESenceInfo.h"
#include "net/NewECallState.h"
#include "net/TextTable.h"
#include "panels/AndroidMesage.h"
#include "panels/ClickBtnNew.h"
#include "panels/GetStudentInformation.h"
#include "panels/SetAndroidData.h"
#include "panels/SetRobotCarState.h"

class LiveToRatePanel;
class ScreenAviResp;
namespace engine {
class AudioListener;
class Button;
class Image;
class RectTransform;
class Sprite;
class Text;
}  // namespace engine

class UpdateInfomation : public engine::Component {
public:
    static inline engine::Handle<UpdateInfomation> Instance;
    // The host asked the application to exit.
    static inline bool isQuit = false;
    // What a car selection stores in ClickCarTime.
    static constexpr float ClickCarTimeMax = 1.0f;

    engine::Handle<ClickBtnNew> mClickBtnNew;
    bool IsLoadResOver = false;
    bool isShowLianxiMode = false;
    bool isCallcoach = false;
    // Car-selection guard: above 0, the car cards ignore taps.
    float ClickCarTime = 0;
    // The back button is allowed; the camera clears it while it flies to a car.
    bool canBack = true;
    // The call room id sent with every talk code; empty when idle.
    std::string RoomID;
    // The last call code received from the service; none when idle.
    std::optional<std::string> ServerCallStr;

    // The brake button redraws on its next frame.
    void NeedUpdateBreak();
    // The socket closed: the call views end and the in-call heartbeat stops.
    void OnCloseNet();
    // Call signalling from a device.
    void GetServerCallData(const ScreenAviResp& message);

    // --- Car-state strip and course evaluations ---
    engine::Handle<engine::SceneObject> _details;
    engine::Handle<engine::SceneObject> _showMessage;
    engine::Handle<engine::SceneObject> _unSign;
    engine::Handle<engine::Text> chesu, dangwei, zhuansu, fxp, shousha, jiaosha, shache, rainyDayText;
    engine::Handle<engine::SceneObject> zuodeng, youdeng;
    engine::Handle<engine::Text> liveSpeedText;
    engine::Handle<engine::Text> _KaoShiRiQi, _LeiJiXunLian, _XunLianLeiXing, _cheXing;
    // Legend: [0] poor, [1] pass, [2] good, [3] excellent, [4] not started.
    std::vector<engine::Handle<engine::Image>> impingjia;
    engine::Handle<engine::Image> imzhijiao, imquxian, imcefang, impoqi, imdaoche;
    engine::Handle<engine::Text> zhijiao, quxian, cefang, poqi, daoche;
    // The training-mode text follows the car's signal, no longer the roster phase.
    bool isTrajectoryMode = false;
    SetRobotCarState robotCar;

    // Looks up the strip under _showMessage and the detail texts, evaluation
    // images and not-signed-in notice under _details.
    void FindCarDataFields();
    void SetCarData(const std::string& single, const std::string& deviceid, int d);
    void UpdateStudentData(const std::string& userTime, const std::string& speed, const std::string& gearNum,
                           const std::string& CurEngineRpmSpeed, const std::string& steeringAngle);
    // None only resets the five courses.
    void SetPingJia(const std::optional<std::string>& pingjia);
    void InitCarData();
    bool IsNoLogin(const std::string& deviceID);
    std::shared_ptr<engine::Sprite> GetPingjiaSprite(const std::string& p);

    // --- Server queries of the panel ---
    // The evaluation poll runs.
    static inline bool isLoopPJ = false;
    engine::Handle<engine::RectTransform> _video, _noRoom;
    TextTable header;
    TextTable tmepStr, tmepStr1, tmepStr2;
    std::string StudentDeviec;
    std::string IPC;
    std::optional<SetAndroidData> IpSetData;
    std::optional<::GetStudentInformation> mGetStudentInformation;
    std::optional<std::string> mPingJia;
    // 2: ask for the video configuration again on the next frame.
    int needShowVideoState = 0;

    void GetVideoDate();
    void GetStudentDataIP(const std::string& text);
    void GetVideoDateNoIPC();
    void GetStudentData(const AndroidMesage& data);
    // None or an id without signed-in student shows the not-signed-in notice.
    void SetForecastPass(const std::optional<std::string>& deviceID);
    // Reply of the student request (none: it failed).
    void GetStudentInformation(const std::optional<std::string>& forecast);
    void DoGetStudentInformation();
    void GetStudentPingJia(const std::string& text);
    void ReflushCarNum();
    void GetSchoolCarNum(const std::string& text);
    void GetForecastPass(const std::string& forecast);
    void GetStudentYuCe(const std::string& forecast);
    void SetScreenPixels(SetAndroidData& data);
    void SetScreenTips(SetAndroidData& data);
    // Stops the evaluation poll when it runs.
    void StopPingJia();
    // `data`: the reply's camera record.
    void SetIPDataToAndroid(const nlohmann::json& data);

    // --- Call state machine ---
    NewECallState _callStateNew = NewECallState::none;
    // Device id -> the last call state applied to it.
    std::map<std::string, NewECallState> _deviceCallStateDict;
    // The device of the call being placed, offered or held; none when idle.
    std::optional<std::string> CallDevice;
    // Call wait clock: 0 off, set to 1 when a call starts; at 31 the call times out.
    float fwaitOutTime = 0;
    bool isCallTime = false;
    float _talkTime = 0;
    bool isWaitEnd = false;
    bool isBigMapIPCCall = false;
    bool isCallChangeDevice = false;
    // Call button: 1 enabled, 0 disabled.
    int mCallPhoneState = 1;
    engine::Handle<engine::SceneObject> _minMapCallIn, _maxMapCallIn, _call;
    engine::Handle<engine::Text> _mark, _studentName, _minMapTalkTimeText, _callInCarNum, _callInStudentNanme;
    engine::Handle<engine::SceneObject> _minBtnHangUp, _minBtnCallIn, _minMapConnecting, _minMapTalkTime, _weiJieTong,
        _mangXian, _answer, _hangUp;

    NewECallState CallStateNow() const { return _callStateNew; }
    void SetCallStateNow(NewECallState state);
    std::map<std::string, NewECallState>& DevieCallStateDit() { return _deviceCallStateDict; }
    // Looks up the two call panels' children and the call button under _details.
    void FindCallFields();
    void ProcessPhone(NewECallState callState, const std::string& deviceID);
    void ClickCallPhone();
    void ClickHangup();
    void ClickCalling();
    void ConnectRoomSuccess();
    void SetCallButtonState(int callstate);
    void NewWaitBusyTime(const std::string& deviec);
    void ReplayCall();
    // Per-frame call work: the talk timer and the 30 s wait.
    void UpdateCallTimers(float deltaTime);

    // --- Overlay panels (made by the set-up step under "Canvas") ---
    engine::Handle<engine::SceneObject> loading;      // "Canvas/Loadiing"
    engine::Handle<engine::SceneObject> _power;       // message area of the loading screen
    engine::Handle<engine::SceneObject> _load;        // progress group
    engine::Handle<engine::Image> progreesImage;
    engine::Handle<engine::SceneObject> _norrow;      // overview button group
    engine::Handle<engine::Button> _removeCameraPoint;
    engine::Handle<engine::SceneObject> objLianXi;    // practice-record panel of the big map
    engine::Handle<engine::SceneObject> _wrongDate_Min;
    engine::Handle<engine::SceneObject> liveSpeedPanel;
    // [0] "breakTure", [1] "breakFales".
    std::vector<engine::Handle<engine::SceneObject>> _breakList;
    // The network-lost banner with "Imagebig" and "Imagesmall".
    engine::Handle<engine::SceneObject> networkDisconnection;
    engine::Handle<engine::SceneObject> _logout;
    engine::Handle<engine::SceneObject> _voice;
    engine::Handle<engine::SceneObject> btnshang, btnxia;
    // The live-broadcast evaluation strip.
    engine::Handle<LiveToRatePanel> liveToRatePanel;
    // Its object, or null.
    engine::SceneObject* LiveToRateObject() const;
    engine::Handle<engine::AudioListener> al;

    // --- Loading screen of the map's start-up ---
    // Type of the last loading-screen message (NoPower).
    int PowerID = 0;
    // The message text shown on the loading screen (also written to _powerText when present).
    std::string powerMessage;
    engine::Handle<engine::Text> _powerText;
    // The loading percentage ("<n>%").
    engine::Handle<engine::Text> progreesText;
    std::string progreesValue;
    // The back button, hidden in live-broadcast mode; the area chooser of a multi-area site.
    engine::Handle<engine::SceneObject> _resultBtn;
    engine::Handle<engine::SceneObject> areaSelectPanel;
    bool resultBtnShown = false;
    bool areaSelectShown = false;

    // 1: no view privilege (red), 5: service failure, any other: "资源加载中...".
    void NoPower(int type);
    void SetProgress(const std::string& text);
    void ShowResultBtn(bool show);
    void ShowAreaSelect(bool show);
    // The first roster after loading: the loading screen goes.
    void LoadOver();
    void LiveBroadcastWait();

    // --- Buttons ---
    void OnClickNorrow();
    void ClickBack();
    void ClickVoice();
    // Both call panels in front of every other panel.
    void SetCallLast();
    // Runs `a` (when set) after `f` seconds.
    void DoDelay(float f, std::function<void()> a);

    // --- Host notices (network, media sound, background) ---
    bool voiceState = false;
    // Times the application went to the background; never decreases.
    int pauseNum = 0;
    bool canCall = true;
    float canCallTime = 3;
    float _waitTimes = 0;
    // Counts `_waitTimes` down once per physics step; at 0 the "breakFales"
    // banner goes and the car's plate card shows its normal face.
    engine::Routine RelieveBreak(std::string deviceId);
    // The network-lost banner is up (also without its template).
    bool NetworkBannerShown() const { return networkShown_ || serviceOffline_; }
    // The host's network notice.
    void SetNetworkDisconnection(bool isShow);
    // The device service is out of reach (the map watches its socket): the
    // same banner, on every view, until the screen has logged in again.
    void SetServiceOffline(bool offline);
    bool ServiceOffline() const { return serviceOffline_; }
    void SetVoiceState(const std::string& state);
    void SetVoiceButtonState(bool on);
    void SwitchBackGround(bool pause);

    // The only switch between the big map, a car's small map and a logout
    // (autoExit); AllState::_currentMap takes the resulting view.
    void LogInOrOutSence(const std::string& deviceId, ESenceInfo senceInfo);

    ~UpdateInfomation() override;

protected:
    // The set-up step: the overlay panels from their templates.
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

private:
    // Asks for the evaluations every 3 s until stopped.
    engine::Routine RunHttpPostPingJia();
    engine::Routine WaitBusyTime(std::string deviec);
    // The camera reply completes a call offer or an answer that waited for it.
    void OnCameraReply(bool offerBigMapCall);
    void StartCallHeartbeat(const std::string& deviceID);
    engine::RoutineHandle pingJia_;
    std::thread studentWorker_;
    // An AlreadyAnswer since the last hang-up: the talk time runs from it.
    bool answeredSinceHangup_ = false;
    bool networkShown_ = false;
    bool serviceOffline_ = false;
    // The banner's image for the view shown now.
    void ShowNetworkBanner();

    engine::Handle<engine::SceneObject> MakePanel(const char* path, bool hidden);
    void WireLogout();
    void WireStripSlide();
    void ToSmallMap(const std::string& deviceId);
    void ToBigMap();
    void AutoExit(const std::string& deviceId);
    void SendPageStay(const char* source);
};
