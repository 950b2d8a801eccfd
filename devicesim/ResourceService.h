#pragma once
// The resource service of a simulated school: answers the resource-list
// query with the school's packages (MD5 and size read from the served files
// at every query, so a test may replace a file between queries) and serves
// the package files themselves under kFilesPrefix.
//
//   devicesim::ResourceService resources(sim, packagesFolder);
//   resources.SetEntries(devicesim::ResourceService::ReadDescription(schoolJson));
//   resources.FailNext(3);    // the next three queries answer 500
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace devicesim {

class Server;

struct ResourceEntry {
    std::string id;
    int resourceType = 0;  // 0 car template, 1 school scene, 2 voice prompts
    std::string resourceKey;
    std::string resourceName;
    // The served file, relative to the folder; empty: resourceName.
    std::string file;
    // Overrides of what the list announces (default: the served file's MD5 / URL).
    std::optional<std::string> fileCheck;
    std::optional<std::string> resourceUrl;
};

class ResourceService {
public:
    static constexpr const char* kPath = "/robot/u3d/findPhoneScreenInit";
    static constexpr const char* kFilesPrefix = "/content/school/";

    // Registers the query and the file folder on `server`. The handlers keep
    // their own state, so the server may outlive this object.
    ResourceService(Server& server, std::string folder);
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    // The "resources" list of a school description (assets/school/school.json).
    // Throws std::runtime_error naming the file on a read or parse failure.
    static std::vector<ResourceEntry> ReadDescription(const std::string& path);
    // A JSON object {"description": path, "packages": folder} (a scenario's
    // "resources" member): registers the service with that description.
    static std::unique_ptr<ResourceService> Install(Server& server, const nlohmann::json& config);

    void SetEntries(std::vector<ResourceEntry> entries);
    std::vector<ResourceEntry> Entries() const;
    // The next `count` queries answer `status` with an error body.
    void FailNext(int count, int status = 500);
    // Good list replies wait this long before they are sent.
    void SetReplyDelay(std::chrono::milliseconds delay);
    // Queries answered so far (failed ones included).
    int QueryCount() const;
    // Where the list points for a served file.
    std::string FileUrl(const std::string& file) const;
    const std::string& Folder() const;

    // 32 lower-case hex digits; empty when the file cannot be read.
    static std::string FileMd5(const std::string& path);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace devicesim
