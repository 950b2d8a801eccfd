#pragma once
// A loaded content package ("asset bundle"). Loading validates the whole file
// (see PackageFormat.h) and registers the package; it stays loaded, and in
// GetAllLoaded(), until Unload. Two packages of the same name (ASCII
// case-insensitive) are never loaded at once. Main thread only.
//
// Asset names are the '/'-separated paths given when packing, e.g.
// "common/Car.prefab.json". A lookup is ASCII case-insensitive and tries the
// full name first; otherwise the first asset in name order whose path or
// file name matches with some trailing extensions left off ("common/car",
// "car.prefab", "car" all find the asset above).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Handle.h"
#include "engine/packages/AssetDecoders.h"
#include "engine/packages/PackageFormat.h"

namespace engine {

class SceneObject;
class Transform;

struct AssetInfo {
    std::string name;
    std::string type;
    std::uint64_t length = 0;
};

class ContentPackage {
public:
    // Null on failure, with the reason in `error` (which names the source).
    static std::shared_ptr<ContentPackage> LoadFromFile(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<ContentPackage> LoadFromMemory(std::vector<std::uint8_t> bytes,
                                                          std::string* error = nullptr);
    static std::shared_ptr<ContentPackage> LoadFromMemory(std::span<const std::uint8_t> bytes,
                                                          std::string* error = nullptr);

    // Loaded packages in load order.
    static std::vector<std::shared_ptr<ContentPackage>> GetAllLoaded();
    static std::shared_ptr<ContentPackage> FindLoaded(std::string_view name);
    static void UnloadAllPackages(bool unloadAllLoadedObjects);
    // The first loaded package that holds a scene asset matching `sceneName`.
    static std::shared_ptr<ContentPackage> FindPackageWithScene(std::string_view sceneName);

    ContentPackage(const ContentPackage&) = delete;
    ContentPackage& operator=(const ContentPackage&) = delete;
    ~ContentPackage();

    const std::string& name() const { return name_; }
    const std::string& source() const { return source_; }  // file path or "memory"
    bool isLoaded() const { return loaded_; }

    std::vector<std::string> GetAllAssetNames() const;  // name order; empty once unloaded
    std::vector<std::string> GetAllScenePaths() const;  // names of the scene assets
    std::size_t assetCount() const { return loaded_ ? index_.entries.size() : 0; }
    bool Contains(std::string_view name) const { return Find(name).has_value(); }
    std::optional<AssetInfo> Find(std::string_view name) const;
    std::optional<AssetInfo> First() const;

    // Raw access; nullopt (and `error`) when missing, unloaded or not decodable.
    std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view name, std::string* error = nullptr);
    std::optional<std::string> LoadText(std::string_view name, std::string* error = nullptr);
    std::optional<nlohmann::json> LoadJson(std::string_view name, std::string* error = nullptr);
    // A scene asset's description (JSON); other types are refused.
    std::optional<nlohmann::json> LoadSceneDescription(std::string_view name, std::string* error = nullptr);

    // A decoded object through AssetDecoders. The package keeps what it
    // decoded: asking again for the same asset and type gives the same object
    // until it is unloaded. Null when missing, of a type no decoder turns into
    // T, or undecodable.
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name, std::string* error = nullptr) {
        return std::static_pointer_cast<T>(LoadObject(name, std::type_index(typeid(T)), error));
    }
    template <class T>
    std::shared_ptr<T> LoadFirstAsset(std::string* error = nullptr) {
        auto first = First();
        if (!first) {
            if (error) *error = "package '" + name_ + "' holds no assets";
            return nullptr;
        }
        return LoadAsset<T>(first->name, error);
    }
    std::shared_ptr<void> LoadObject(std::string_view name, std::type_index type, std::string* error = nullptr);

    // Drops one decoded object from the package's keeping and runs its
    // destroy hook. False when the package did not make it.
    bool UnloadAsset(const void* object);

    // Objects made from this package's assets (instances, copies). Unload(true)
    // runs `destroy` for those still alive; Unload(false) just forgets them.
    void TrackObject(std::weak_ptr<void> object, std::function<void()> destroy);
    // A scene object made from the package: Unload(true) destroys it (at the
    // end of the frame) when it still exists; Unload(false) leaves it.
    void TrackObject(SceneObject* object);
    std::size_t trackedObjectCount() const;

    // Loads the template `name` and instantiates it under `parent`, tracked
    // as above. Null (with `error`) when the asset is missing or no template.
    SceneObject* InstantiateTemplate(std::string_view name, Transform* parent = nullptr, std::string* error = nullptr);

    using UnloadListener = std::function<void(ContentPackage&, bool unloadAllLoadedObjects)>;
    int AddUnloadListener(UnloadListener listener);
    void RemoveUnloadListener(int id);

    // Frees the file's bytes and leaves the registry. With true, every object
    // decoded from or tracked for the package is destroyed as well; with
    // false those stay usable by whoever holds them. A second call does nothing.
    void Unload(bool unloadAllLoadedObjects);

private:
    friend class ContentPackageRequest;
    ContentPackage() = default;
    static std::shared_ptr<ContentPackage> Register(std::vector<std::uint8_t> bytes, std::string source,
                                                    std::string* error);
    // Registers an already validated file.
    static std::shared_ptr<ContentPackage> Adopt(std::vector<std::uint8_t> bytes, PackageIndex index,
                                                 std::string source, std::string* error);
    static bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
    const PackageEntry* Lookup(std::string_view name) const;
    std::span<const std::uint8_t> BytesOf(const PackageEntry& e) const;
    const PackageEntry* Resolve(std::string_view name, std::string* error) const;

    struct Decoded {
        std::size_t entry;
        std::type_index type;
        std::shared_ptr<void> object;
        std::function<void()> destroy;
    };
    struct Tracked {
        std::weak_ptr<void> object;
        std::function<void()> destroy;
    };

    std::string name_;
    std::string source_;
    bool loaded_ = false;
    std::vector<std::uint8_t> bytes_;
    PackageIndex index_;
    std::unordered_map<std::string, std::size_t> keys_;  // lower-case lookup key -> entry
    std::vector<Decoded> decoded_;
    std::vector<Tracked> tracked_;
    std::vector<Handle<SceneObject>> trackedObjects_;
    std::vector<std::pair<int, UnloadListener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace engine
