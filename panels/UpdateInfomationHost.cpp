#include "engine/app/Log.h"
#include "panels/UpdateInfomation.h"

// The host's notices are kept; the panel's views read them.
void UpdateInfomation::SetNetworkDisconnection(bool disconnected) { networkDisconnection = disconnected; }

void UpdateInfomation::SetVoiceState(const std::string& state) { voiceState = state; }

void UpdateInfomation::SwitchBackGround(bool pause) { isBackGround = pause; }
