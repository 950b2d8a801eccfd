#pragma once
// The process-wide session state of the screen: view, selection, coach and
// school, environment, client id, the roster and call/brake markers. Plain
// static fields, read and written on the main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector2.h"
#include "net/InfoItemVoListItem.h"
#include "net/WhitelistData.h"
#include "net/CoachUseDate.h"
#include "net/ESenceInfo.h"
#include "net/InsertionOrderedMap.h"
#include "net/LogOut.h"
#include "net/RosterMap.h"

class AllState {
public:
    AllState() = delete;

    static inline ESenceInfo _currentMap = ESenceInfo::bigMap;
    static inline std::string _currentStudentDeviceID;
    static inline LogOut _logOutStudent;
    static inline std::string _coachID;
    static inline std::string _coachName;
    static inline std::string _schoolId;
    static inline int _nowScene = 0;
    static inline CoachUseDate _coachUse;
    static inline std::int64_t _logingTime = 0;
    static inline std::string _resourcesUrl;
    static inline std::string _trainingParametersUrl;
    static inline std::string _minParametersUrl;
    // Error text -> voice key.
    static inline std::map<std::string, std::string> _errorAudioDic;
    // Voice key -> the object that plays it, in the order the keys were added
    // (a prompt text picks the first key that matches).
    static inline InsertionOrderedMap<std::string, engine::Handle<engine::SceneObject>> _errorAudioObj;
    static inline RosterMap StudentPage;
    static inline std::string callCoach;
    static inline std::vector<engine::Vector2> _mapPoint;
    static inline std::string _breakStudent;
    // 0 nothing to show, 1 the last typed request succeeded, 2 it failed.
    static inline int ConnectState = 0;
    static inline bool _isShowPlate = true;
    static inline std::int64_t loginTime = 0;
    static inline std::optional<std::string> robotModes;
    // "0|" + the coach id until the connection start-up replaces it.
    static inline std::string clientId = "0|";
    static inline bool isWhitelist = false;
    static inline bool isCam = false;
    static inline std::map<std::string, std::string> liveStreamingDic;
    // The site configuration's areas (empty until it arrives).
    static inline std::vector<InfoItemVoListItem> modelsConfig;
    // The phone-screen whitelist; none until fetched (counts as empty).
    static inline std::optional<WhitelistData> whitelistData;
};
