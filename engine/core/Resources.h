#pragma once
// Packaged resources, addressed by path without extension, relative to the
// packaged-data folder the app sets:
//   Resources::LoadText("HttpUrl")            -> <root>/HttpUrl.json (or .txt, .xml, .bytes, or no extension)
//   Resources::LoadTemplate("Prefabs/UI/details") -> <root>/Prefabs/UI/details.json as a Prefab
// In-memory entries (tests, generated data) and added sources (content
// packages) are asked before the folder, newest source first. Typed assets
// (materials, textures) come from loaders that their layer registers:
//   Resources::RegisterLoader<Material>([](std::string_view path) -> std::shared_ptr<Material> {...});
//   auto mat = Resources::Load<Material>("Map/PQ_Mat");
// Thread-safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Prefab.h"

namespace engine {

class Resources {
public:
    using TextSource = std::function<std::optional<std::string>(std::string_view path)>;

    static void SetRoot(std::string packagedDataFolder);
    static std::string Root();
    // Extensions tried after the exact path, in order.
    static const std::vector<std::string>& Extensions();

    static void AddText(std::string path, std::string text);
    static void AddJson(std::string path, const nlohmann::json& value) { AddText(std::move(path), value.dump()); }
    static int AddSource(TextSource source);
    static void RemoveSource(int id);
    // Forgets in-memory entries, sources, caches, loaders, named assets and the root.
    static void Clear();

    static bool Exists(std::string_view path);
    static std::optional<std::string> LoadText(std::string_view path);
    // Parsed JSON; nullopt (logged) when missing or malformed.
    static std::optional<nlohmann::json> LoadJson(std::string_view path);
    // Object template (JSON object format of Prefab.h), cached by path; empty when missing.
    static Prefab LoadTemplate(std::string_view path);

    template <class T>
    static void RegisterLoader(std::function<std::shared_ptr<T>(std::string_view path)> loader) {
        AddLoader(typeid(T), [l = std::move(loader)](std::string_view p) -> std::shared_ptr<void> { return l(p); });
    }
    // A named asset made in code (a built-in material, say).
    template <class T>
    static void Register(std::string path, std::shared_ptr<T> asset) {
        AddAsset(typeid(T), std::move(path), std::move(asset));
    }
    // Named asset first, then loaders (newest first); results are cached. nullptr when none has it.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadTyped(typeid(T), path));
    }

private:
    static void AddLoader(std::type_index type, std::function<std::shared_ptr<void>(std::string_view)> loader);
    static void AddAsset(std::type_index type, std::string path, std::shared_ptr<void> asset);
    static std::shared_ptr<void> LoadTyped(std::type_index type, std::string_view path);
};

}  // namespace engine
