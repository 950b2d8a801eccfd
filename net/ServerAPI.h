/*
 * Offers typed requests that differ in verb, body, signing and how they report failure. A signed
 * request picks its base address, calls Sign to renew the shared header table, hands both to a
 * NetworkManager and sends. The reply comes back through a lambda that turns the text into T with
 * Read and passes the value, or none, to the caller's callback. InitServerAPI should run before
 * the first request, since addresses and the APPID in the headers are taken from static state at
 * the time of the call.
 */
#pragma once
// Everything needed to reach the device service: API bases, WebSocket URL,
// the header table of the typed requests, endpoint paths, environment
// selection from the packaged settings "HttpUrl", the spoken-error table
// "AudioDate", and the typed request family over NetworkManager.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/Log.h"
#include "foundation/JsonHelper.h"
#include "foundation/Reflection.h"
#include "net/ClientSaltData.h"
#include "net/HttpErrorNotify.h"
#include "net/NetworkManager.h"
#include "net/ProjectEnvironment.h"
#include "net/TextTable.h"

namespace ServerCommon {

// Holds static members only, so all state is shared by the whole process. Nothing here takes a
// lock, so calls that change the addresses or the header table must not overlap with requests.
class ServerAPI {
public:
    ServerAPI() = delete;

    static std::string BASE_HOME_TEST;
    static std::string BASE_HOME_FORMAL;
    static std::string BASE_HOTFIX_FORMAL;
    // The base used by requests that name no other; InitServerAPI overwrites it, so the value read
    // depends on when a request is made.
    static std::string BASE_HOME_URL;
    // Scene-start hook; every callback added stays for the process.
    static inline std::function<void(const std::string&)> _loadSence;
    // Stays Formal until InitServerAPI has parsed the packaged table; scene 0 then selects Testing
    // and other scenes Formal.
    static inline ProjectEnvironment CurProjectEnvironment = ProjectEnvironment::Formal;
    static constexpr const char* LocalUrlData = "HttpUrl.json";
    // The two names below are keys of the header table, not values; Sign writes under both.
    static constexpr const char* AUTH_CODE = "authCode";
    static constexpr const char* HR = "hr";
    static constexpr const char* MY_PLATFORM = "Android";
    static std::string webScocketUrl;
    static inline std::string _carName;
    // The input of the latest GetHardWareJsonData call, and empty before the first one.
    static inline std::optional<ClientSaltData> clientSaltData;

    // Paths start with a slash because GetHardWareJsonData joins base and path with nothing in
    // between; a base address should therefore not end in one.
    static constexpr const char* GET_DEVICE_INFO = "/simulator/device-info";
    static constexpr const char* GET_APP_MESSAGE = "/simulator/hot-update";
    static constexpr const char* GET_RESOURCES_MESSAGE = "/simulator/resource-hot-update";
    static constexpr const char* GET_LOGIN_QRCODE = "/simulator/qr-info";
    static constexpr const char* FACE_DETECT_LOGIN = "/simulator/face-login";
    static constexpr const char* GET_DEVICE_CONFIG = "/simulator/device-config";
    static constexpr const char* GET_PLACE_POINT = "/robot/place-point-get";
    static constexpr const char* GET_BRAKESYS_PWD = "/robot/set/closeBrakeByPwd";
    static constexpr const char* GET_CARMODEL_COACHNAME = "/robot/set/getCoachAndCarModelByStudentId";
    static constexpr const char* GET_ROBOT_DEVICE_STATUS = "/robot/device-info";
    static constexpr const char* GET_COURSE_LIST = "/robot/course-list";
    static constexpr const char* GET_VIDEO_MEDIALIST = "/robot/media-list";
    // Same path as GET_PLACE_POINT; if the endpoint moves, both need the change.
    static constexpr const char* GET_Place_GetPoints = "/robot/place-point-get";
    static constexpr const char* GET_Robot_CourseList = "/robot/getRobotCourseList";
    static constexpr const char* GET_COURSESIMULATOR = "/simulator/course-record";
    // Same path as GET_COURSE_LIST, so the two must be changed together.
    static constexpr const char* GET_RobotCourseList = "/robot/course-list";
    static constexpr const char* GET_COURSESIMULATOR_LIST = "/simulator/course-list";
    static constexpr const char* GET_traintime = "/robot/get-traintime";
    static constexpr const char* GET_exceed = "/simulator/get-exceed";
    static constexpr const char* GET_detail = "/robot/get-course-detail";
    static constexpr const char* GET_ErrorList = "/robot/getRobotErrorListByPage";
    static constexpr const char* GET_ForecastPassRate = "/robot/getForecastPassRate";
    static constexpr const char* GET_RobotStudentStatistics = "/robot/getRobotStudentStatistics";
    static constexpr const char* Get_Car_Num = "/robot/screen-robot-count";
    static constexpr const char* GET_StudentBaseInfo = "/robot/getStudentBaseInfo";
    static constexpr const char* GET_LearnCarCourseHistory = "/robot/getLearnCarCourseHistory";

    // Reads the built-in values from the settings (before InitServerAPI's selection).
    static void ApplySettings();
    // Starts with ApplySettings itself, so no separate call is needed before it.
    static void InitServerAPI();
    static void ErrorAudio();
    // Built on first read with the APPID of that moment; shared with
    // NetworkManager's extra-header table.
    static const std::shared_ptr<TextTable>& HeaderParams();
    // Replaces the table for later requests; null makes the next HeaderParams call build a new
    // one.
    static void SetHeaderParams(std::shared_ptr<TextTable> table);
    static void SetHRStr();
    // The random source of SetHRStr: a value in [0, 999999).
    static inline std::function<int()> hrSource;
    static std::string httpConfigPath();
    static void GetHardWareEncryptedStringData(const std::string& method, const std::string& hr,
                                               const std::string& subPath,
                                               const std::function<void(const std::string&)>& callback);
    // The result is a hex digest of the JSON, despite the name.
    static std::string GetHardWareJsonData(const std::string& method, const std::string& hr,
                                           const std::string& subPath);
    static bool InternetConnectState();
    static void ShowNotice(HttpErrorNotify notify);
    static bool TrainFinishCheck();

    // Compares the whole text with NO_INTERNET, so a longer message that merely contains it counts
    // as ServerError.
    static HttpErrorNotify FailureKind(const std::string& text) {
        return text == qorvi::Manager::NetworkManager::NO_INTERNET ? HttpErrorNotify::NoInternet
                                                                  : HttpErrorNotify::ServerError;
    }

    // GET with query, signed; succesCallback gets none when the text does not read as T.
    template <class T>
    static void HttpReq(const std::string& subPath, const std::optional<TextTable>& paramters,
                        std::function<void(const std::optional<T>&)> succesCallback,
                        const std::optional<std::string>& baseHomeDiff = std::nullopt,
                        std::function<void(bool)> onRps = {}, double timeOut = 30) {
        // Only an absent override falls back to BASE_HOME_URL; an override holding empty text is
        // used as it is.
        std::string base = baseHomeDiff ? *baseHomeDiff : BASE_HOME_URL;
        // Must come before Create, which receives the header table that Sign has just updated.
        Sign("GET", subPath);
        auto manager = qorvi::Manager::NetworkManager::Create(base, HeaderParams());
        manager->SetTimeOut(timeOut);
        // The callbacks are captured by value, so they stay valid if the reply arrives after this
        // function has returned.
        manager->Send(qorvi::Manager::NetworkManager::KHttpMethodGet, subPath, paramters,
                      [succesCallback, onRps](qorvi::Manager::NetworkManager&, bool ok, const std::string& text) {
                          if (ok) {
                              engine::Log::Info("# ServerApI # Varnok Tips:Request txt=" + text);
                              std::optional<T> value = Read<T>(text);
                              if (succesCallback) succesCallback(value);
                          }
                          // Reports whether the request succeeded, not whether the text could be
                          // read: an unreadable reply gives succesCallback none and onRps true. It
                          // runs after succesCallback, and on a failed request it is the only one
                          // called.
                          if (onRps) onRps(ok);
                      });
    }

    // Signed GET whose callback runs for every outcome: a value with None, none with NoInternet or
    // ServerError when the request fails, and none with ServerError when the reply does not read
    // as T. A caller can therefore test either argument.
    template <class T>
    static void HttpParseDistribute(const std::string& subPath, const std::optional<TextTable>& paramters,
                                    std::function<void(const std::optional<T>&, HttpErrorNotify)> callback,
                                    const std::optional<std::string>& baseHomeDiff = std::nullopt) {
        std::string base = baseHomeDiff ? *baseHomeDiff : BASE_HOME_URL;
        Sign("GET", subPath);
        engine::Log::Info("http get pincode:" + HeaderParams()->ToJson(AUTH_CODE));
        qorvi::Manager::NetworkManager::Create(base, HeaderParams())
            ->Send(qorvi::Manager::NetworkManager::KHttpMethodGet, subPath, paramters,
                   [callback](qorvi::Manager::NetworkManager&, bool ok, const std::string& text) {
                       if (!ok) {
                           engine::Log::Error("Receive http Get error:" + text);
                           // Comes before the callback, so the notice step is finished when the
                           // caller starts handling the failure.
                           ShowNotice(FailureKind(text));
                           if (callback) callback(std::nullopt, FailureKind(text));
                           return;
                       }
                       std::optional<T> value = Read<T>(text, text + "/json parse failed");
                       // The request itself succeeded here, so an unreadable reply is the one way
                       // to reach ServerError at this point.
                       if (callback) callback(value, value ? HttpErrorNotify::None : HttpErrorNotify::ServerError);
                   });
    }

    // Signed POST of a ready-made body. The callback runs only with a value; a failed request or
    // an unreadable reply leaves it uncalled, so a caller that must learn of failures needs
    // NetReqDistribute instead.
    template <class T>
    static void HttpReq4Str(const std::string& subPath, const std::string& paramters,
                            std::function<void(const T&)> succesCallback,
                            const std::optional<std::string>& baseHomeDiff = std::nullopt) {
        std::string base = baseHomeDiff ? *baseHomeDiff : BASE_HOME_URL;
        Sign("POST", subPath);
        qorvi::Manager::NetworkManager::Create(base, HeaderParams())
            ->SendRawData(subPath, paramters,
                          [succesCallback](qorvi::Manager::NetworkManager&, bool ok, const std::string& text) {
                              if (!ok) return;
                              // Read has already logged the reason when the value is missing.
                              if (std::optional<T> value = Read<T>(text); value && succesCallback)
                                  succesCallback(*value);
                          });
    }

    // Signed POST with the same outcomes as HttpParseDistribute. The type of the second argument
    // selects the overload: a string is sent as the raw body and signed, while an optional
    // TextTable goes to the unsigned form version below.
    template <class T>
    static void NetReqDistribute(const std::string& subPath, const std::string& paramters,
                                 std::function<void(const std::optional<T>&, HttpErrorNotify)> callback,
                                 const std::optional<std::string>& baseHomeDiff = std::nullopt) {
        std::string base = baseHomeDiff ? *baseHomeDiff : BASE_HOME_URL;
        Sign("POST", subPath);
        engine::Log::Error("http post pincode:" + HeaderParams()->ToJson(AUTH_CODE));
        qorvi::Manager::NetworkManager::Create(base, HeaderParams())
            ->SendRawData(subPath, paramters,
                          [callback](qorvi::Manager::NetworkManager&, bool ok, const std::string& text) {
                              if (!ok) {
                                  engine::Log::Error("Receive http Post error:" + text);
                                  ShowNotice(FailureKind(text));
                                  if (callback) callback(std::nullopt, FailureKind(text));
                                  return;
                              }
                              std::optional<T> value = Read<T>(text, text + "/json parse failed");
                              if (callback)
                                  callback(value, value ? HttpErrorNotify::None : HttpErrorNotify::ServerError);
                          });
    }

    // Form POST to BASE_HOME_URL with the header table as it stands (not signed).
    template <class T>
    static void NetReqDistribute(const std::string& subPath, const std::optional<TextTable>& paramters,
                                 std::function<void(const std::optional<T>&, HttpErrorNotify)> callback) {
        // The table still carries "hr" and "authCode" from the last signed request, or empty
        // values if there was none. This overload takes no other base, and a failure reaches the
        // callback without a ShowNotice call.
        qorvi::Manager::NetworkManager::Create(BASE_HOME_URL, HeaderParams())
            ->Send(qorvi::Manager::NetworkManager::KHttpMethodPost, subPath, paramters,
                   [callback](qorvi::Manager::NetworkManager&, bool ok, const std::string& text) {
                       if (!ok) {
                           if (callback) callback(std::nullopt, FailureKind(text));
                           return;
                       }
                       std::optional<T> value = Read<T>(text, text + "/json parse failed");
                       if (callback) callback(value, value ? HttpErrorNotify::None : HttpErrorNotify::ServerError);
                   });
    }

    // Form POST that, like the table overload above, does not call Sign, but accepts another base
    // and logs both the reply and the kind of failure.
    template <class T>
    static void NewNetReqDistribute(const std::string& subPath, const std::optional<TextTable>& paramters,
                                    std::function<void(const std::optional<T>&, HttpErrorNotify)> callback,
                                    const std::optional<std::string>& basceHome = std::nullopt) {
        std::string base = basceHome ? *basceHome : BASE_HOME_URL;
        qorvi::Manager::NetworkManager::Create(base, HeaderParams())
            ->Send(qorvi::Manager::NetworkManager::KHttpMethodPost, subPath, paramters,
                   [callback](qorvi::Manager::NetworkManager&, bool ok, const std::string& text) {
                       if (!ok) {
                           // Worked out once, so the log line and the callback report the same
                           // kind.
                           HttpErrorNotify kind = FailureKind(text);
                           engine::Log::Error("网络请求失败:" + refl::EnumToString(kind));
                           if (callback) callback(std::nullopt, kind);
                           return;
                       }
                       engine::Log::Info("Data =" + text);
                       // The reply text doubles as the failure line, so an unreadable reply is
                       // logged again as an error, followed by the reason.
                       std::optional<T> value = Read<T>(text, text);
                       if (callback) callback(value, value ? HttpErrorNotify::None : HttpErrorNotify::ServerError);
                   });
    }

private:
    // New "hr" and the signature under "authCode".
    static void Sign(const std::string& method, const std::string& subPath);

    // Turns parse exceptions into none, so they do not travel up through the NetworkManager
    // callback that called it. The reason is logged in each case; failureLine adds a line before
    // it and is skipped when empty, as in HttpReq and HttpReq4Str.
    template <class T>
    static std::optional<T> Read(const std::string& text, const std::string& failureLine = {}) {
        try {
            // The view points into text without copying it, which works because text outlives the
            // call.
            return JsonHelper::ToObject<T>(std::optional<std::string_view>(text));
        } catch (const std::exception& e) {
            if (!failureLine.empty()) engine::Log::Error(failureLine);
            engine::Log::Error(e.what());
            return std::nullopt;
        }
    }
};

}  // namespace ServerCommon
