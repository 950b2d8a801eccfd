/*
 * Drives the patcher from version check to resource initialisation without asking the user
 * anything. A check that finds a patch leads straight to the download, whose completion starts
 * OnFinish; a check that finds none starts OnFinish at once.
 */
#include "content/HotFixPanel.h"

#include "content/HotPatchManager.h"
#include "content/ResMgr.h"
#include "engine/app/Application.h"
#include "foundation/RobotCommonLog.h"

namespace Assets::Scripts::UI {

HotPatchManager& HotFixPanel::P() { return patcher ? *patcher : HotPatchManager::Instance(); }

void HotFixPanel::Answer(bool hot) {
    if (hot) StartDownLoad();
    else StartRoutine(OnFinish());
}

void HotFixPanel::CheckVersion() {
    RobotCommonLog::Trace(cClassName, LogType::Log, "资源检查中...");
    AnewDownload();
}

void HotFixPanel::AnewDownload() {
    P().SetRoutineHost(this);
    // The answer may arrive after this component is gone, so the callback holds a weak handle and
    // then does nothing.
    P().CheckVersion([self = engine::Weak(this)](bool hot) {
        if (auto* s = self.Get()) s->Answer(hot);
    });
}

void HotFixPanel::StartDownLoad() {
    RobotCommonLog::Trace(cClassName, LogType::Log, "下载中...");
    P().SetRoutineHost(this);
    P().StartDownLoadAB([self = engine::Weak(this)] {
        if (auto* s = self.Get()) s->StartOnFinish();
    });
}

void HotFixPanel::OnClickCancleDownLoad() { engine::Application::Quit(); }

void HotFixPanel::StartOnFinish() { StartRoutine(OnFinish()); }

engine::Routine HotFixPanel::OnFinish() {
    engine::Routine init = ResInit();  // named: a temporary in the wait would be released twice
    co_await init;
}

engine::Routine HotFixPanel::ResInit() {
    // The local keeps the operation alive across the wait; resInitDone is set only once that wait
    // has ended.
    std::shared_ptr<engine::AsyncOperation> init = ResMgr::Instance().InitAsync();
    co_await init;
    resInitDone = true;
}

}  // namespace Assets::Scripts::UI
