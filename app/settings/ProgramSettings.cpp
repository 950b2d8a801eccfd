// Every setting groundscreen reads.
//
// To add a key:
//   1. Give it a constant beside the code that reads it (as NetSettings.h or
//      ResFixManager.h do), with its default constant next to it.
//   2. Add one line below in the section of its subsystem:
//        .Add(Owner::kMyKey, Text(Owner::kDefaultMyKey), "what it changes, in one line")
//      `.Secret(...)` for a password or service key (never logged, never printed);
//      `.FilledFrom(...)` for a key that repeats another one unless set on its own.
//   3. Regenerate the page: build, then run
//        build/app/groundscreen --print-settings --markdown > docs/settings.md
//      (the settings_page test fails while the page is out of date).
// A key read but not listed here logs "... is read but not in the settings
// table" when first read, and a settings file or command line naming it is
// refused, so a forgotten line shows in the first run.
#include "app/settings/ProgramSettings.h"

#include <charconv>
#include <string>

#include "app/DisplayOptions.h"
#include "app/Speakers.h"

#include "content/ResFixManager.h"
#include "engine/app/LogText.h"
#include "engine/app/LogThrottle.h"
#include "engine/http/HttpClient.h"
#include "engine/text/Font.h"
#include "foundation/AES.h"
#include "livemap/CarController.h"
#include "livemap/WebRequest.h"
#include "managers/IPManager.h"
#include "net/NetSettings.h"
#include "panels/SetMessageToText.h"
#include "vehicle/car/CarModel.h"

#ifndef GS_VERSION
// Used when the build passes no version. Both the default of the "version" key and ProgramVersion
// read this macro, so they agree.
#define GS_VERSION "0.0.0"
#endif

namespace groundscreen {
namespace {

// The Text overloads turn default constants of different types into the strings the table takes.
// Null gives an empty string here, because building a std::string from a null pointer is
// undefined.
std::string Text(const char* s) { return s ? s : ""; }
// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 0.5 gives "0.5" and 10.0 gives "10". A float is widened first and shows its
// extra digits, so 0.1f would give "0.10000000149011612"; keep fractional defaults as double.
std::string Text(double v) {
    char buf[64];
    // The shortest form of a double takes at most 24 characters, so 64 are plenty. to_chars writes
    // no terminating zero, hence the string is built from the range up to p.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // After an error the buffer's content is unspecified, so the value is formatted again by
    // to_string, with six fixed decimals: 0.5 would read "0.500000".
    return ec == std::errc() ? std::string(buf, p) : std::to_string(v);
}
// Needed for int constants: without it an int converts equally well to long and to double, and the
// call doesn't compile.
std::string Text(int v) { return std::to_string(v); }
// Byte limits are cast to long to choose this overload. A std::size_t passed directly would fit
// int, long and double equally well and be refused as ambiguous.
std::string Text(long v) { return std::to_string(v); }

// Fills the table one section at a time, each section being one chained statement. FilledFrom
// takes the key, its own default, the key it repeats and the description, with an optional
// function last that converts the source's value. Throughout the table a source key is listed
// above the keys that draw on it.
engine::SettingsTable Build() {
    engine::SettingsTable t;
    // An empty default here stands for a value that can't be written as a constant, such as a
    // folder that depends on the user; the description then gives the rule. LoadSettings turns the
    // named platform option into just IPhonePlayer or Android, so another name must be given
    // through the key itself, for instance in a settings file.
    t.Section("Application")
        .Add("platform", "Android", "runtime platform, by name (Android, IPhonePlayer, LinuxPlayer...) or code; --platform sets it")
        .Add("version", GS_VERSION, "version the screen reports to the services")
        .Add("deviceModel", "", "device model the screen reports")
        .Add("deviceUniqueIdentifier", "", "device id (default: 32 hex digits made once, kept in <data>/device-id)")
        .Add("persistentDataPath", "", "data folder: downloads, preferences (default $XDG_DATA_HOME/groundscreen); --data sets it")
        .Add("temporaryCachePath", "", "cache folder (default $XDG_CACHE_HOME/groundscreen)")
        .Add("packagedDataPath", "",
             "packaged folder (default <exe>/../share/groundscreen/assets, else the source tree's assets); --packaged sets it")
        .Add("targetFrameRate", "-1", "frames per second of the loop (-1: the loop's own choice)")
        .Add("fontPath", Text(engine::text::Font::kDefaultPath), "font file drawn texts use")
        .Add("app.frameLogSeconds", "0", "log the frame count every this many seconds of engine time (0: never; load runs)");

    // The pointer's idle time follows the constant in CursorIdle, while the sample count and the
    // volume have their defaults written out here.
    t.Section("Display and sound")
        .Add(kMultisamplingKey, "0",
             "samples per pixel of the window and the headless frames (0: none, else 2 to 16; 4 with a GPU)")
        .Add(kCursorHideSecondsKey, Text(engine::window::CursorIdle::kDefaultIdleSeconds),
             "seconds without movement before the window hides the pointer (0: never hides)")
        .Add(kOutputVolumeKey, "1", "volume of the sound device, from 0 to 1");

    // StartLog passes fallbacks of its own for the level, size and count, so a changed default
    // must be changed there too: 10485760 is its 10 * 1024 * 1024. It also limits what these keys
    // accept: at least 1024 bytes, and 0 to 100 rotated files.
    t.Section("Logs")
        .Add("log.level", "info", "lowest level written: debug, info, warning or error; --log-level sets it")
        .Add("log.file", "", "also write the log to this file (empty: standard error only); --log-file sets it")
        .Add("log.fileMaxBytes", "10485760", "size at which the log file is rotated")
        .Add("log.fileCount", "3", "rotated log files kept besides the current one")
        .Add("log.maxTextBytes", Text(static_cast<long>(engine::kMaxShownTextBytes)),
             "bytes of a logged or shown service text before it is cut (at least 64)")
        .Add("log.repeatIntervalSeconds", Text(engine::kLogRepeatIntervalSeconds),
             "seconds between two lines of a repeated warning (the count held back is logged with the next)");

    t.Section("Service")
        .Add(NetSettings::kServiceBase, "",
             "base URL of the school's device service (http://host:port); wins over the packaged environment table "
             "and fills every service URL below that is not set on its own")
        .FilledFrom(NetSettings::kServiceWebSocketUrl, "", NetSettings::kServiceBase,
                    "WebSocket URL of the device service (default: service.base as ws:// or wss:// with /ws)",
                    WebSocketUrlFor)
        .Add(NetSettings::kAppId, Text(NetSettings::kDefaultAppId), "application id sent to the device service")
        .Secret(NetSettings::kReviewToken, Text(NetSettings::kDefaultReviewToken), "review token of the device service")
        .Secret(NetSettings::kAuthCodeText, Text(NetSettings::kDefaultAuthCodeText), "text the request auth codes are made from")
        .FilledFrom(NetSettings::kBaseHomeTest, Text(NetSettings::kDefaultBaseHomeTest), NetSettings::kServiceBase,
                    "device service base of the test environment")
        .FilledFrom(NetSettings::kBaseHomeFormal, Text(NetSettings::kDefaultBaseHomeFormal), NetSettings::kServiceBase,
                    "device service base of the formal environment")
        .Add(NetSettings::kBaseHotfixFormal, Text(NetSettings::kDefaultBaseHotfixFormal), "hot-fix file base of the formal environment")
        .FilledFrom(NetSettings::kWebSocketUrl, Text(NetSettings::kDefaultWebSocketUrl), NetSettings::kServiceWebSocketUrl,
                    "WebSocket URL of the device service")
        .FilledFrom(NetSettings::kApiBaseUrl, Text(NetSettings::kDefaultBaseHomeFormal), NetSettings::kServiceBase,
                    "base of the typed requests in the formal environment")
        .FilledFrom(NetSettings::kTestUrl, Text(NetSettings::kDefaultBaseHomeTest), NetSettings::kServiceBase,
                    "base of the typed requests in the test environment")
        .Add("http.maxReplyBytes", Text(static_cast<long>(engine::HttpClientOptions::kDefaultMaxReplyBytes)),
             "largest HTTP reply body kept in memory (downloads to a file are not capped)")
        .Add(NetSettings::kReconnectMinSpacing, Text(NetSettings::kDefaultReconnectMinSpacing),
             "seconds between the starts of two socket connection attempts")
        .Add("net.reachability", "lan", "network the screen reports: lan, carrier or none")
        .Add("ping.mode", "auto", "how addresses are probed: auto (ICMP, else TCP), icmp or tcp")
        .Add("ping.probePort", "443", "TCP port of the TCP probe")
        .Add("httpdns.resolverA", "119.29.29.29", "first HTTP-DNS resolver address")
        .Add("httpdns.resolverB", "182.254.116.116", "second HTTP-DNS resolver address")
        .Add("logTracker.enable", "false", "send log reports to the log service")
        .Add("logTracker.serviceAddr", "log.cloud-service.invalid", "address of the log service");

    // Mind the names: kDefaultSchoolId is a key, and its default is kDefaultSchoolIdValue, whereas
    // the other kDefault constants here hold defaults. Only the test query service follows the
    // service base; the formal one keeps its own default. Resource, patch and content delivery
    // downloads each have their own trust anchor and time limits, so a change to one group leaves
    // the others as they were.
    t.Section("Content")
        .Add(ResFixManager::kApiBaseFormal, Text(ResFixManager::kDefaultApiBaseFormal),
             "resource query service of the formal environment")
        .FilledFrom(ResFixManager::kApiBaseTest, Text(ResFixManager::kDefaultApiBaseTest), NetSettings::kServiceBase,
                    "resource query service of the test environment")
        .Add(ResFixManager::kDefaultSchoolId, Text(ResFixManager::kDefaultSchoolIdValue),
             "school whose resources are asked for before the host names one")
        .Add(ResFixManager::kSoftVersion, "", "software version sent with the resource query (default: version)")
        .Add(ResFixManager::kQueryTimeout, Text(ResFixManager::kDefaultQueryTimeout), "seconds a resource query may take")
        .Add(ResFixManager::kConnectTimeout, Text(ResFixManager::kDefaultConnectTimeout), "seconds to connect for a download")
        .Add(ResFixManager::kLowSpeedBytes, Text(ResFixManager::kDefaultLowSpeedBytes),
             "bytes per second below which a download counts as stalled")
        .Add(ResFixManager::kLowSpeedSeconds, Text(ResFixManager::kDefaultLowSpeedSeconds),
             "seconds a stalled download may last before it is dropped")
        .Add(ResFixManager::kCaFile, "", "extra trust anchor (PEM file) for the resource downloads")
        .Add("patch.baseUrl", "http://patch-test.qorvi.local", "base of the patch files")
        .Add("patch.caFile", "", "extra trust anchor (PEM file) for the patch files")
        .Add("patch.connectTimeout", "10", "seconds to connect for a patch file")
        .Add("patch.lowSpeedTime", "30", "seconds a stalled patch download may last")
        .Add(WebRequest::kContentDeliveryBaseSetting, Text(WebRequest::kDefaultContentDeliveryBase),
             "base of the content delivery network (map lists, correction images)")
        .Add(WebRequest::kContentDeliveryCaFileSetting, "", "extra trust anchor (PEM file) for the content delivery network")
        .Add(WebRequest::kContentDeliveryTimeoutSetting, Text(WebRequest::kDefaultContentDeliveryTimeout),
             "seconds a content delivery request may take");

    // The weather and public address services have empty defaults, which keeps them off until a
    // base is configured. The weather key is entered as a secret, so LoadSettings marks it before
    // it reads any value.
    t.Section("Map and cars")
        .Add(CarController::kQueueMaxKey, Text(CarController::kDefaultQueueMax),
             "motion samples a car keeps queued before the oldest are dropped")
        .Add("weatherServiceUrl", "", "weather service base (https unless a scheme is given; empty: no weather)")
        .Secret("weatherServiceKey", "", "key of the weather service")
        .Add(qorvi::Manager::IPManager::kPublicIpServiceUrl, "", "service that answers the public address (empty: not asked)");

    // Setting the service base moves speech synthesis along with it, unless the speech base is set
    // on its own. The app id is not derived and has to be set separately.
    t.Section("Voice")
        .FilledFrom(SetMessageToText::kSpeechBaseUrlKey, Text(SetMessageToText::kDefaultSpeechBaseUrl), NetSettings::kServiceBase,
                    "speech synthesis service base")
        .Secret(SetMessageToText::kSpeechAppIdKey, Text(SetMessageToText::kDefaultSpeechAppId), "app id of the speech service");

    // A default-constructed Config supplies the defaults, so the table shows the values AES itself
    // starts from and no second copy has to be kept in step.
    const AES::Config aes;
    t.Section("Encryption")
        .Add("aes.salt", aes.saltBase64, "salt of the key derivation (base64)")
        .Add("aes.iv", aes.ivBase64, "initial vector (base64)")
        .Add("aes.iterations", Text(aes.iterations), "iterations of the key derivation");
    return t;
}

}  // namespace

// The table is built on the first call, and later calls return the same object. Initialisation of
// a local static runs once even when several threads arrive together.
const engine::SettingsTable& ProgramSettings() {
    // Only the pointer is static and the table is never deleted, so destructors of other static
    // objects can still read it while the program exits.
    static const engine::SettingsTable* table = new engine::SettingsTable(Build());  // read until exit
    return *table;
}

// The view points at a string literal and stays valid for the whole run. It doesn't read the
// "version" key, so setting that key leaves this result unchanged.
std::string_view ProgramVersion() { return GS_VERSION; }

std::string WebSocketUrlFor(const std::string& serviceBase) {
    std::string base = serviceBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.rfind("https://", 0) == 0) base = "wss://" + base.substr(8);
    else if (base.rfind("http://", 0) == 0) base = "ws://" + base.substr(7);
    return base + "/ws";
}

}  // namespace groundscreen
