// The panel's per-frame work: it applies what network callbacks, the
// dispatcher and the host left in its fields.
#include "engine/app/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/LiveToRatePanel.h"
#include "panels/UpdateInfomation.h"

using engine::Log;

// Destroying a joinable std::thread ends the program, so the worker is joined here unless
// OnDestroy has done it already.
UpdateInfomation::~UpdateInfomation() {
    if (studentWorker_.joinable()) studentWorker_.join();
}

void UpdateInfomation::OnDestroy() {
    if (studentWorker_.joinable()) studentWorker_.join();
    isLoopPJ = false;
}

void UpdateInfomation::Update() {
    const float dt = engine::Time::DeltaTime();
    WebGlMger* map = WebGlMger::Instance.Get();
    const bool live = map && map->isLiveBroadcast;

    if (IsLoadResOver) {
        LoadOver();
        IsLoadResOver = false;
    }
    // Cleared before the call, so a value set while GetVideoDate runs is kept for the next frame.
    if (needShowVideoState == 2) {
        needShowVideoState = 0;
        GetVideoDate();
    }
    // Zero means idle: the timer runs once something has set it above 0, and falls back to 0 on
    // reaching 2 seconds. fwaitOutTime below works the same way with 31 seconds, and reports the
    // call as not connected when they are up.
    if (ClickCarTime > 0) {
        ClickCarTime += dt;
        if (ClickCarTime >= 2.0f) ClickCarTime = 0;
    }
    UpdateCallTimers(dt);
    if (isCallcoach) {
        // The flag is cleared below even when there is no map or SetFirst refuses, so a call is
        // tried once and not again in the next frame.
        if (map && map->SetFirst(AllState::callCoach)) {
            map->SetCarState(AllState::callCoach);
            ProcessPhone(NewECallState::JQRComing, AllState::callCoach);
        }
        isCallcoach = false;
        Log::Error("学员来电了");
    }
    if (isShowLianxiMode) {
        StudentPageInfo* record = AllState::StudentPage.Find(AllState::_currentStudentDeviceID);
        if (record && AllState::_currentMap == ESenceInfo::smallMap) {
            // A student lacking any of these three gets "-". For the others Phase is written
            // unless SetCarData has set isTrajectoryMode, because the label then belongs to the
            // training mode's name.
            const bool signedIn = !record->UserId.empty() && !record->StuName.empty() && !record->Phase.empty();
            if (engine::Text* t = _XunLianLeiXing.Get()) {
                if (!signedIn)
                    t->text = std::string("-");
                else if (!isTrajectoryMode)
                    t->text = std::string(record->Phase);
            }
        }
        isShowLianxiMode = false;
    }
    if (fwaitOutTime > 0) {
        fwaitOutTime += dt;
        if (fwaitOutTime >= 31.0f) {
            ProcessPhone(NewECallState::NotConnected, AllState::_currentStudentDeviceID);
            fwaitOutTime = 0;
        }
    }
    if (AllState::ConnectState == 2 && PowerID != 5) {
        NoPower(5);
        AllState::ConnectState = 0;
        PowerID = 0;
        // A newer failure within the wait starts it again.
        if (map)
            map->DelayDispose(5.0f, [] {
                if (WebGlMger* m = WebGlMger::Instance.Get()) m->DoInit();
            });
    }
    // During a live broadcast the information is held back, and it is applied once the broadcast
    // is over.
    if (mGetStudentInformation && !live) {
        DoGetStudentInformation();
        mGetStudentInformation.reset();
    }
    // A live broadcast shows the reply in its own strip as well as here, so the value is reset
    // after both have read it.
    if (mPingJia) {
        if (live)
            if (LiveToRatePanel* strip = liveToRatePanel.Get()) strip->SetPingJia(mPingJia);
        SetPingJia(mPingJia);
        mPingJia.reset();
    }
}

