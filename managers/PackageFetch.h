#pragma once
// Opens a content package from a local path (read directly, on a worker) or
// an http(s) URL (fetched with the HTTP client, then opened from memory).
// Other URL schemes are refused by the HTTP client. Packages hold data only.
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/packages/ContentPackage.h"

namespace ABFw {

class PackageFetch {
public:
    struct Result {
        std::shared_ptr<engine::ContentPackage> package;
        bool fetchFailed = false;  // the request itself failed (network, HTTP status)
        std::string error;
    };

    static bool IsRemote(const std::string& path);
    // Runs inside the caller's routine; keep it in a named local across the wait:
    //   engine::Routine fetch = PackageFetch::Open(path, result); co_await fetch;
    static engine::Routine Open(std::string path, std::shared_ptr<Result> result);
};

}  // namespace ABFw
