#pragma once
// Puts the process-wide session state a start-up leaves behind (coach,
// school, roster, site data, view) back to a fresh start's, so one test's
// run never leaks into the next.
#include "net/AllState.h"
#include "net/ServerDataContainer.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/UpdateInfomation.h"

namespace testsupport {

inline void ResetSessionState() {
    AllState::_coachID.clear();
    AllState::_coachName.clear();
    AllState::_schoolId.clear();
    AllState::_nowScene = 0;
    AllState::StudentPage.Clear();
    AllState::_mapPoint.clear();
    AllState::_errorAudioObj.clear();
    AllState::modelsConfig.clear();
    AllState::whitelistData.reset();
    AllState::robotModes.reset();
    AllState::isCam = false;
    AllState::ConnectState = 0;
    AllState::_currentMap = ESenceInfo::bigMap;
    AllState::_currentStudentDeviceID.clear();
    AllState::_logOutStudent = {};
    AllState::_isShowPlate = true;
    AllState::liveStreamingDic.clear();
    WebCarPageInfoResult::NeedDeleteStudentList.clear();
    ServerDataContainer::Instance()._ServerConfigResData.reset();
    UpdateInfomation::isQuit = false;
}

}  // namespace testsupport
