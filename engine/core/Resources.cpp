/*
 * Serves text, JSON, templates and typed assets by path from one process-wide store guarded by a
 * single mutex. A text lookup asks in-memory entries, then added sources, then files under the
 * root; JSON and template loading build on that text, while typed assets go through their own
 * cache and loaders. Sources and loaders are copied out and called with the lock released, because
 * the mutex isn't recursive and a callback may load resources itself. Paths are normalized first
 * so the maps share one key form.
 */
#include "engine/core/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/app/Log.h"

namespace engine {
namespace {

struct Store {
    std::mutex mutex;
    std::string root;
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<std::pair<int, Resources::TextSource>> sources;
    int lastSource = 0;
    std::map<std::string, Prefab, std::less<>> templates;
    std::map<std::type_index, std::vector<std::function<std::shared_ptr<void>(std::string_view)>>> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets;
};

// Deliberately never deleted, so code running during static destruction can still reach the store.
Store& S() {
    static Store* s = new Store();
    return *s;
}

// Turns "\\UI\\menu" into "UI/menu". Leading slashes must go, since joining the root with an
// absolute path would discard the root.
std::string Normalize(std::string_view path) {
    std::string p(path);
    for (auto& c : p)
        if (c == '\\') c = '/';
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    return p;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code overload reports a missing file as false instead of throwing, and directories
    // are turned away here too.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

void Resources::SetRoot(std::string folder) {
    std::lock_guard lock(S().mutex);
    S().root = std::move(folder);
    S().templates.clear();
}

std::string Resources::Root() {
    std::lock_guard lock(S().mutex);
    return S().root;
}

const std::vector<std::string>& Resources::Extensions() {
    static const std::vector<std::string> ext{".json", ".txt", ".xml", ".bytes"};
    return ext;
}

void Resources::AddText(std::string path, std::string text) {
    std::lock_guard lock(S().mutex);
    auto p = Normalize(path);
    // Must run before the next statement, which moves p away.
    S().templates.erase(p);
    S().texts.insert_or_assign(std::move(p), std::move(text));
}

int Resources::AddSource(TextSource source) {
    std::lock_guard lock(S().mutex);
    // Ids start at 1 and keep rising, even across Clear, so a stale id can't remove a newer
    // source.
    S().sources.emplace_back(++S().lastSource, std::move(source));
    // A new source may answer for any path, so every cached template has to be looked up again.
    S().templates.clear();
    return S().lastSource;
}

void Resources::RemoveSource(int id) {
    std::lock_guard lock(S().mutex);
    std::erase_if(S().sources, [&](auto& s) { return s.first == id; });
    S().templates.clear();
}

void Resources::Clear() {
    std::lock_guard lock(S().mutex);
    S().texts.clear();
    S().sources.clear();
    S().templates.clear();
    S().loaders.clear();
    S().assets.clear();
    S().root.clear();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    const std::string p = Normalize(path);
    std::vector<TextSource> sources;
    std::string root;
    {
        std::lock_guard lock(S().mutex);
        if (auto it = S().texts.find(p); it != S().texts.end()) return it->second;
        // The exact key was tried first; "HttpUrl" then tries "HttpUrl.json", "HttpUrl.txt" and so
        // on.
        for (auto& ext : Extensions())
            if (auto it = S().texts.find(p + ext); it != S().texts.end()) return it->second;
        // Copied in reverse so the newest source is asked first.
        for (auto it = S().sources.rbegin(); it != S().sources.rend(); ++it) sources.push_back(it->second);
        root = S().root;
    }
    for (auto& source : sources)  // outside the lock: a source may read resources itself
        if (auto text = source(p)) return text;
    if (root.empty()) return std::nullopt;
    const std::filesystem::path base = std::filesystem::path(root) / p;
    // Each extension is appended, not substituted: "a.b" becomes "a.b.json". On disk the bare name
    // comes last.
    for (auto& ext : Extensions())
        if (auto text = ReadFile(base.string() + ext)) return text;
    return ReadFile(base);
}

bool Resources::Exists(std::string_view path) { return LoadText(path).has_value(); }

std::optional<nlohmann::json> Resources::LoadJson(std::string_view path) {
    auto text = LoadText(path);
    if (!text) {
        Log::Warning("resources: \"" + std::string(path) + "\" not found");
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(*text);
    } catch (const std::exception& e) {
        Log::Error("resources: \"" + std::string(path) + "\" is not valid JSON: " + e.what());
        return std::nullopt;
    }
}

Prefab Resources::LoadTemplate(std::string_view path) {
    const std::string p = Normalize(path);
    {
        std::lock_guard lock(S().mutex);
        if (auto it = S().templates.find(p); it != S().templates.end()) return it->second;
    }
    auto json = LoadJson(p);
    // Failures return an empty Prefab and aren't cached, so a later call tries again.
    if (!json || !json->is_object()) {
        if (json) Log::Error("resources: template \"" + p + "\" is not an object");
        return {};
    }
    Prefab prefab(std::move(*json), p);
    // The lock wasn't held while parsing, so two threads may both build this template; the later
    // insert replaces the earlier. Copies of a Prefab share the same parsed JSON.
    std::lock_guard lock(S().mutex);
    S().templates.insert_or_assign(p, prefab);
    return prefab;
}

void Resources::AddLoader(std::type_index type, std::function<std::shared_ptr<void>(std::string_view)> loader) {
    std::lock_guard lock(S().mutex);
    S().loaders[type].push_back(std::move(loader));
}

void Resources::AddAsset(std::type_index type, std::string path, std::shared_ptr<void> asset) {
    std::lock_guard lock(S().mutex);
    S().assets.insert_or_assign({type, Normalize(path)}, std::move(asset));
}

std::shared_ptr<void> Resources::LoadTyped(std::type_index type, std::string_view path) {
    const std::string p = Normalize(path);
    std::vector<std::function<std::shared_ptr<void>(std::string_view)>> loaders;
    {
        std::lock_guard lock(S().mutex);
        if (auto it = S().assets.find({type, p}); it != S().assets.end()) return it->second;
        if (auto it = S().loaders.find(type); it != S().loaders.end()) loaders.assign(it->second.rbegin(), it->second.rend());
    }
    // The first non-null result wins and is cached under the normalized path. A null result isn't
    // stored, so the loaders are asked again next time.
    for (auto& l : loaders)
        if (auto asset = l(p)) {
            std::lock_guard lock(S().mutex);
            S().assets.insert_or_assign({type, p}, asset);
            return asset;
        }
    return nullptr;
}

}  // namespace engine
