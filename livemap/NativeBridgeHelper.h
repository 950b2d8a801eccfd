#pragma once
// Every call from the screen to the host application. On Android a call
// names a method of the host's current activity with at most one text and
// goes through the host channel; on iOS it is only logged as a numbered
// envelope. Calls that make no sense on a live-broadcast screen are skipped
// there. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation/SceneSingleton.h"
#include "livemap/Method_IOS.h"

namespace engine {
class HostChannel;
}

class NativeBridgeHelper : public qorvi::Common::SceneSingleton<NativeBridgeHelper> {
public:
    static inline const std::string cClassName = "NativeBridgeHelper";

    // The host's current activity: the installed host channel, fetched at the
    // first call and kept while it is installed.
    static std::shared_ptr<engine::HostChannel> GetAndoridInstance();
    // Logs the envelope of an iOS call (a stream request's password masked); sends nothing.
    static void Interactive_IOS(Method_IOS method, const std::string& data);

    static void PlayAndroidVideo(const std::string& dataJson);
    static void SwitchAudio(const std::string& dataJson);
    static void onRealPlayAudioStatus(const std::string& dataJson);
    static void BackPressed();
    static void OnDataBuriedPoint(const std::string& dataJson);
    static void ConfirmExitFenrowCoach();
    static void OnGetStartTime(const std::string& time);
    static void createRoomConfigInfo(const std::string& time);
    static void screenHangUpAndDisconnect();
    // "hideSplash".
    static void ShowMapView();
    static void OnAnswer(const std::string& dataJson);
    static void OnResettingSuccess();
    static void OnRealTimeVehicleInfo(const std::string& dataJson) { (void)dataJson; }
    static void Init() {}

protected:
    void Awake() override;

private:
    // Android: the activity's method with the argument; false when no call was made.
    static bool CallAndroid(const std::string& method, const std::optional<std::string>& arg);
    static bool LiveBroadcast();
    static void IosExit();

    static inline std::weak_ptr<engine::HostChannel> _currentActivityObj;
};
