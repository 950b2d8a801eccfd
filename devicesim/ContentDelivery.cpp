/*
 * Serves three fixed GET paths out of an in-memory table of bodies. The constructor registers one
 * handler per path; a handler counts the request, then uses up a planned failure if one is left,
 * and only after that looks for the body. Setters and handlers meet in one State under its mutex,
 * so a change takes effect with the next request.
 */
#include "devicesim/ContentDelivery.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "devicesim/Server.h"

namespace devicesim {

// Held by shared_ptr from the object and from the handlers, so it lives until the last of them is
// gone.
struct ContentDelivery::State {
    mutable std::mutex mutex;
    std::map<std::string, std::string> files;
    std::map<std::string, std::pair<int, int>> failures;  // path -> (count, status)
    std::map<std::string, int> gets;
};

ContentDelivery::ContentDelivery(Server& server) : state_(std::make_shared<State>()) {
    std::shared_ptr<State> state = state_;
    for (const char* path : {kWhitelist, kModelsInUse, kDashedLines}) {
        server.Handle("GET", path, [state, p = std::string(path)](const RecordedRequest&) {
            std::lock_guard lock(state->mutex);
            ++state->gets[p];
            // A planned failure comes before the 404 of a missing file. After FailNext(path, 2,
            // 503) two GETs answer 503, then the entry stays with count 0 and is ignored.
            if (auto f = state->failures.find(p); f != state->failures.end() && f->second.first > 0) {
                --f->second.first;
                return HttpReply::Text("unavailable", f->second.second);
            }
            auto it = state->files.find(p);
            if (it == state->files.end()) return HttpReply::Text("not found", 404);
            return HttpReply::Json(it->second);
        });
    }
}

ContentDelivery::~ContentDelivery() = default;

std::unique_ptr<ContentDelivery> ContentDelivery::Install(Server& server, const nlohmann::json& config) {
    auto files = std::make_unique<ContentDelivery>(server);
    if (!config.is_object()) return files;
    const std::pair<const char*, const char*> members[] = {
        {"whitelist", kWhitelist}, {"modelsInUse", kModelsInUse}, {"dashedLines", kDashedLines}};
    // A member is served as its JSON text, so an explicit null is a file with the body null, while
    // an absent member leaves the path at 404.
    for (const auto& [member, path] : members)
        if (auto it = config.find(member); it != config.end()) files->SetFile(path, it->dump());
    return files;
}

void ContentDelivery::SetFile(const std::string& path, std::string body) {
    std::lock_guard lock(state_->mutex);
    state_->files[path] = std::move(body);
}

void ContentDelivery::RemoveFile(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    state_->files.erase(path);
}

void ContentDelivery::FailNext(const std::string& path, int count, int status) {
    std::lock_guard lock(state_->mutex);
    // Replaces the count still left rather than adding to it.
    state_->failures[path] = {count, status};
}

int ContentDelivery::GetCount(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->gets.find(path);
    return it == state_->gets.end() ? 0 : it->second;
}

}  // namespace devicesim
