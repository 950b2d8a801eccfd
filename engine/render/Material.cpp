/*
 * Keeps a material's properties in one map per kind, keyed by name, beside its shader, keywords
 * and tags. Getters search their own map first and, for colour/vector and float/int, then the
 * related one, so a value set as one kind can be read as the other. Offset, scale and texture
 * share one slot per name, which any of their three setters creates. Getters never insert
 * anything; an unset name gives a fixed default.
 */
#include "engine/render/Material.h"

namespace engine {

// Every later use of shader_ in this class still tests for null, so keep those tests even though a
// null argument is replaced here.
Material::Material(Shader* shader) : shader_(shader ? shader : Shader::Find("Standard")) {
    name = "New Material";
}

void Material::SetShader(Shader* shader) {
    // Null is ignored and the current shader stays.
    if (shader) shader_ = shader;
}

bool Material::HasProperty(std::string_view n) const {
    // True also for a property that the shader declares but nobody has set here; the getters then
    // return their defaults, not a value from the shader.
    return colors_.contains(n) || floats_.contains(n) || ints_.contains(n) || vectors_.contains(n) ||
           textures_.contains(n) || (shader_ && shader_->HasProperty(n));
}

void Material::SetColor(std::string_view n, const Color& value) { colors_.insert_or_assign(std::string(n), value); }

Color Material::GetColor(std::string_view n) const {
    auto it = colors_.find(n);
    if (it != colors_.end()) return it->second;
    auto v = vectors_.find(n);  // colours and vectors share their storage in shaders
    if (v != vectors_.end()) return Color(v->second.x, v->second.y, v->second.z, v->second.w);
    return Color(0, 0, 0, 0);
}

void Material::SetFloat(std::string_view n, float value) {
    floats_.insert_or_assign(std::string(n), value);
    // Dropping the integer entry leaves one value per name; otherwise GetInt, which looks in ints_
    // first, would keep returning the old one.
    ints_.erase(std::string(n));
}

float Material::GetFloat(std::string_view n) const {
    if (auto it = floats_.find(n); it != floats_.end()) return it->second;
    if (auto it = ints_.find(n); it != ints_.end()) return static_cast<float>(it->second);
    return 0.0f;
}

// Integer properties are floats to a shader; both views read the same value.
void Material::SetInt(std::string_view n, int value) {
    ints_.insert_or_assign(std::string(n), value);
    floats_.erase(std::string(n));
}

int Material::GetInt(std::string_view n) const {
    if (auto it = ints_.find(n); it != ints_.end()) return it->second;
    // The cast cuts off the fraction: a float of 2.9 reads as 2, and -2.9 as -2.
    if (auto it = floats_.find(n); it != floats_.end()) return static_cast<int>(it->second);
    return 0;
}

void Material::SetVector(std::string_view n, const Vector4& value) { vectors_.insert_or_assign(std::string(n), value); }

Vector4 Material::GetVector(std::string_view n) const {
    if (auto it = vectors_.find(n); it != vectors_.end()) return it->second;
    if (auto it = colors_.find(n); it != colors_.end()) return Vector4(it->second.r, it->second.g, it->second.b, it->second.a);
    return Vector4::Zero();
}

void Material::SetTexture(std::string_view n, std::shared_ptr<Texture> texture) {
    // Only the texture member changes, so an offset or scale set earlier survives. A null texture
    // leaves the slot in place, and HasProperty stays true.
    textures_[std::string(n)].texture = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? nullptr : it->second.texture;
}

void Material::SetTextureOffset(std::string_view n, const Vector2& offset) { textures_[std::string(n)].offset = offset; }

Vector2 Material::GetTextureOffset(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? Vector2(0, 0) : it->second.offset;
}

void Material::SetTextureScale(std::string_view n, const Vector2& scale) { textures_[std::string(n)].scale = scale; }

Vector2 Material::GetTextureScale(std::string_view n) const {
    auto it = textures_.find(n);
    return it == textures_.end() ? Vector2(1, 1) : it->second.scale;
}

std::vector<std::string> Material::GetTexturePropertyNames() const {
    std::vector<std::string> names;
    // Names come out in map order and include slots that have only an offset or a scale.
    for (const auto& [n, slot] : textures_) names.push_back(n);
    return names;
}

void Material::EnableKeyword(std::string_view keyword) {
    if (!keyword.empty()) keywords_.insert(std::string(keyword));
}

void Material::DisableKeyword(std::string_view keyword) {
    // Finding first lets the set be searched by string_view without building a string, and makes
    // an absent keyword a no-op.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.contains(keyword); }

std::vector<std::string> Material::shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

void Material::SetShaderKeywords(const std::vector<std::string>& keywords) {
    keywords_.clear();
    // Going through EnableKeyword drops empty strings, and the set merges duplicates.
    for (const auto& k : keywords) EnableKeyword(k);
}

void Material::SetOverrideTag(std::string_view tag, std::string_view value) {
    // An empty value removes the override, so GetTag gives its fallback again.
    if (value.empty()) {
        if (auto it = tags_.find(tag); it != tags_.end()) tags_.erase(it);
        return;
    }
    tags_.insert_or_assign(std::string(tag), std::string(value));
}

std::string Material::GetTag(std::string_view tag, std::string_view fallback) const {
    auto it = tags_.find(tag);
    return it == tags_.end() ? std::string(fallback) : it->second;
}

void Material::CopyPropertiesFromMaterial(const Material& other) {
    // The assignment replaces everything, including shader, queue, keywords and tags; only the
    // name is saved and put back.
    const std::string keep = name;
    *this = other;
    name = keep;
}

void Material::Lerp(const Material& start, const Material& end, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    // Only names present in both inputs are blended; other entries of this material stay as they
    // are. Either input may be this material: its keys then already exist, so writing inserts
    // nothing during the loop. For floats, 2 and 6 at t = 0.25 give 2 + 4 * 0.25 = 3.
    for (const auto& [n, a] : start.colors_)
        if (auto b = end.colors_.find(n); b != end.colors_.end()) colors_[n] = Color::LerpUnclamped(a, b->second, t);
    for (const auto& [n, a] : start.floats_)
        if (auto b = end.floats_.find(n); b != end.floats_.end()) floats_[n] = a + (b->second - a) * t;
    for (const auto& [n, a] : start.vectors_)
        if (auto b = end.vectors_.find(n); b != end.vectors_.end())
            vectors_[n] = Vector4(a.x + (b->second.x - a.x) * t, a.y + (b->second.y - a.y) * t,
                                  a.z + (b->second.z - a.z) * t, a.w + (b->second.w - a.w) * t);
}

}  // namespace engine
