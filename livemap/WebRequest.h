#pragma once
// The live map's own calls to the device service (site configuration, coach
// devices, error-correction images) and the content-delivery files of the
// start-up chain (whitelist, models in use). Replies are handled on the main
// thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/HttpRequest.h"
#include "net/HttpDoor.h"
#include "foundation/SceneSingleton.h"
#include "net/WhitelistData.h"
#include "panels/AllErrorCorrectionImages.h"

class WebRequest : public qorvi::Common::SceneSingleton<WebRequest> {
public:
    // Settings of the content-delivery files. The base must be https; the CA
    // file (empty: the system store) adds a trust anchor, verification stays on.
    static constexpr const char* kContentDeliveryBaseSetting = "livemap.contentDeliveryBase";
    static constexpr const char* kContentDeliveryCaFileSetting = "livemap.contentDeliveryCaFile";
    static constexpr const char* kContentDeliveryTimeoutSetting = "livemap.contentDeliveryTimeout";
    static constexpr const char* kDefaultContentDeliveryBase = "https://cdn.device-service.invalid";
    static constexpr double kDefaultContentDeliveryTimeout = 10.0;
    static constexpr const char* kWhitelistPath = "/dist/robot/Android/School/PhoneScreenWhitelist.json";
    static constexpr const char* kModelsInUsePath = "/dist/robot/Android/School/ModelsConfig_InUse.json";

    // The device ids that belong to the coach.
    std::vector<std::string> CoachDeviceIDList;
    // The last error-correction images received.
    std::vector<AllErrorCorrectionImages> errorImageList;

    // GET the site configuration of AllState._schoolId.
    void GetScreenJson();
    // GET the devices of AllState._coachID.
    void GetCoachBelongDeviceIds();
    // POST for one student's course screenshots; `action` runs after every outcome.
    void GetAllErrorCorrectionImages(const std::string& userID, const std::string& courseKeyType,
                                     std::function<void()> action);

    // Reply handlers (a reply text as the service sends it).
    // False when the reply was not a readable site configuration with code 0.
    static bool OnScreenJson(const std::string& text);
    void OnCoachBelongDeviceIds(const std::string& text);

    // GET base + path + "?" + the local date and time (percent-encoded) from
    // the configured content-delivery base only, with its time-out and CA.
    // A base that is not https fails at once with a "scheme:" error (on the
    // main thread, like any other failure). A routine awaits `fetch->op`.
    static std::shared_ptr<net::HttpFetch> FetchContentDeliveryFile(const std::string& path);
    // The request FetchContentDeliveryFile sends; none (and `error`) for a base that is not https.
    static std::optional<engine::HttpRequest> ContentDeliveryRequest(const std::string& path, std::string* error);
    // The whitelist file's text read leniently; none when it is not a whitelist.
    static std::optional<WhitelistData> ReadWhitelist(const std::string& text);
};
