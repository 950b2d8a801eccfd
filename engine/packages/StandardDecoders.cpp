// Decoders for the object types of the core, render and audio layers:
//   template -> engine::Prefab         texture  -> engine::Texture2D, engine::Sprite
//   mesh     -> engine::Mesh           material -> engine::Material
//   glb      -> engine::Mesh (glTF 2.0 binary)
//   audio    -> engine::AudioClip
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioRequest.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/JsonMath.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneManager.h"
#include "engine/packages/AssetDecoders.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/GlbMeshReader.h"
#include "engine/render/AssetRef.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// "common/Road.mat.json" -> "Road".
std::string Stem(std::string_view assetName) {
    // Cuts the base name at its first dot, so stacked extensions all go. A dot in first place does
    // not count: "ui/.theme" gives ".theme" rather than an empty name.
    std::string_view base = assetName.substr(assetName.rfind('/') == std::string_view::npos ? 0 : assetName.rfind('/') + 1);
    const auto dot = base.find('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot));
}

// Names the package in every {"$asset": "name"} that names none, so the
// reference still resolves when the template is instantiated later.
// False when the document nests deeper than any object tree should.
bool MarkAssetRefs(nlohmann::json& j, const std::string& package, int depth = 0) {
    // The root is depth 0 and both objects and arrays add a level, so a value 513 levels down is
    // refused. References marked before that point stay marked, so a caller must drop the document
    // when this returns false.
    if (depth > 512) return false;
    if (j.is_object()) {
        auto a = j.find("$asset");
        // A reference that already names a package keeps it, so content can point into another
        // package. An empty `package` is written as it is, and the resolver below reads an empty
        // name as "search the loaded packages".
        if (a != j.end() && a->is_string() && !j.contains("$package")) j["$package"] = package;
        for (auto& [k, v] : j.items())
            if (!MarkAssetRefs(v, package, depth + 1)) return false;
    } else if (j.is_array()) {
        for (auto& v : j)
            if (!MarkAssetRefs(v, package, depth + 1)) return false;
    }
    return true;
}

std::optional<nlohmann::json> ParseJson(const AssetData& a, std::string& error) {
    // The view borrows the asset's bytes without copying them; they are passed with an explicit
    // length because they carry no terminating zero.
    return engine::ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()),
                                    error);
}

// The object under `key`, or an empty one (kept alive for the caller's loop).
const nlohmann::json& Members(const nlohmann::json& d, const char* key) {
    static const nlohmann::json empty = nlohmann::json::object();
    auto it = d.find(key);
    // A value of another kind, such as an array under "floats", counts as absent and is no error.
    return it != d.end() && it->is_object() ? *it : empty;
}

// Builds a material from its JSON description, or returns null with the reason in `error`.
// `package` may be null, which matters only once a texture is named.
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& d, ContentPackage* package, std::string& error) {
    if (!d.is_object()) {
        error = "material description is not an object";
        return nullptr;
    }
    // The JSON getters throw on a wrong type, for example "renderQueue": "high". The catch below
    // turns that into an error and a null result, so a half-filled material never reaches the
    // caller.
    try {
        // Shaders are names here; content may bring names of its own.
        const std::string shaderName = d.value("shader", std::string("Standard"));
        auto m = std::make_shared<Material>(Shader::Register(shaderName));
        m->name = d.value("name", std::string());
        // Set only when present, so a description that leaves it out keeps the value the new
        // Material started with.
        if (d.contains("renderQueue")) m->SetRenderQueue(d.at("renderQueue").get<int>());
        if (d.contains("color")) m->SetColor(d.at("color").get<Color>());
        for (const auto& k : d.value("keywords", std::vector<std::string>{})) m->EnableKeyword(k);
        for (const auto& [k, v] : Members(d, "floats").items()) m->SetFloat(k, v.get<float>());
        for (const auto& [k, v] : Members(d, "ints").items()) m->SetInt(k, v.get<int>());
        for (const auto& [k, v] : Members(d, "colors").items()) m->SetColor(k, v.get<Color>());
        for (const auto& [k, v] : Members(d, "vectors").items()) m->SetVector(k, v.get<Vector4>());
        for (const auto& [k, v] : Members(d, "tags").items()) m->SetOverrideTag(k, v.get<std::string>());
        for (const auto& [k, v] : Members(d, "textures").items()) {
            // An entry is either a plain texture name or an object with "texture", "offset" and
            // "scale". Anything else, such as a number, makes value() throw and fails the whole
            // material.
            const std::string texName = v.is_string() ? v.get<std::string>() : v.value("texture", std::string());
            // Without a name nothing is loaded, yet an object's offset and scale below are still
            // applied.
            if (!texName.empty()) {
                std::string why;
                auto tex = package ? package->LoadAsset<Texture2D>(texName, &why) : nullptr;
                // One texture that cannot be loaded fails the whole material, and the message
                // gives the slot name `k` along with the cause.
                if (!tex) {
                    error = "texture \"" + k + "\": " + (package ? why : std::string("no package to load it from"));
                    return nullptr;
                }
                m->SetTexture(k, tex);
            }
            if (v.is_object()) {
                if (v.contains("offset")) m->SetTextureOffset(k, v.at("offset").get<Vector2>());
                if (v.contains("scale")) m->SetTextureScale(k, v.at("scale").get<Vector2>());
            }
        }
        return m;
    } catch (const std::exception& e) {
        error = std::string("material description: ") + e.what();
        return nullptr;
    }
}

}  // namespace

// Connects packages to the engine: a resolver for asset references, a source of scenes, and
// decoders registered per pair of asset type and object type. That pairing lets Texture serve both
// Texture2D and Sprite, and lets Mesh come from two asset types. Where a second function is
// passed, it empties an existing object in place.
void RegisterStandardDecoders() {
    RegisterRenderComponents();

    // {"$asset": "name", "$package": "p"} in component fields; without a
    // package name, the first loaded package that has the asset.
    AssetRef::SetNamedResolver([](std::string_view package, std::string_view name,
                                  std::type_index type) -> std::shared_ptr<void> {
        // A named package is binding: if it is not loaded the result is null, with no search
        // through the others.
        if (!package.empty()) {
            auto p = ContentPackage::FindLoaded(package);
            return p ? p->LoadObject(name, type) : nullptr;
        }
        // The first package that contains the name decides, even when its LoadObject yields
        // nothing for the requested type.
        for (const auto& p : ContentPackage::GetAllLoaded())
            if (p->Contains(name)) return p->LoadObject(name, type);
        return nullptr;
    });

    // Scenes of loaded packages load by name like any other scene.
    SceneManager::AddSceneSource([](std::string_view name) -> std::optional<SceneManager::Builder> {
        // Each failure in here returns nullopt, so this source simply offers no builder for the
        // name.
        auto package = ContentPackage::FindPackageWithScene(name);
        if (!package) return std::nullopt;
        auto description = package->LoadSceneDescription(name);
        if (!description) return std::nullopt;
        // Must happen before the description is moved into the builder, which does not know the
        // package. Unmarked references would go to the first loaded package with a matching name,
        // which may be a different one.
        if (!MarkAssetRefs(*description, package->name())) return std::nullopt;
        // The builder owns the description and can outlive `package`. The references inside carry
        // only a package name, so that package has to be loaded when they are resolved.
        return SceneManager::Builder([d = std::move(*description)](Scene& scene) { Prefab::BuildScene(scene, d); });
    });

    AssetDecoders::Register<Prefab>(
        AssetType::Template,
        [](const AssetData& a, std::string& error) -> std::shared_ptr<Prefab> {
            auto j = ParseJson(a, error);
            if (!j) return nullptr;
            if (!j->is_object()) {
                error = "template is not a JSON object";
                return nullptr;
            }
            // An asset without a package gets an empty package name in its references, which
            // leaves them open to the search over loaded packages.
            if (!MarkAssetRefs(*j, a.package ? a.package->name() : std::string())) {
                error = "template nested too deeply";
                return nullptr;
            }
            return std::make_shared<Prefab>(std::move(*j), std::string(a.name));
        },
        [](Prefab& p) { p = Prefab(); });

    AssetDecoders::Register<Texture2D>(
        AssetType::Texture,
        [](const AssetData& a, std::string& error) -> std::shared_ptr<Texture2D> {
            auto t = std::make_shared<Texture2D>(2, 2);
            if (!t->LoadImage(a.bytes)) {
                error = "not a decodable PNG or JPEG image";
                return nullptr;
            }
            t->name = Stem(a.name);
            return t;
        },
        [](Texture2D& t) { t.Destroy(); });

    // A texture asset also serves as a sprite covering it, pivot in the middle.
    AssetDecoders::Register<Sprite>(AssetType::Texture, [](const AssetData& a, std::string& error) {
        // Loads the texture under the same asset name instead of decoding the bytes here, so a
        // sprite depends on the texture decoder above and fails when that one does.
        std::shared_ptr<Texture2D> t = a.package ? a.package->LoadAsset<Texture2D>(a.name, &error) : nullptr;
        if (!t) return std::shared_ptr<Sprite>();
        // The rectangle is in pixels and the pivot is a fraction of it: a 256 by 128 texture gives
        // Rect(0, 0, 256, 128) with its pivot at (128, 64).
        auto s = Sprite::Create(t, Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())),
                                Vector2(0.5f, 0.5f));
        if (!s) error = "cannot make a sprite of it";
        return s;
    });

    AssetDecoders::Register<Mesh>(
        AssetType::Mesh,
        [](const AssetData& a, std::string& error) -> std::shared_ptr<Mesh> {
            auto j = ParseJson(a, error);
            if (!j) return nullptr;
            auto m = Mesh::FromJson(*j, error);
            // A name from the document wins; the file stem only fills in for an empty one. The
            // null test comes first because a failed read has no mesh to name.
            if (m && m->name.empty()) m->name = Stem(a.name);
            return m;
        },
        [](Mesh& m) { m.Clear(); });

    AssetDecoders::Register<Mesh>(
        AssetType::Glb,
        [](const AssetData& a, std::string& error) -> std::shared_ptr<Mesh> {
            auto m = GlbMeshReader::Read(a.bytes, error);
            if (m && m->name.empty()) m->name = Stem(a.name);
            return m;
        },
        [](Mesh& m) { m.Clear(); });

    AssetDecoders::Register<Material>(AssetType::Material, [](const AssetData& a, std::string& error) {
        auto j = ParseJson(a, error);
        if (!j) return std::shared_ptr<Material>();
        // The package is handed on because texture names in the description are looked up in the
        // package that holds the material.
        auto m = MaterialFromJson(*j, a.package, error);
        if (m && m->name.empty()) m->name = Stem(a.name);
        return m;
    });

    AssetDecoders::Register<AudioClip>(AssetType::Audio, [](const AssetData& a, std::string& error) {
        std::vector<std::uint8_t> bytes(a.bytes.begin(), a.bytes.end());
        // The audio type is derived from the asset name alone, not from the bytes, so renaming an
        // asset can change how it is decoded.
        auto clip = AudioRequest::Decode(bytes, AudioTypeFromPath(std::string(a.name)), std::string(a.name), &error);
        if (clip) clip->SetName(Stem(a.name));
        return clip;
    });
}

}  // namespace engine
