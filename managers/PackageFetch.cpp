/*
 * Gets a package by one of two ways that meet in the same wait: bytes fetched over HTTP and opened
 * from memory, or a local file opened directly. The outcome goes into the shared Result, which the
 * caller reads after the routine ends.
 */
#include "managers/PackageFetch.h"

#include <optional>

#include "engine/core/AsyncOperation.h"
#include "engine/http/HttpClient.h"
#include "engine/packages/ContentPackageRequest.h"
#include "net/HttpDoor.h"

namespace ABFw {

bool PackageFetch::IsRemote(const std::string& path) {
    return path.find("://") != std::string::npos && path.rfind("file://", 0) != 0;
}

engine::Routine PackageFetch::Open(std::string path, std::shared_ptr<Result> result) {
    std::shared_ptr<engine::ContentPackageRequest> open;
    if (IsRemote(path)) {
        auto done = engine::AsyncOperation::Create();
        // Shared with the reply callback; still empty after the wait means no reply was stored.
        auto reply = std::make_shared<std::optional<engine::HttpResult>>();
        net::HttpDoor::Send(engine::HttpRequest::Get(path), [done, reply](const engine::HttpResult& r) {
            *reply = r;
            done->Complete();
        });
        engine::WaitAwaiter replied = engine::Wait(done);
        co_await replied;
        if (!reply->has_value() || !(*reply)->ok) {
            result->fetchFailed = true;
            result->error = reply->has_value() ? (*reply)->error : "no reply";
            co_return;
        }
        std::vector<std::uint8_t> bytes((*reply)->body.begin(), (*reply)->body.end());
        open = engine::ContentPackageRequest::LoadFromMemoryAsync(std::move(bytes));
    } else {
        std::string local = path.rfind("file://", 0) == 0 ? path.substr(7) : path;
        open = engine::ContentPackageRequest::LoadFromFileAsync(local);
    }
    engine::WaitAwaiter opened = engine::Wait(open);
    co_await opened;
    result->package = open->package();
    // fetchFailed stays false here, which tells an error in opening from one in the request.
    if (!result->package) result->error = open->error();
}

}  // namespace ABFw
