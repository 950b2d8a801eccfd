#include "panels/UpdateInfomation.h"

#include "engine/math/Color.h"
#include "engine/ui/Text.h"
#include "foundation/DeveloperExtension.h"
#include "net/AsyncWebClient.h"
#include "protocol/Smartdevice.pb.h"

void UpdateInfomation::NeedUpdateBreak() {
    if (ClickBtnNew* button = mClickBtnNew.Get()) button->needRefush = true;
}

void UpdateInfomation::OnCloseNet() {
    if (engine::SceneObject* panel = _minMapCallIn.Get()) panel->SetActive(false);
    if (engine::SceneObject* panel = _maxMapCallIn.Get()) panel->SetActive(false);
    SetCallButtonState(1);
    if (AsyncWebClient* client = AsyncWebClient::Existing()) client->CloseCallHeaet();
}

void UpdateInfomation::NoPower(int type) {
    PowerID = type;
    if (type == 1)
        powerMessage = DeveloperExtension::SetColor("检测到您还没有开通智能教练权限，请联系工作人员开通。", engine::Color::red);
    else if (type == 5)
        powerMessage = "系统异常，请稍后重试";
    else
        powerMessage = "资源加载中...";
    if (engine::Text* text = _powerText.Get()) text->text = powerMessage;
}

void UpdateInfomation::SetProgress(const std::string& text) {
    progreesValue = text;
    if (engine::Text* shown = progreesText.Get()) shown->text = text;
}

void UpdateInfomation::ShowResultBtn(bool show) {
    resultBtnShown = show;
    if (engine::SceneObject* button = _resultBtn.Get()) button->SetActive(show);
}

void UpdateInfomation::ShowAreaSelect(bool show) {
    areaSelectShown = show;
    if (engine::SceneObject* panel = areaSelectPanel.Get()) panel->SetActive(show);
}
