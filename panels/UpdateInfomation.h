#pragma once
// The selected-car detail panel. Only the members that the connection and
// the dispatcher touch are here so far.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "panels/ClickBtnNew.h"

class ScreenAviResp;

class UpdateInfomation : public engine::Component {
public:
    static inline engine::Handle<UpdateInfomation> Instance;
    // The host asked the application to exit.
    static inline bool isQuit = false;

    engine::Handle<ClickBtnNew> mClickBtnNew;
    bool IsLoadResOver = false;
    bool isShowLianxiMode = false;
    bool isCallcoach = false;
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

protected:
    void Awake() override { Instance = engine::Handle<UpdateInfomation>(this); }
};
