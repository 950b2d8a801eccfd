/*
 * Loads packages, keeps the list of loaded ones and hands out their assets. Both load paths parse
 * the bytes and end in Adopt, which refuses a duplicate name, builds the lookup keys and adds the
 * package to the shared registry. Reads go through Resolve or Lookup to an index entry, then
 * through BytesOf to a slice of the package's bytes, which is copied, parsed or given to a
 * decoder. Decoded objects are cached per entry and type. Unload reverses all this: it leaves the
 * registry, optionally destroys objects, frees the bytes and tells the listeners last.
 */
#include "engine/packages/ContentPackage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include <nlohmann/json.hpp>

#include "engine/core/JsonDepth.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// Built on first use and kept in load order. The list holds strong references, so a package stays
// alive without any outside holder until Unload removes it. There is no lock here.
std::vector<std::shared_ptr<ContentPackage>>& Registry() {
    static std::vector<std::shared_ptr<ContentPackage>> loaded;
    return loaded;
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Describe(const std::string& source) {
    return source == "memory" ? "content package (memory)" : "content package '" + source + "'";
}

}  // namespace

ContentPackage::~ContentPackage() = default;

// Uses only its arguments and no package or registry state, which is why ContentPackageRequest can
// run it on a worker thread.
bool ContentPackage::ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = Describe(path) + ": cannot open: no such file";
        return false;
    }
    // A directory passes the existence test above but has no contents to load, so it gets its own
    // message.
    if (!std::filesystem::is_regular_file(status)) {
        error = Describe(path) + ": cannot open: not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Describe(path) + ": cannot open: " + std::strerror(errno);
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = Describe(path) + ": cannot read its size: " + ec.message();
        return false;
    }
    // The size comes from the file system and may be more than memory can hold; the failed
    // allocation becomes an ordinary error instead of leaving the function as an exception.
    try {
        bytes.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        error = Describe(path) + ": too large to load (" + std::to_string(size) + " bytes)";
        return false;
    }
    // An empty file skips the read and succeeds with no bytes, leaving the verdict to the parser.
    // A file that shrank after its size was taken fails here, because read cannot deliver the full
    // count.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = Describe(path) + ": read failed";
        return false;
    }
    return true;
}

std::shared_ptr<ContentPackage> ContentPackage::LoadFromFile(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadFile(path, bytes, why)) {
        SetError(error, std::move(why));
        return nullptr;
    }
    return Register(std::move(bytes), path, error);
}

std::shared_ptr<ContentPackage> ContentPackage::LoadFromMemory(std::vector<std::uint8_t> bytes, std::string* error) {
    return Register(std::move(bytes), "memory", error);
}

std::shared_ptr<ContentPackage> ContentPackage::LoadFromMemory(std::span<const std::uint8_t> bytes,
                                                               std::string* error) {
    // Copies the span, so the caller's buffer may go away as soon as this returns.
    return Register(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "memory", error);
}

std::shared_ptr<ContentPackage> ContentPackage::Register(std::vector<std::uint8_t> bytes, std::string source,
                                                         std::string* error) {
    PackageIndex index;
    std::string why;
    if (!PackageFormat::Parse(bytes, index, why)) {
        SetError(error, Describe(source) + ": " + why);
        return nullptr;
    }
    return Adopt(std::move(bytes), std::move(index), std::move(source), error);
}

// The shared last step of synchronous and asynchronous loading. It expects bytes that Parse
// accepted together with the index Parse made from them, since BytesOf later slices by that index
// without checking again.
std::shared_ptr<ContentPackage> ContentPackage::Adopt(std::vector<std::uint8_t> bytes, PackageIndex index,
                                                      std::string source, std::string* error) {
    AssetDecoders::EnsureInstalled();
    // Checked at registration rather than before parsing, because with an asynchronous load
    // another package of this name may have arrived while the worker ran.
    if (auto other = FindLoaded(index.name)) {
        SetError(error, Describe(source) + ": a package named '" + other->name() + "' is already loaded (from " +
                            other->source() + ")");
        return nullptr;
    }
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<ContentPackage> p(new ContentPackage());
    p->name_ = index.name;
    p->source_ = std::move(source);
    p->bytes_ = std::move(bytes);
    p->index_ = std::move(index);
    p->loaded_ = true;
    const auto& entries = p->index_.entries;
    // All full names go in before any short form. emplace never overwrites, so a short form of one
    // asset cannot take the key that is another asset's full name.
    for (std::size_t i = 0; i < entries.size(); ++i) p->keys_.emplace(PackageFormat::LowerAscii(entries[i].name), i);
    // Shorter forms: the path or the file name with trailing extensions left
    // off. The first asset in name order keeps a form that several share.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string lower = PackageFormat::LowerAscii(entries[i].name);
        const std::size_t slash = lower.rfind('/');
        // The directory keeps its slash, so dir + base is the path again. Only base is shortened,
        // which leaves dots in directory names alone.
        const std::string dir = slash == std::string::npos ? "" : lower.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? lower : lower.substr(slash + 1);
        // For "common/car.prefab.json" the passes add "car.prefab.json", then "common/car.prefab"
        // and "car.prefab", then "common/car" and "car". A dot in first place ends the loop, so
        // ".cfg" is never cut down to an empty key.
        for (;;) {
            p->keys_.emplace(dir + base, i);
            p->keys_.emplace(base, i);
            const std::size_t dot = base.rfind('.');
            if (dot == std::string::npos || dot == 0) break;
            base.resize(dot);
        }
    }
    Registry().push_back(p);
    return p;
}

std::vector<std::shared_ptr<ContentPackage>> ContentPackage::GetAllLoaded() { return Registry(); }

std::shared_ptr<ContentPackage> ContentPackage::FindLoaded(std::string_view name) {
    const std::string lower = PackageFormat::LowerAscii(name);
    for (const auto& p : Registry())
        if (PackageFormat::LowerAscii(p->name()) == lower) return p;
    return nullptr;
}

void ContentPackage::UnloadAllPackages(bool unloadAllLoadedObjects) {
    // Works on a copy, because each Unload erases from the registry and would invalidate the
    // loop's iterators. A package that a listener unloads in the meantime is still held by the
    // copy, and its second Unload returns at once.
    auto all = Registry();
    for (auto& p : all) p->Unload(unloadAllLoadedObjects);
}

std::shared_ptr<ContentPackage> ContentPackage::FindPackageWithScene(std::string_view sceneName) {
    for (const auto& p : Registry()) {
        // Each package is asked for the one entry its key table gives for the name; if that entry
        // is of another type, the search goes on with the next package.
        const PackageEntry* e = p->Lookup(sceneName);
        if (e && e->type == AssetType::Scene) return p;
    }
    return nullptr;
}

std::vector<std::string> ContentPackage::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (!loaded_) return names;
    names.reserve(index_.entries.size());
    for (const auto& e : index_.entries) names.push_back(e.name);
    return names;
}

std::vector<std::string> ContentPackage::GetAllScenePaths() const {
    std::vector<std::string> names;
    if (!loaded_) return names;
    for (const auto& e : index_.entries)
        if (e.type == AssetType::Scene) names.push_back(e.name);
    return names;
}

// The pointer leads into index_.entries and is valid only until Unload clears that list.
const PackageEntry* ContentPackage::Lookup(std::string_view name) const {
    if (!loaded_) return nullptr;
    auto it = keys_.find(PackageFormat::LowerAscii(name));
    return it == keys_.end() ? nullptr : &index_.entries[it->second];
}

// Lookup with a reason: it tells an unloaded package apart from a missing asset, which Lookup
// reports alike as null.
const PackageEntry* ContentPackage::Resolve(std::string_view name, std::string* error) const {
    if (!loaded_) {
        SetError(error, "package '" + name_ + "' is unloaded");
        return nullptr;
    }
    const PackageEntry* e = Lookup(name);
    if (!e) SetError(error, "package '" + name_ + "' has no asset '" + std::string(name) + "'");
    return e;
}

// A view, not a copy: it must not be used after Unload frees bytes_.
std::span<const std::uint8_t> ContentPackage::BytesOf(const PackageEntry& e) const {
    return std::span<const std::uint8_t>(bytes_).subspan(e.offset, e.length);
}

std::optional<AssetInfo> ContentPackage::Find(std::string_view name) const {
    const PackageEntry* e = Lookup(name);
    if (!e) return std::nullopt;
    return AssetInfo{e->name, e->type, e->length};
}

std::optional<AssetInfo> ContentPackage::First() const {
    if (!loaded_ || index_.entries.empty()) return std::nullopt;
    const auto& e = index_.entries.front();
    return AssetInfo{e.name, e.type, e.length};
}

std::optional<std::vector<std::uint8_t>> ContentPackage::LoadBytes(std::string_view name, std::string* error) {
    const PackageEntry* e = Resolve(name, error);
    if (!e) return std::nullopt;
    auto b = BytesOf(*e);
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

std::optional<std::string> ContentPackage::LoadText(std::string_view name, std::string* error) {
    const PackageEntry* e = Resolve(name, error);
    if (!e) return std::nullopt;
    auto b = BytesOf(*e);
    // Built with an explicit size, so zero bytes inside the text do not cut it short.
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::optional<nlohmann::json> ContentPackage::LoadJson(std::string_view name, std::string* error) {
    const PackageEntry* e = Resolve(name, error);
    if (!e) return std::nullopt;
    if (!AssetType::IsJson(e->type)) {
        SetError(error, "asset '" + e->name + "' is " + e->type + ", not JSON");
        return std::nullopt;
    }
    auto b = BytesOf(*e);
    std::string why;
    auto j = engine::ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), why);
    if (!j) SetError(error, "asset '" + e->name + "': " + why);
    return j;
}

std::optional<nlohmann::json> ContentPackage::LoadSceneDescription(std::string_view name, std::string* error) {
    const PackageEntry* e = Resolve(name, error);
    if (!e) return std::nullopt;
    if (e->type != AssetType::Scene) {
        SetError(error, "asset '" + e->name + "' is " + e->type + ", not a scene");
        return std::nullopt;
    }
    // Passes the entry's full name, not the caller's short form, and leaves parsing and its errors
    // to LoadJson.
    return LoadJson(e->name, error);
}

std::shared_ptr<void> ContentPackage::LoadObject(std::string_view name, std::type_index type, std::string* error) {
    const PackageEntry* e = Resolve(name, error);
    if (!e) return nullptr;
    // The entry's position serves as cache key, so "car" and "common/car.prefab" share one object
    // when they lead to the same entry.
    const std::size_t entry = static_cast<std::size_t>(e - index_.entries.data());
    // The same asset asked for as two C++ types is decoded twice and cached as two records.
    for (const auto& d : decoded_)
        if (d.entry == entry && d.type == type) return d.object;
    auto decoder = AssetDecoders::Find(e->type, type);
    if (!decoder) {
        SetError(error, "asset '" + e->name + "' (" + e->type + ") cannot be loaded as " + type.name());
        return nullptr;
    }
    std::string why;
    DecodedAsset out = decoder(AssetData{e->name, e->type, BytesOf(*e), this}, why);
    if (!out.object) {
        SetError(error, "asset '" + e->name + "': " + (why.empty() ? std::string("decoding failed") : why));
        return nullptr;
    }
    // Only successes are cached, so a failed decode is tried again on the next call.
    decoded_.push_back(Decoded{entry, type, out.object, std::move(out.destroy)});
    return out.object;
}

bool ContentPackage::UnloadAsset(const void* object) {
    if (!object) return false;
    auto it = std::find_if(decoded_.begin(), decoded_.end(), [&](const Decoded& d) { return d.object.get() == object; });
    if (it == decoded_.end()) return false;
    // The record leaves the list before its hook runs, so a hook that calls back into the package
    // does not find it. The local copy keeps the object alive meanwhile, which hooks locking a
    // weak pointer rely on.
    Decoded d = std::move(*it);
    decoded_.erase(it);
    if (d.destroy) d.destroy();
    return true;
}

void ContentPackage::TrackObject(std::weak_ptr<void> object, std::function<void()> destroy) {
    // Forget entries whose objects are gone so the list does not grow forever.
    std::erase_if(tracked_, [](const Tracked& t) { return t.object.expired(); });
    tracked_.push_back(Tracked{std::move(object), std::move(destroy)});
}

void ContentPackage::TrackObject(SceneObject* object) {
    std::erase_if(trackedObjects_, [](const Handle<SceneObject>& h) { return !h; });
    if (object) trackedObjects_.emplace_back(object);
}

// Counts only what is still alive, since dead entries stay listed until the next TrackObject call
// of their kind.
std::size_t ContentPackage::trackedObjectCount() const {
    return static_cast<std::size_t>(
        std::count_if(tracked_.begin(), tracked_.end(), [](const Tracked& t) { return !t.object.expired(); }) +
        std::count_if(trackedObjects_.begin(), trackedObjects_.end(), [](const auto& h) { return bool(h); }));
}

SceneObject* ContentPackage::InstantiateTemplate(std::string_view name, Transform* parent, std::string* error) {
    auto prefab = LoadAsset<Prefab>(name, error);
    if (!prefab || !*prefab) return nullptr;
    SceneObject* object = Instantiate(*prefab, parent);
    if (!object) {
        SetError(error, "asset '" + std::string(name) + "': the template built nothing");
        return nullptr;
    }
    TrackObject(object);
    return object;
}

// Ids start at 1 and are not reused after a removal.
int ContentPackage::AddUnloadListener(UnloadListener listener) {
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void ContentPackage::RemoveUnloadListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void ContentPackage::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_) return;
    // Cleared first, so hooks and listeners that call back see an unloaded package, and a nested
    // Unload returns at the check above.
    loaded_ = false;
    // The registry may hold the last reference: keep this alive until done.
    std::shared_ptr<ContentPackage> self;
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->get() == this) {
            self = std::move(*it);
            registry.erase(it);
            break;
        }
    }
    // The lists are moved to locals before any hook runs, so a hook that changes the members
    // cannot disturb the loops below.
    auto decoded = std::move(decoded_);
    auto tracked = std::move(tracked_);
    auto objects = std::move(trackedObjects_);
    decoded_.clear();
    tracked_.clear();
    trackedObjects_.clear();
    if (unloadAllLoadedObjects) {
        for (auto& h : objects)
            if (auto* o = h.Get()) Object::Destroy(o);
        for (auto& t : tracked)
            if (!t.object.expired() && t.destroy) t.destroy();
        // The decoded list still holds its objects here; clearing it before this loop could leave
        // the hooks with nothing to destroy.
        for (auto& d : decoded)
            if (d.destroy) d.destroy();
    }
    decoded.clear();
    tracked.clear();
    // clear() would keep the capacity; swapping with an empty vector gives the memory back.
    std::vector<std::uint8_t>().swap(bytes_);
    keys_.clear();
    index_.entries.clear();
    // A copy, so a listener may add or remove listeners while being called. By now the entries are
    // gone, but name() and source() still answer.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        if (listener) listener(*this, unloadAllLoadedObjects);
}

}  // namespace engine
