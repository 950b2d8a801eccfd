/*
 * Sets up and signs the traffic to the device service. ApplySettings loads base values from the
 * settings, InitServerAPI lays the chosen entry of the packaged table over them, and a configured
 * service base goes on top. Requests share one header table, built on first use; Sign writes a
 * fresh "hr" and then the auth code into it just before a request is made. The remaining functions
 * load the spoken-error table, digest the client data and look at the local network interfaces.
 */
#include "net/ServerAPI.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>

#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Resources.h"
#include "net/AllState.h"
#include "net/ApplicationData.h"
#include "net/ErrorAudio.h"
#include "net/LogRedaction.h"
#include "net/NetSettings.h"
#include "net/UrlData.h"

namespace ServerCommon {

std::string ServerAPI::BASE_HOME_TEST = NetSettings::kDefaultBaseHomeTest;
std::string ServerAPI::BASE_HOME_FORMAL = NetSettings::kDefaultBaseHomeFormal;
std::string ServerAPI::BASE_HOTFIX_FORMAL = NetSettings::kDefaultBaseHotfixFormal;
std::string ServerAPI::BASE_HOME_URL = NetSettings::kDefaultBaseHomeTest;
std::string ServerAPI::webScocketUrl = NetSettings::kDefaultWebSocketUrl;

namespace {
// Holds null until HeaderParams builds the table. Being a function-local static, it is ready even
// when called while other statics are still being initialised.
std::shared_ptr<TextTable>& HeaderTable() {
    static std::shared_ptr<TextTable> table;
    return table;
}
}  // namespace

// Puts every address back to its configured or default value, so a later call also undoes what
// InitServerAPI picked from the packaged table. BASE_HOME_URL starts out equal to the test base.
void ServerAPI::ApplySettings() {
    LogRedaction::Install();
    ApplicationData::ApplySettings();
    BASE_HOME_TEST = NetSettings::Get(NetSettings::kBaseHomeTest, NetSettings::kDefaultBaseHomeTest);
    BASE_HOME_FORMAL = NetSettings::Get(NetSettings::kBaseHomeFormal, NetSettings::kDefaultBaseHomeFormal);
    BASE_HOTFIX_FORMAL = NetSettings::Get(NetSettings::kBaseHotfixFormal, NetSettings::kDefaultBaseHotfixFormal);
    BASE_HOME_URL = BASE_HOME_TEST;
    webScocketUrl = NetSettings::Get(NetSettings::kWebSocketUrl, NetSettings::kDefaultWebSocketUrl);
}

// Later sources win: settings, then the packaged table, then the service base. When the table is
// absent, unreadable or has no entry for the scene, the addresses from ApplySettings stay in
// force.
void ServerAPI::InitServerAPI() {
    ApplySettings();
    std::optional<std::string> text = engine::Resources::LoadText("HttpUrl");
    if (!text || text->empty()) {
        engine::Log::Error("加载HttpUrl失败");
    } else {
        // Parsing finishes before any address is assigned, so text that does not parse leaves none
        // of them half replaced.
        try {
            UrlData data = JsonHelper::ToObject<UrlData>(std::optional<std::string_view>(*text));
            engine::Log::Error("!!!!!!!!!" + std::to_string(AllState::_nowScene));
            CurProjectEnvironment = AllState::_nowScene == 0 ? ProjectEnvironment::Testing : ProjectEnvironment::Formal;
            // The scene number is a direct index into the table. With two entries, scenes 0 and 1
            // are accepted while 2 fails because 2 >= 2. CurProjectEnvironment is already set by
            // then, even for an index that is turned down.
            if (AllState::_nowScene < 0 || static_cast<std::size_t>(AllState::_nowScene) >= data.httpAndWSUrls.size()) {
                engine::Log::Error("加载HttpUrl失败");
            } else {
                const HttpAndWSUrl& e = data.httpAndWSUrls[static_cast<std::size_t>(AllState::_nowScene)];
                BASE_HOME_TEST = e.httpUrl;
                BASE_HOME_URL = e.httpUrl;
                BASE_HOTFIX_FORMAL = e.hotFixUrl;
                webScocketUrl = e.websocketUrl;
                // A header table that is already built keeps the earlier id, so this has to happen
                // before the first HeaderParams call.
                ApplicationData::APPID = e.appid;
                _carName = e.carName;
                AllState::_trainingParametersUrl = e.trainingParameters;
                AllState::_minParametersUrl = e.minParametersUrl;
            }
        } catch (const std::exception& ex) {
            engine::Log::Error("加载HttpUrl失败");
            engine::Log::Error(ex.what());
        }
    }
    // The school's own service, when configured, wins over the packaged table.
    const std::string serviceBase = NetSettings::Get(NetSettings::kServiceBase, "");
    // Replaces the test and current bases, but not the hotfix base, APPID or parameter addresses.
    // Without a configured service socket, the socket address chosen above stays.
    if (!serviceBase.empty()) {
        BASE_HOME_TEST = serviceBase;
        BASE_HOME_URL = serviceBase;
        const std::string socket = NetSettings::Get(NetSettings::kServiceWebSocketUrl, "");
        if (!socket.empty()) webScocketUrl = socket;
    }
    // Logged after all overrides, so these lines show the values in effect.
    engine::Log::Info("当前httpUrl:" + BASE_HOME_URL);
    engine::Log::Info("当前websocketUrl:" + webScocketUrl);
    engine::Log::Info("当前appid:" + ApplicationData::APPID);
    engine::Log::Info("当前UrlType:" + refl::EnumToString(CurProjectEnvironment));
    engine::Log::Info("当前carName:" + _carName);
}

// Fills AllState::_errorAudioDic, which maps a description to its key. Entries are added and never
// cleared, so a second call keeps what the first one loaded.
void ServerAPI::ErrorAudio() {
    std::optional<std::string> text = engine::Resources::LoadText("AudioDate");
    if (!text || text->empty()) {
        engine::Log::Error("Varnok Tips: Local Json Config Read Load Error file:AudioDate");
    } else {
        try {
            refl::Json root = refl::Json::parse(*text);
            const refl::Json& list = root.at("audioErrorDate");
            // A missing list makes at() throw and a wrong type throws here; both end in the one
            // catch below, before any entry is added.
            if (!list.is_array()) throw std::runtime_error("audioErrorDate is not a list");
            for (const refl::Json& item : list) {
                // A missing or non-text field becomes empty text, so one odd entry does not stop
                // the rest from loading.
                std::string des = item.contains("des") && item["des"].is_string() ? item["des"].get<std::string>() : "";
                std::string key = item.contains("key") && item["key"].is_string() ? item["key"].get<std::string>() : "";
                AllState::_errorAudioDic.emplace(des, key);   // the first entry of a description wins
            }
        } catch (const std::exception&) {
            engine::Log::Error("读取Resource文件夹下 AudioDate 配置文件出错,请检查");
        }
    }
    engine::Log::Info("AudioDate:" + BASE_HOME_URL);
    engine::Log::Info(JsonHelper::ToJsonStr(AllState::_errorAudioDic));
}

// "hr" and "authCode" start empty and are filled by Sign. The same device id is sent under two
// names, "hdeviceid" and "himei". Callers get the shared table itself, so a Set on it is seen by
// everyone who holds it.
const std::shared_ptr<TextTable>& ServerAPI::HeaderParams() {
    std::shared_ptr<TextTable>& table = HeaderTable();
    if (!table) {
        std::string id = engine::SystemInfo::deviceUniqueIdentifier();
        table = std::make_shared<TextTable>(TextTable{{"appid", ApplicationData::APPID},
                                                      {"happid", ApplicationData::APPID},
                                                      {"hproductid", ApplicationData::PRODUCTID},
                                                      {HR, ""},
                                                      {AUTH_CODE, ""},
                                                      {"hdeviceid", id},
                                                      {"himei", id}});
    }
    return table;
}

// Passing null drops the table, and the next HeaderParams call builds a new one with the APPID
// then current.
void ServerAPI::SetHeaderParams(std::shared_ptr<TextTable> table) { HeaderTable() = std::move(table); }

// Zero padding keeps the text six digits wide: 42 becomes "000042". The largest built-in draw is
// 999998, as the distribution includes both ends, so six digits and the closing zero fit in the
// eight bytes.
void ServerAPI::SetHRStr() {
    int value;
    if (hrSource) {
        value = hrSource();
    } else {
        // Seeded once and kept between calls, so each call draws the next number of the same
        // sequence.
        static std::mt19937 engine{std::random_device{}()};
        value = std::uniform_int_distribution<int>(0, 999998)(engine);
    }
    char text[8];
    std::snprintf(text, sizeof text, "%06d", value);
    HeaderParams()->Set(HR, text);
}

std::string ServerAPI::httpConfigPath() { return engine::Application::packagedDataPath() + "/" + LocalUrlData; }

// Runs the callback before returning. Sign relies on this: the code is in the header table by the
// time the request is created.
void ServerAPI::GetHardWareEncryptedStringData(const std::string& /*method*/, const std::string& /*hr*/,
                                               const std::string& /*subPath*/,
                                               const std::function<void(const std::string&)>& callback) {
    NetSettings::MarkSecrets();
    if (callback) callback(NetSettings::Get(NetSettings::kAuthCodeText, NetSettings::kDefaultAuthCodeText));
}

// Returns the MD5 digest of the JSON text as lower-case hex, not the JSON itself. A change in that
// text, even in field order, gives a different result. The input is also kept in clientSaltData.
std::string ServerAPI::GetHardWareJsonData(const std::string& method, const std::string& hr, const std::string& subPath) {
    ClientSaltData data;
    data.method = method;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : data.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    data.url = BASE_HOME_URL + subPath;
    data.hr = hr;
    data.hdeviceid = engine::SystemInfo::deviceUniqueIdentifier();
    data.happid = ApplicationData::APPID;
    data.happver = engine::Application::version();
    clientSaltData = data;
    std::string json = JsonHelper::ToJsonStr(data);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(json.data(), json.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: byte 0x3f gives "3" and then "f", so the 16 bytes of MD5 make 32
        // characters.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// Looks only at local interface addresses and sends nothing. The last IPv4 address in the list
// decides: the result is false when its text starts with "127". IPv6 addresses are logged but do
// not count.
bool ServerAPI::InternetConnectState() {
    std::string lastV4;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            // An interface can be listed without an address, and reading its family would then
            // follow a null pointer.
            if (!a->ifa_addr) continue;
            // Sized for the longer IPv6 form, so both families fit.
            char text[INET6_ADDRSTRLEN] = {};
            if (a->ifa_addr->sa_family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
                engine::Log::Error(std::string("ip4 : ") + text);
                lastV4 = text;
            } else if (a->ifa_addr->sa_family == AF_INET6) {
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text);
                engine::Log::Error(std::string("ip6 : ") + text);
            }
        }
        freeifaddrs(list);
    }
    return lastV4.compare(0, 3, "127") != 0;
}

void ServerAPI::ShowNotice(HttpErrorNotify /*notify*/) { (void)InternetConnectState(); }

bool ServerAPI::TrainFinishCheck() {
    (void)InternetConnectState();
    return InternetConnectState();
}

// The order matters: the new "hr" is stored first, then read back and passed on with the method
// and path, and the resulting code is stored last. Both values go into the shared table, replacing
// those of the previous request.
void ServerAPI::Sign(const std::string& method, const std::string& subPath) {
    SetHRStr();
    std::string hr = HeaderParams()->Get(HR).value_or("");
    GetHardWareEncryptedStringData(method, hr, subPath,
                                   [](const std::string& code) { HeaderParams()->Set(AUTH_CODE, code); });
}

}  // namespace ServerCommon
