#pragma once
// The patch flow without texts, for buttons of a scene: checks, downloads,
// then waits for the resource manager's initialisation. Only logs.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class HotPatchManager;

namespace Assets::Scripts::UI {

class HotFixPanel : public engine::Component {
public:
    static constexpr const char* cClassName = "HotFixPanel";
    float UnpackProgress = 0.0f;
    float downSumTime = 0.0f;
    bool UnpackFinish = false;
    bool downLoadFinish = false;

    // The patcher it drives; null: HotPatchManager::Instance().
    HotPatchManager* patcher = nullptr;

    void CheckVersion();
    void OnClickCancleDownLoad();
    void StartDownLoad();
    void AnewDownload();
    void StartOnFinish();
    engine::Routine OnFinish();
    engine::Routine ResInit();

    // Set when ResInit has seen the resource manager initialised.
    bool resInitDone = false;

private:
    HotPatchManager& P();
    void Answer(bool hot);
};

}  // namespace Assets::Scripts::UI
