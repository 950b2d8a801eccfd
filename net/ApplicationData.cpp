/*
 * Fills the static ids from built-in defaults at load, then from the settings whenever
 * ApplySettings runs.
 */
#include "net/ApplicationData.h"

#include "engine/app/Application.h"
#include "net/NetSettings.h"

std::string ApplicationData::APPID = NetSettings::kDefaultAppId;
std::string ApplicationData::ReviewToken = NetSettings::kDefaultReviewToken;

ApplicationData::ApplicationData()
    : appVersion(engine::Application::version()),
      LocalAdvertisingVideoPath(engine::Application::packagedDataPath() + "/video/beginvideo.mp4") {}

void ApplicationData::ApplySettings() {
    // Runs before the values are read, so the marking is already done when Get returns them.
    NetSettings::MarkSecrets();
    APPID = NetSettings::Get(NetSettings::kAppId, NetSettings::kDefaultAppId);
    ReviewToken = NetSettings::Get(NetSettings::kReviewToken, NetSettings::kDefaultReviewToken);
}
