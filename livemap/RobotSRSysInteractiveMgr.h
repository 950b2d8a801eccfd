#pragma once
// The host bridge's receiver of host messages. Only the call tag that the
// dispatcher puts into its call-refused event is here so far.
#include "foundation/SceneSingleton.h"
#include "livemap/AudioCallTagType.h"

class RobotSRSysInteractiveMgr : public qorvi::Common::SceneSingleton<RobotSRSysInteractiveMgr> {
public:
    AudioCallTagType _callTag = AudioCallTagType::None;
    AudioCallTagType SetAudioCallTagType() const { return _callTag; }
    void SetAudioCallTagType(AudioCallTagType tag) { _callTag = tag; }
};
