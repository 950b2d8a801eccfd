#pragma once
// The start-up patcher's server on loopback: "ServerInfo.xml" with the
// published versions under /dist/QorviSimulator/Development/, and each
// patch file under .../AssetBundles/<name>. A file can be set to answer with
// damaged bytes for its next N requests. Thread-safe.
//
//   devicesim::PatchServer patches;
//   patches.Publish({{"1.0", {{"1", "first", {{"a.ab", bytes, "Android"}}}}}});
//   settings.Set("patch.baseUrl", patches.BaseUrl());
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devicesim/Server.h"

namespace devicesim {

struct PatchFileSpec {
    PatchFileSpec(std::string n, std::string b, std::string p = "Android,IOS,Windows", float kb = 0,
                  std::string url = {})
        : name(std::move(n)), bytes(std::move(b)), platform(std::move(p)), sizeKb(kb), urlName(std::move(url)) {}
    std::string name;
    std::string bytes;
    std::string platform = "Android,IOS,Windows";
    float sizeKb = 0;          // 0: the bytes' size / 1024
    std::string urlName;       // empty: the name
};

struct PatchSpec {
    std::string version;
    std::string des;
    std::vector<PatchFileSpec> files;
};

struct PatchVersionSpec {
    std::string version;       // the application version
    std::vector<PatchSpec> patches;
};

class PatchServer {
public:
    explicit PatchServer(ServerOptions options = {});

    // Replaces what is published and registers every file.
    void Publish(const std::vector<PatchVersionSpec>& versions);
    // The next `times` requests of that file answer with damaged bytes.
    void CorruptNext(const std::string& urlName, int times);
    // Answers every request of the version file with this status instead.
    void FailServerInfo(int status);

    // Base address for "patch.baseUrl": "http://127.0.0.1:<port>".
    std::string BaseUrl() const;
    std::string ServerInfoXml() const;
    int FileRequests(const std::string& urlName) const;
    int ServerInfoRequests() const;
    Server& Http() { return server_; }

    static std::string Md5Hex(const std::string& bytes);
    static const char* kFolder;  // "/dist/QorviSimulator/Development"

private:
    Server server_;
    mutable std::mutex mutex_;
    std::string xml_;
    int serverInfoStatus_ = 200;
    int serverInfoRequests_ = 0;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> corrupt_;
    std::map<std::string, int> requests_;
};

}  // namespace devicesim
