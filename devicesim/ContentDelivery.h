#pragma once
// The content-delivery service of a simulated school: the per-school files
// the map fetches by GET under "/dist/robot/Android/School/" (phone-screen
// whitelist, models in use, dashed-line table). Meant for a TLS server
// (ServerOptions{.tls = true}), since the screen only fetches them over https.
//
//   devicesim::Server cdn(devicesim::ServerOptions{.tls = true});
//   devicesim::ContentDelivery files(cdn);
//   files.SetFile(devicesim::ContentDelivery::kWhitelist, json);
//   files.FailNext(devicesim::ContentDelivery::kWhitelist, 1);   // next GET answers 500
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace devicesim {

class Server;

class ContentDelivery {
public:
    static constexpr const char* kWhitelist = "/dist/robot/Android/School/PhoneScreenWhitelist.json";
    static constexpr const char* kModelsInUse = "/dist/robot/Android/School/ModelsConfig_InUse.json";
    static constexpr const char* kDashedLines = "/dist/robot/Android/School/RobotGenerateMapData.json";

    // Registers the three paths on `server`; a file not set answers 404.
    // The handlers keep their own state, so the server may outlive this object.
    explicit ContentDelivery(Server& server);
    ~ContentDelivery();
    ContentDelivery(const ContentDelivery&) = delete;
    ContentDelivery& operator=(const ContentDelivery&) = delete;

    // A scenario's "contentDelivery" member: {"whitelist": JSON, "modelsInUse":
    // JSON, "dashedLines": JSON}, each optional.
    static std::unique_ptr<ContentDelivery> Install(Server& server, const nlohmann::json& config);

    void SetFile(const std::string& path, std::string body);
    void RemoveFile(const std::string& path);
    // The next `count` GETs of `path` answer `status`.
    void FailNext(const std::string& path, int count, int status = 500);
    // GETs of `path` answered so far (failed ones included).
    int GetCount(const std::string& path) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace devicesim
