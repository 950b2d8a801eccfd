/*
 * Fills the scene's sprite lists from packaged JSON, turning each listed colour into a small
 * sprite. LoadPackagedFaces stores into this object's own lists, LoadFaces returns a list without
 * touching the object, and both leave the conversion to FacesOf.
 */
#include "livemap/AllSprite.h"

#include "engine/core/JsonMath.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture2D.h"

void AllSprite::Awake() {
    Instance = engine::Handle<AllSprite>(this);
}

// --- Brake faces ---
namespace {

// A missing list arrives as null JSON and gives an empty result. A face without a colour is white.
AllSprite::Sprites FacesOf(const nlohmann::json& list) {
    AllSprite::Sprites out;
    if (!list.is_array()) return out;
    for (const auto& face : list) {
        auto texture = std::make_shared<engine::Texture2D>(4, 4);
        engine::Color color = engine::Color::white;
        if (face.contains("color")) color = face["color"].get<engine::Color>();
        texture->SetPixels(std::vector<engine::Color>(16, color));
        texture->Apply();
        auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 4, 4), engine::Vector2(0.5f, 0.5f));
        if (sprite) sprite->name = face.value("name", std::string());
        // A null sprite is stored too, so positions keep matching the JSON list, which matters to
        // CarNumberSprite's lookup by index.
        out.push_back(sprite);
    }
    return out;
}

}  // namespace

void AllSprite::LoadPackagedFaces(const char* path) {
    if (!clickBreakState.empty() && !_carNumberSprite.empty()) return;
    if (!engine::Resources::Exists(path)) return;
    std::optional<nlohmann::json> faces = engine::Resources::LoadJson(path);
    if (!faces || !faces->is_object()) return;
    // Each list is tested alone, so one that is already filled survives while the other is loaded.
    if (clickBreakState.empty()) clickBreakState = FacesOf(faces->value("clickBreakState", nlohmann::json()));
    if (_carNumberSprite.empty()) _carNumberSprite = FacesOf(faces->value("_carNumberSprite", nlohmann::json()));
}

AllSprite::Sprites AllSprite::LoadFaces(const char* list, const char* path) {
    if (!engine::Resources::Exists(path)) return {};
    std::optional<nlohmann::json> faces = engine::Resources::LoadJson(path);
    if (!faces || !faces->is_object()) return {};
    return FacesOf(faces->value(list, nlohmann::json()));
}

std::shared_ptr<engine::Sprite> AllSprite::CarNumberSprite(std::size_t index) const {
    return index < _carNumberSprite.size() ? _carNumberSprite[index] : nullptr;
}
