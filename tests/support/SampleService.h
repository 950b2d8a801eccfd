#pragma once
// Points the screen at a simulated device service, as the e2e fixtures and
// the benchmarks both need it: the service's HTTP and WebSocket URLs in every
// environment of the packaged table, the content-delivery files over the
// test CA, and the sample school's car and voice packages as the resource
// list (the areas are generated). No test framework: the benchmarks use it too.
#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "content/ResFixManager.h"
#include "devicesim/ResourceService.h"
#include "devicesim/Server.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Settings.h"
#include "engine/core/Resources.h"
#include "livemap/WebRequest.h"

namespace testsupport {

inline void PointScreenAt(devicesim::Server& sim, devicesim::Server& cdn) {
    auto& settings = engine::Settings::Main();
    settings.Set("reconnectMinSpacing", "0");
    settings.Set(WebRequest::kContentDeliveryBaseSetting, cdn.HttpUrl());
    settings.Set(WebRequest::kContentDeliveryCaFileSetting, devicesim::TestCertificates::Get().caFile);
    settings.Set(WebRequest::kContentDeliveryTimeoutSetting, "5");
    settings.Set(ResFixManager::kApiBaseTest, sim.HttpUrl("/"));
    nlohmann::json urls = nlohmann::json::parse(*engine::Resources::LoadText("HttpUrl"));
    for (auto& env : urls["httpAndWSUrls"]) {
        env["httpUrl"] = sim.HttpUrl();
        env["websocketUrl"] = sim.WsUrl();
    }
    engine::Resources::AddJson("HttpUrl", urls);
}

// Takes back the settings PointScreenAt set, so the next screen starts from the defaults.
inline void ForgetScreenPointing() {
    for (const char* key : {"reconnectMinSpacing", WebRequest::kContentDeliveryBaseSetting,
                            WebRequest::kContentDeliveryCaFileSetting, WebRequest::kContentDeliveryTimeoutSetting,
                            ResFixManager::kApiBaseTest})
        engine::Settings::Main().Remove(key);
}

// The built packages of the sample school, less its scene packages.
inline std::unique_ptr<devicesim::ResourceService> ServeSampleSchoolPackages(devicesim::Server& sim) {
    auto resources = std::make_unique<devicesim::ResourceService>(sim, GS_BINARY_DIR "/assets/school/packages");
    auto entries = devicesim::ResourceService::ReadDescription(GS_SOURCE_DIR "/assets/school/school.json");
    std::erase_if(entries, [](const devicesim::ResourceEntry& e) { return e.resourceType == 1; });
    resources->SetEntries(entries);
    return resources;
}

}  // namespace testsupport
