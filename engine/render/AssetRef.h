#pragma once
// Asset references inside component fields, so that templates and copies of
// live objects keep their meshes, materials, sprites and textures:
//   {"$asset": 12}                       a live asset (made by Write, for copies)
//   {"$asset": "road.mat"}               an asset of the package the template came from
//   {"$asset": "road.mat", "$package": "school_a"}   ... of a named loaded package
// A package marks its templates' references with "$package" when it decodes
// them; the package layer installs the resolver for named assets.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FieldIo.h"

namespace engine {

class AssetRef {
public:
    using NamedResolver = std::function<std::shared_ptr<void>(std::string_view package, std::string_view name,
                                                             std::type_index type)>;
    static void SetNamedResolver(NamedResolver resolver);

    template <class T>
    static nlohmann::json Write(const std::shared_ptr<T>& asset) {
        if (!asset) return nullptr;
        return nlohmann::json{{"$asset", Store(asset, typeid(T))}};
    }
    template <class T>
    static std::shared_ptr<T> Read(const nlohmann::json& ref) {
        return std::static_pointer_cast<T>(Resolve(ref, typeid(T)));
    }

    // Live assets remembered for copies (expired ones are forgotten).
    static std::size_t liveCount();

private:
    static int Store(std::shared_ptr<void> asset, std::type_index type);
    static std::shared_ptr<void> Resolve(const nlohmann::json& ref, std::type_index type);
};

// A component field holding an asset: `AssetField(io, "mesh", mesh_);`.
template <class T>
void AssetField(FieldIo& io, std::string_view key, std::shared_ptr<T>& value) {
    const std::string k(key);
    if (io.Writing()) {
        io.Data()[k] = AssetRef::Write(value);
        return;
    }
    auto it = io.Data().find(k);
    if (it != io.Data().end()) value = AssetRef::Read<T>(*it);
}

template <class T>
void AssetField(FieldIo& io, std::string_view key, std::vector<std::shared_ptr<T>>& values) {
    const std::string k(key);
    if (io.Writing()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& v : values) list.push_back(AssetRef::Write(v));
        io.Data()[k] = std::move(list);
        return;
    }
    auto it = io.Data().find(k);
    if (it == io.Data().end() || !it->is_array()) return;
    values.clear();
    for (const auto& r : *it) values.push_back(AssetRef::Read<T>(r));
}

}  // namespace engine
