/*
 * Passes screen events on to the host application. The event methods test the platform, then send
 * through CallAndroid, which needs a live host channel, or log through Interactive_IOS; on a
 * platform that is neither, no host call follows. Methods guarded by LiveBroadcast return before
 * that test. The exit path also changes application state: it quits on Android, and on iOS it runs
 * IosExit, which sets the flag that Awake has wired into the platform test.
 */
#include "livemap/NativeBridgeHelper.h"

#include <cstdio>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/host/HostChannel.h"
#include "engine/packages/ContentPackage.h"
#include "foundation/PlatformUtil.h"
#include "livemap/InteractiveIOS_Data.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/LogRedaction.h"
#include "panels/UpdateInfomation.h"

namespace {

using qorvi::Util::PlatformUtil;

constexpr const char* kFinalScene = "RobotCourseFinally";

// Pads to two digits, so 7 becomes "07"; a value of 100 or more keeps all its digits, and 16 bytes
// hold any int.
std::string MethodText(Method_IOS method) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(method));
    return buf;
}

}  // namespace

// Hands over a function rather than the flag's present value, so a later change of isQuit, as in
// IosExit, is seen when the function is next called.
void NativeBridgeHelper::Awake() {
    // The Android test answers false once the host asked us to exit.
    PlatformUtil::SetQuitFlagSource([] { return UpdateInfomation::isQuit; });
}

// The weak pointer does not keep the channel alive: once its owner releases it, lock() gives null
// and the current channel is fetched again. With no channel installed the result is null, so
// callers must test it.
std::shared_ptr<engine::HostChannel> NativeBridgeHelper::GetAndoridInstance() {
    std::shared_ptr<engine::HostChannel> activity = _currentActivityObj.lock();
    if (!activity) {
        activity = engine::HostChannel::Current();
        _currentActivityObj = activity;
    }
    if (!activity) engine::Log::Error("创建_currentActivityObj失败");
    return activity;
}

// An empty optional means a call without an argument, which differs from an empty text. True says
// only that the channel was given the call, not that the host acted on it.
bool NativeBridgeHelper::CallAndroid(const std::string& method, const std::optional<std::string>& arg) {
    std::shared_ptr<engine::HostChannel> activity = GetAndoridInstance();
    if (!activity) return false;
    activity->Call(engine::HostCall{method, arg});
    return true;
}

void NativeBridgeHelper::Interactive_IOS(Method_IOS method, const std::string& data) {
    InteractiveIOS_Data envelope{MethodText(method), data};
    // Stream requests carry camera passwords.
    engine::Log::Info("与ios交互   method:" + envelope.method + "  data:" + LogRedaction::Redact(envelope.data) + " ");
}

// Without a WebGlMger instance this is false, so the guarded calls go ahead.
bool NativeBridgeHelper::LiveBroadcast() {
    WebGlMger* mgr = WebGlMger::Instance.Get();
    return mgr && mgr->isLiveBroadcast;
}

void NativeBridgeHelper::PlayAndroidVideo(const std::string& dataJson) {
    if (PlatformUtil::IsAndroid())
        CallAndroid("PlayMediaStream", dataJson);
    else if (PlatformUtil::IsIos())
        Interactive_IOS(Method_IOS::PlayVideo, dataJson);
}

void NativeBridgeHelper::SwitchAudio(const std::string& dataJson) {
    if (PlatformUtil::IsAndroid())
        CallAndroid("SwitchAudio", dataJson);
    else if (PlatformUtil::IsIos())
        Interactive_IOS(Method_IOS::SwitchAudio, dataJson);
}

void NativeBridgeHelper::onRealPlayAudioStatus(const std::string& dataJson) {
    if (PlatformUtil::IsAndroid())
        CallAndroid("onRealPlayAudioStatus", dataJson);
    else if (PlatformUtil::IsIos())
        Interactive_IOS(Method_IOS::AdjustVolume, dataJson);
}

void NativeBridgeHelper::BackPressed() {
    if (LiveBroadcast()) return;
    if (PlatformUtil::IsAndroid()) {
        engine::Log::Error("视频退出调用了");
        CallAndroid("BackPressed", std::nullopt);
    } else if (PlatformUtil::IsIos()) {
        Interactive_IOS(Method_IOS::GoBack, "");
    }
}

void NativeBridgeHelper::OnDataBuriedPoint(const std::string& dataJson) {
    if (LiveBroadcast()) return;
    // Logged ahead of the platform test, so the line appears even where no call follows.
    engine::Log::Error("埋点数据调用了 dataJson=" + dataJson);
    if (PlatformUtil::IsAndroid())
        CallAndroid("OnDataBuriedPoint", dataJson);
    else if (PlatformUtil::IsIos())
        Interactive_IOS(Method_IOS::DataBuriedPoint, dataJson);
}

void NativeBridgeHelper::ConfirmExitFenrowCoach() {
    engine::Log::Error("退出程序走了");
    if (PlatformUtil::IsAndroid()) {
        // The JSON text of an empty text.
        CallAndroid("ConfirmExitFenrowCoach", std::string("\"\""));
        // Runs after the host has been told, and also when no channel was found, since the result
        // of CallAndroid is not tested.
        engine::Application::Quit();
    } else if (PlatformUtil::IsIos()) {
        Interactive_IOS(Method_IOS::Exit, "");
        IosExit();
    }
}

// The scene load is not awaited, so the resets below take effect without waiting for the final
// scene to appear.
void NativeBridgeHelper::IosExit() {
    engine::ContentPackage::UnloadAllPackages(false);
    engine::SceneManager::LoadSceneAsync(kFinalScene);
    AllState::_currentMap = ESenceInfo::bigMap;
    AllState::_currentStudentDeviceID = "";
    AllState::StudentPage.Clear();
    UpdateInfomation::isQuit = true;
}

void NativeBridgeHelper::OnGetStartTime(const std::string& time) {
    if (LiveBroadcast()) return;
    if (PlatformUtil::IsAndroid()) {
        engine::Log::Error("登录时间time=" + time);
        CallAndroid("OnGetStartTime", time);
    } else if (PlatformUtil::IsIos()) {
        Interactive_IOS(Method_IOS::GetStartTime, time);
    }
}

void NativeBridgeHelper::createRoomConfigInfo(const std::string& time) {
    if (PlatformUtil::IsAndroid())
        CallAndroid("createRoomConfigInfo", time);
    else if (PlatformUtil::IsIos())
        Interactive_IOS(Method_IOS::CreateRoomConfigInfo, time);
}

void NativeBridgeHelper::screenHangUpAndDisconnect() {
    if (PlatformUtil::IsAndroid()) {
        engine::Log::Error("退出通话");
        CallAndroid("screenHangUpAndDisconnect", std::nullopt);
    } else if (PlatformUtil::IsIos()) {
        Interactive_IOS(Method_IOS::OnHangUp, "");
    }
}

// Does nothing outside Android; there is no iOS envelope for it.
void NativeBridgeHelper::ShowMapView() {
    if (PlatformUtil::IsAndroid()) CallAndroid("hideSplash", std::nullopt);
}

void NativeBridgeHelper::OnAnswer(const std::string& dataJson) {
    if (PlatformUtil::IsAndroid()) {
        engine::Log::Info("接电话调Android dataJson=" + dataJson);
        CallAndroid("OnAnswer", dataJson);
    }
}

void NativeBridgeHelper::OnResettingSuccess() {
    if (PlatformUtil::IsAndroid()) {
        engine::Log::Error("通知安卓场景重置完成");
        CallAndroid("OnResettingSuccess", std::nullopt);
    }
}
