#pragma once
// Decoders that turn an asset's bytes into an object, chosen by the asset's
// type name and the C++ type asked for. The package layer knows none of the
// object types: the render, audio and core layers register theirs here.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class ContentPackage;

struct AssetData {
    std::string_view name;
    std::string_view type;
    std::span<const std::uint8_t> bytes;
    ContentPackage* package = nullptr;
};

struct DecodedAsset {
    std::shared_ptr<void> object;       // empty = failed, with the error set
    std::function<void()> destroy;      // run by Unload(true) while the object lives; may be empty
};

class AssetDecoders {
public:
    // "*" as the asset type serves every type without a decoder of its own.
    static constexpr std::string_view AnyType = "*";
    using Decoder = std::function<DecodedAsset(const AssetData&, std::string& error)>;

    // Registering the same (asset type, object type) again replaces it.
    static void Register(std::string_view assetType, std::type_index objectType, Decoder decoder);

    template <class T>
    static void Register(std::string_view assetType,
                         std::function<std::shared_ptr<T>(const AssetData&, std::string& error)> decode,
                         std::function<void(T&)> destroy = {}) {
        Register(assetType, std::type_index(typeid(T)),
                 [decode = std::move(decode), destroy = std::move(destroy)](const AssetData& a, std::string& e) {
                     DecodedAsset d;
                     std::shared_ptr<T> object = decode(a, e);
                     if (!object) return d;
                     if (destroy) {
                         std::weak_ptr<T> weak = object;
                         d.destroy = [weak, destroy] {
                             if (auto o = weak.lock()) destroy(*o);
                         };
                     }
                     d.object = std::move(object);
                     return d;
                 });
    }

    // Exact asset type first, then "*". Empty when none serves. Text
    // (std::string), bytes (std::vector<std::uint8_t>) and JSON
    // (nlohmann::json, JSON-based types only) are built in.
    static Decoder Find(std::string_view assetType, std::type_index objectType);
    static void Unregister(std::string_view assetType, std::type_index objectType);
    // Installs the built-in and standard decoders (done on first use anyway).
    static void EnsureInstalled();
};

}  // namespace engine
