/*
 * Answers the resource-list query and publishes the folder that its entries point into. The
 * constructor registers a handler holding its own share of one State, and the setters on the
 * caller's side and the handler on the server's I/O thread exchange data through it. ListReply
 * builds each good reply afresh from the current entries and the files on disk. Install fills
 * those entries by passing the result of ReadDescription to SetEntries.
 */
#include "devicesim/ResourceService.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "devicesim/Server.h"

namespace devicesim {

struct ResourceService::State {
    // Guards the members that change; folder and base are written before the handler is registered
    // and stay fixed, so Folder can hand out a reference without locking.
    mutable std::mutex mutex;
    std::string folder;
    std::string base;  // "http://127.0.0.1:<port>"
    std::vector<ResourceEntry> entries;
    int failures = 0;
    int failStatus = 500;
    int queries = 0;
    std::chrono::milliseconds delay{0};
};

namespace {

// The caller holds the state's mutex, so the entries cannot change halfway through a list; setters
// wait while the files are hashed.
std::string ListReply(const ResourceService::State& s, const nlohmann::json& query) {
    nlohmann::json result = nlohmann::json::array();
    for (const ResourceEntry& e : s.entries) {
        const std::string file = e.file.empty() ? e.resourceName : e.file;
        const std::string path = s.folder + "/" + file;
        std::error_code ec;
        // The error_code form keeps a missing file from throwing: the entry is still listed, with
        // size 0 and, unless fileCheck overrides it, an empty checksum.
        const auto size = std::filesystem::file_size(path, ec);
        nlohmann::json item;
        item["id"] = e.id;
        item["resourceType"] = e.resourceType;
        item["resourceKey"] = e.resourceKey;
        item["resourceName"] = e.resourceName;
        item["resourceUrl"] = e.resourceUrl ? *e.resourceUrl : s.base + ResourceService::kFilesPrefix + file;
        item["fileCheck"] = e.fileCheck ? *e.fileCheck : ResourceService::FileMd5(path);
        item["fileSize"] = ec ? 0 : static_cast<std::int64_t>(size);
        item["softVersion"] = query.value("softVersion", "");
        item["schoolId"] = query.value("schoolId", "");
        item["resourceState"] = "1";
        result.push_back(std::move(item));
    }
    nlohmann::json reply;
    reply["code"] = 0;
    reply["msg"] = "OK";
    reply["result"] = std::move(result);
    return reply.dump();
}

}  // namespace

ResourceService::ResourceService(Server& server, std::string folder) : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
    state_->base = server.HttpUrl();
    std::shared_ptr<State> state = state_;
    server.Handle("POST", kPath, [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // Counted before the failure check, so refused queries show up in QueryCount: after
        // FailNext(2), three queries get two errors and one list, and the count rises by 3.
        ++state->queries;
        if (state->failures > 0) {
            --state->failures;
            return HttpReply::Json(R"({"code":500,"msg":"resource service unavailable","result":null})",
                                   state->failStatus);
        }
        // With exceptions off, a malformed body yields a discarded value, which is not an object;
        // it then counts as an empty query and still gets the list.
        nlohmann::json query = nlohmann::json::parse(request.body, nullptr, false);
        if (!query.is_object()) query = nlohmann::json::object();
        HttpReply reply = HttpReply::Json(ListReply(*state, query));
        reply.delay = state->delay;
        return reply;
    });
    server.ServeFolder(kFilesPrefix, state_->folder);
}

ResourceService::~ResourceService() = default;

std::vector<ResourceEntry> ResourceService::ReadDescription(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("school description: open: " + path);
    nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    if (!d.is_object() || !d.contains("resources") || !d["resources"].is_array())
        throw std::runtime_error("school description: parse: " + path);
    std::vector<ResourceEntry> entries;
    for (const auto& r : d["resources"]) {
        if (!r.is_object()) throw std::runtime_error("school description: parse: " + path);
        // Absent members take defaults, and an empty file later makes ListReply use resourceName.
        // Checksum and URL overrides are not read, so they stay unset.
        ResourceEntry e;
        e.id = r.value("id", "");
        e.resourceType = r.value("resourceType", 0);
        e.resourceKey = r.value("resourceKey", "");
        e.resourceName = r.value("resourceName", "");
        e.file = r.value("file", "");
        entries.push_back(std::move(e));
    }
    return entries;
}

std::unique_ptr<ResourceService> ResourceService::Install(Server& server, const nlohmann::json& config) {
    if (!config.is_object() || !config.contains("description") || !config.contains("packages"))
        throw std::runtime_error("resources: needs \"description\" and \"packages\"");
    // Registration happens first, so a query arriving before SetEntries gets an empty list.
    auto service = std::make_unique<ResourceService>(server, config["packages"].get<std::string>());
    service->SetEntries(ReadDescription(config["description"].get<std::string>()));
    return service;
}

void ResourceService::SetEntries(std::vector<ResourceEntry> entries) {
    std::lock_guard lock(state_->mutex);
    state_->entries = std::move(entries);
}

std::vector<ResourceEntry> ResourceService::Entries() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries;
}

// Replaces whatever is left of an earlier call instead of adding to it; a count of 0 ends the
// failures.
void ResourceService::FailNext(int count, int status) {
    std::lock_guard lock(state_->mutex);
    state_->failures = count;
    state_->failStatus = status;
}

void ResourceService::SetReplyDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(state_->mutex);
    state_->delay = delay;
}

int ResourceService::QueryCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->queries;
}

std::string ResourceService::FileUrl(const std::string& file) const {
    std::lock_guard lock(state_->mutex);
    return state_->base + kFilesPrefix + file;
}

const std::string& ResourceService::Folder() const { return state_->folder; }

std::string ResourceService::FileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    char buffer[1 << 14];
    // The last read usually comes up short and sets the fail state, yet gcount still reports its
    // bytes, so they are hashed before the loop ends: 20000 bytes arrive as 16384 and then 3616.
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Reaching the end of the file is normal here; only bad(), a real read error, voids the
    // digest.
    const bool ok = !in.bad() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace devicesim
