/*
 * Sends the live map's service requests and turns the replies into state that other code reads:
 * the site configuration goes to AllState, the coach's device ids and the error images to lists on
 * this object. These replies take effect only with code 0 and readable content, so a failed one
 * leaves the earlier values in place. The content-delivery files go another way: the request is
 * built and its scheme checked first, then it is handed to the shared fetch. The school and coach
 * ids are read from AllState at the moment of the call, so they must be set before it.
 */
#include "livemap/WebRequest.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/JsonDepth.h"
#include "engine/http/UrlEncode.h"
#include "foundation/DateTime.h"
#include "foundation/JsonHelper.h"
#include "foundation/ReflectJson.h"
#include "livemap/SiteConfiguration.h"
#include "net/AllState.h"
#include "net/HttpRquest.h"
#include "net/ServerAPI.h"
#include "net/TextTable.h"
#include "panels/GetAllErrorCorrectionImages.h"

namespace {

using ServerCommon::ServerAPI;

// "code" read as text: a number or a text member.
std::string CodeText(const nlohmann::json& j) {
    // Lets callers compare with "0" whether the service sends the number 0 or the text "0". A
    // missing or null code becomes an empty text and so counts as a failure.
    auto it = j.find("code");
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::optional<nlohmann::json> ParseObject(const std::string& text) {
    // Arrays and plain values are refused as well as broken text, so the handlers can look up
    // members without checking the type again.
    nlohmann::json j = engine::ParseBoundedJson(text);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// "true" / "false" in any case, blanks around ignored.
std::optional<bool> ParseBool(std::string text) {
    // Three outcomes: " True " gives true, "FALSE" gives false, and anything else, blank text
    // included, gives no value, so the caller can keep its present setting.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

}  // namespace

void WebRequest::GetScreenJson() {
    // The handler is static and writes only to AllState, so unlike the other requests this one
    // needs no handle to the object.
    HttpRquest::Instance().NewHttpGet(
        ServerAPI::BASE_HOME_TEST + "/robot/screen/multi/site/config/get", TextTable{{"jxId", AllState::_schoolId}},
        [](const std::string& text) { OnScreenJson(text); },
        TextTable{{"Content-Type", "application/form-data"}});
    engine::Log::Info("获取场景配置：");
}

bool WebRequest::OnScreenJson(const std::string& text) {
    std::optional<nlohmann::json> reply = ParseObject(text);
    if (!reply || CodeText(*reply) != "0") return false;
    SiteConfiguration config;
    try {
        auto it = reply->find("result");
        // Conversion may throw, so it fills a local first; AllState is written only after it has
        // succeeded. With code 0 and a missing or null result, the default configuration is
        // applied.
        if (it != reply->end() && !it->is_null()) config = refl::FromJsonValue<SiteConfiguration>(refl::Json(*it));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("获取场景配置：") + e.what());
        return false;
    }
    AllState::modelsConfig = config.infoItemVoList;
    // An unreadable flag leaves camera-area mode as it was.
    if (std::optional<bool> cam = ParseBool(config.camModeFlag)) AllState::isCam = *cam;
    engine::Log::Info("获取场景配置：" + reply->dump());
    return true;
}

void WebRequest::GetCoachBelongDeviceIds() {
    // The reply comes later, when this object may be gone; the handle then gives null and the
    // reply is dropped.
    engine::Handle<WebRequest> self(this);
    HttpRquest::Instance().NewHttpGet(
        ServerAPI::BASE_HOME_TEST + "/robot/getCoachBelongDeviceIds", TextTable{{"coachId", AllState::_coachID}},
        [self](const std::string& text) {
            if (WebRequest* live = self.Get()) live->OnCoachBelongDeviceIds(text);
        },
        TextTable{{"Content-Type", "application/form-data"}});
}

void WebRequest::OnCoachBelongDeviceIds(const std::string& text) {
    std::optional<nlohmann::json> reply = ParseObject(text);
    if (!reply || CodeText(*reply) != "0") return;
    std::vector<std::string> ids;
    auto it = reply->find("result");
    if (it != reply->end() && it->is_array()) {
        // Ids may arrive as numbers: 17 becomes "17". Strings are taken with get because dump
        // would add quotation marks, and the id would no longer match a car's name.
        for (const auto& v : *it) ids.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    }
    // The list is replaced, not extended, so a code 0 reply without an array empties it.
    CoachDeviceIDList = std::move(ids);
    engine::Log::Info("v2.1获取教练绑定设备ID：" + nlohmann::json(CoachDeviceIDList).dump());
}

void WebRequest::GetAllErrorCorrectionImages(const std::string& userID, const std::string& courseKeyType,
                                             std::function<void()> action) {
    nlohmann::ordered_json body;
    body["userId"] = userID;
    body["courseKeyType"] = courseKeyType;
    engine::Handle<WebRequest> self(this);
    // The leading :: is needed because inside the class the plain name means this method, not the
    // reply type. `action` is handed over apart from the reply handler, so the early return on a
    // non-zero code does not skip it.
    HttpRquest::Instance().HttpPost<::GetAllErrorCorrectionImages>(
        ServerAPI::BASE_HOME_TEST + "/robot/errorCorrection/getAllErrorCorrectionImages", body.dump(),
        [self](const ::GetAllErrorCorrectionImages& reply, const engine::HttpRequest&, const engine::HttpResult&) {
            engine::Log::Info("v2.1获取练车错误图片：" + JsonHelper::ToJsonStr(reply));
            if (reply.code != 0) return;
            if (WebRequest* live = self.Get()) live->errorImageList = reply.result;
        },
        std::move(action), TextTable{{"Content-Type", "application/json"}});
}

std::optional<engine::HttpRequest> WebRequest::ContentDeliveryRequest(const std::string& path, std::string* error) {
    const engine::Settings& settings = engine::Settings::Main();
    std::string base = settings.GetString(kContentDeliveryBaseSetting, kDefaultContentDeliveryBase);
    // Eight characters are the length of the scheme with its slashes. Only this copy is
    // lower-cased, so an upper-case scheme passes and the base itself keeps its spelling; a
    // shorter base simply fails the comparison.
    std::string scheme = base.substr(0, std::min<std::size_t>(base.size(), 8));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "https://") {
        // The whitelist grants identities: never from an unauthenticated source.
        if (error) *error = "scheme: the content-delivery base is not https";
        return std::nullopt;
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The changing time in the query keeps a cache that goes by the full address from answering
    // with an older file.
    engine::HttpRequest request =
        engine::HttpRequest::Get(base + path + "?" + engine::UrlEncode(DateTime::Now().ToString()));
    // A redirect could lead to an address that has not been through the scheme check above.
    request.followRedirects = false;
    request.Timeout(settings.GetDouble(kContentDeliveryTimeoutSetting, kDefaultContentDeliveryTimeout));
    request.caFile = settings.GetString(kContentDeliveryCaFileSetting);
    return request;
}

std::shared_ptr<net::HttpFetch> WebRequest::FetchContentDeliveryFile(const std::string& path) {
    std::string error;
    std::optional<engine::HttpRequest> request = ContentDeliveryRequest(path, &error);
    // A refused base also comes back as a fetch, so the caller waits for it and reads the error
    // like any other.
    if (!request) return net::HttpDoor::Failed(error);
    return HttpRquest::Instance().Fetch(std::move(*request));
}

std::optional<WhitelistData> WebRequest::ReadWhitelist(const std::string& text) {
    try {
        return JsonHelper::ToObject<WhitelistData>(std::optional<std::string_view>(text));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("whitelist: ") + e.what());
        // No value, rather than an empty whitelist, so the caller can tell an unreadable file from
        // one without entries.
        return std::nullopt;
    }
}
