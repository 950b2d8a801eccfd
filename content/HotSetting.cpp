/*
 * Builds the patcher's local paths and server addresses from the application's data folders and
 * the settings. Downloaded and unpacked files go below the persistent folder, while the packaged
 * MD5 list is read from the packaged one. Both server addresses share the cleaned base and the
 * patch folder.
 */
#include "content/HotSetting.h"

#include "engine/app/Application.h"
#include "engine/app/Settings.h"

namespace {
const char* kPatchFolder = "/dist/QorviSimulator/Development/";
}

std::string HotSetting::UnPackPath() { return engine::Application::persistentDataPath() + "/AssetBundles/Origin"; }
std::string HotSetting::DownLoadPath() { return engine::Application::persistentDataPath() + "/AssetBundles/DownLoad"; }
std::string HotSetting::LocalXmlPath() {
    return engine::Application::persistentDataPath() + "/AssetBundles/LocalInfo.xml";
}
std::string HotSetting::ServerXmlPath() {
    return engine::Application::persistentDataPath() + "/AssetBundles/ServerInfo.xml";
}
std::string HotSetting::ServerInfoURL() { return PatchBaseUrl() + kPatchFolder + "ServerInfo.xml"; }
std::string HotSetting::GetABHeahUrl() { return PatchBaseUrl() + kPatchFolder + "AssetBundles/"; }
std::string HotSetting::ABMD5Path() { return engine::Application::packagedDataPath() + "/MD5/Android/ABMD5.bytes"; }

std::string HotSetting::PatchBaseUrl() {
    std::string base = engine::Settings::Main().GetString("patch.baseUrl", "http://patch-test.qorvi.local");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}
std::string HotSetting::CaFile() { return engine::Settings::Main().GetString("patch.caFile"); }
double HotSetting::ConnectTimeout() { return engine::Settings::Main().GetDouble("patch.connectTimeout", 10.0); }
double HotSetting::LowSpeedTime() { return engine::Settings::Main().GetDouble("patch.lowSpeedTime", 30.0); }
