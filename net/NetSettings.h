#pragma once
// Built-in ids, tokens, signing text and base URLs of the connection are
// settings (engine::Settings::Main()); the values below are the defaults.
// The token and the signing text are marked secret so they never reach a log.
#include <string>

class NetSettings {
public:
    NetSettings() = delete;

    // A school's own service: fills the service URLs not set on their own and
    // wins over the packaged environment table (ServerAPI::InitServerAPI).
    static constexpr const char* kServiceBase = "service.base";
    static constexpr const char* kServiceWebSocketUrl = "service.webSocketUrl";
    static constexpr const char* kAppId = "net.appId";
    static constexpr const char* kReviewToken = "net.reviewToken";
    static constexpr const char* kAuthCodeText = "net.authCodeText";
    static constexpr const char* kBaseHomeTest = "net.baseHomeTest";
    static constexpr const char* kBaseHomeFormal = "net.baseHomeFormal";
    static constexpr const char* kBaseHotfixFormal = "net.baseHotfixFormal";
    static constexpr const char* kWebSocketUrl = "net.webSocketUrl";
    static constexpr const char* kApiBaseUrl = "net.apiBaseUrl";   // NetworkManager.KApiBaseUrl
    static constexpr const char* kTestUrl = "net.testUrl";         // NetworkManager.TestUrl
    // Seconds between the starts of two connection attempts after a close.
    static constexpr const char* kReconnectMinSpacing = "reconnectMinSpacing";

    static constexpr const char* kDefaultAppId = "gs0000000000000000";
    static constexpr const char* kDefaultReviewToken = "00000000000000000000000000000000";
    static constexpr const char* kDefaultAuthCodeText = "placeholder value for auth codes";
    static constexpr const char* kDefaultBaseHomeTest = "https://test-api.device-service.invalid";
    static constexpr const char* kDefaultBaseHomeFormal = "https://api.device-service.invalid";
    static constexpr const char* kDefaultBaseHotfixFormal = "https://cdn.device-service.invalid";
    static constexpr const char* kDefaultWebSocketUrl = "ws://test-api.device-service.invalid/ws";
    static constexpr double kDefaultReconnectMinSpacing = 1.0;

    static std::string Get(const char* key, const char* fallback);
    static double ReconnectMinSpacing();
    // Marks the secret keys (idempotent).
    static void MarkSecrets();
};
