#pragma once
// The start-up patch screen: unpacks the packaged content, checks the
// version, asks before downloading (and again on carrier data), shows
// progress and speed, offers a retry or quit on every failure, then runs the
// loading steps and loads the scene "LoadingScene".
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

class HotPatchManager;
class ResLoader;

class HotFixUi : public engine::Component {
public:
    float m_SumTime = 0.0f;
    engine::Handle<engine::Text> SliderTopTex;
    engine::Handle<engine::Text> CommonTitleName;
    engine::Handle<engine::Text> CommonContent;
    engine::Handle<engine::Text> infoText;
    engine::Handle<engine::Text> speedText;
    engine::Handle<engine::Button> commonCanelBtn;
    engine::Handle<engine::Button> commonConfirmBtn;
    engine::Handle<engine::Image> fillAmountImg;
    engine::Handle<engine::SceneObject> CommonConfirm;
    engine::Handle<engine::SceneObject> infoPanel;
    engine::Handle<engine::RawImage> testOnLoaded;

    // The patcher it drives; null: HotPatchManager::Instance(). Set before Awake.
    HotPatchManager* patcher = nullptr;

    void Fields(engine::FieldIo& io) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void HotFix();
    void OpenCommonConfirm(const std::string& v1, const std::string& v2, std::function<void()> p1,
                           std::function<void()> p2);
    void CheckVersion();
    void OnClickStartDownLoad();
    void StartDownLoad();
    void OnClickCancleDownLoad();
    void StartOnFinish();
    engine::Routine OnFinish();
    engine::Routine ResInit();
    void ServerInfoError();
    void ItemError(const std::string& all);
    void AnewDownload();

private:
    HotPatchManager& P();
    void Status(const std::string& text);
    void HideDialog();
    int serverInfoErrorId_ = 0;
    int itemErrorId_ = 0;
    ResLoader* loader_ = nullptr;
    std::function<void()> confirmAction_;
    std::function<void()> cancelAction_;
    engine::Handle<engine::Button> boundConfirm_;
    engine::Handle<engine::Button> boundCancel_;
};
