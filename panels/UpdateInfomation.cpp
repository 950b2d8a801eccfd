/*
 * Passes a redraw request to the brake button and ends the call display when the socket closes,
 * tolerating panels that are not there.
 */
#include "panels/UpdateInfomation.h"

#include "net/AsyncWebClient.h"
#include "protocol/Smartdevice.pb.h"

void UpdateInfomation::NeedUpdateBreak() {
    if (ClickBtnNew* button = mClickBtnNew.Get()) button->needRefush = true;
}

// Only views, button and heartbeat change here; CallDevice and RoomID keep their values.
void UpdateInfomation::OnCloseNet() {
    if (engine::SceneObject* panel = _minMapCallIn.Get()) panel->SetActive(false);
    if (engine::SceneObject* panel = _maxMapCallIn.Get()) panel->SetActive(false);
    SetCallButtonState(1);
    if (AsyncWebClient* client = AsyncWebClient::Existing()) client->CloseCallHeaet();
}

