#include "panels/UpdateInfomation.h"

#include "net/AsyncWebClient.h"
#include "protocol/Smartdevice.pb.h"

void UpdateInfomation::NeedUpdateBreak() {
    if (ClickBtnNew* button = mClickBtnNew.Get()) button->needRefush = true;
}

void UpdateInfomation::OnCloseNet() {
    if (AsyncWebClient* client = AsyncWebClient::Existing()) client->CloseCallHeaet();
}

void UpdateInfomation::GetServerCallData(const ScreenAviResp& message) { ServerCallStr = message.msgcode(); }
