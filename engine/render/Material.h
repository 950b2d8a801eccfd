#pragma once
// Shader, render queue, keywords and named properties (colours, floats,
// integers, vectors, textures with offset and scale). A copy made with
// Material(const Material&) carries all of it.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material {
public:
    // A null shader falls back to "Standard".
    explicit Material(Shader* shader);
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    std::string name;

    Shader* shader() const { return shader_; }
    void SetShader(Shader* shader);

    // -1 stands for the shader's own queue, which is what the getter then gives.
    int renderQueue() const { return renderQueue_ < 0 && shader_ ? shader_->renderQueue() : renderQueue_; }
    int rawRenderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue < -1 ? -1 : queue; }

    // Set on this material or declared by its shader.
    bool HasProperty(std::string_view name) const;
    bool HasProperty(int id) const { return HasProperty(Shader::PropertyName(id)); }

    void SetColor(std::string_view name, const Color& value);
    Color GetColor(std::string_view name) const;  // black-clear when unset
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int value);
    int GetInt(std::string_view name) const;
    void SetVector(std::string_view name, const Vector4& value);
    Vector4 GetVector(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void SetTextureOffset(std::string_view name, const Vector2& offset);
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureScale(std::string_view name, const Vector2& scale);
    Vector2 GetTextureScale(std::string_view name) const;  // (1, 1) when unset
    std::vector<std::string> GetTexturePropertyNames() const;

    // By property id (Shader::PropertyToID).
    void SetColor(int id, const Color& v) { SetColor(Shader::PropertyName(id), v); }
    Color GetColor(int id) const { return GetColor(Shader::PropertyName(id)); }
    void SetFloat(int id, float v) { SetFloat(Shader::PropertyName(id), v); }
    float GetFloat(int id) const { return GetFloat(Shader::PropertyName(id)); }
    void SetInt(int id, int v) { SetInt(Shader::PropertyName(id), v); }
    int GetInt(int id) const { return GetInt(Shader::PropertyName(id)); }

    // "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(const Vector2& v) { SetTextureOffset("_MainTex", v); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(const Vector2& v) { SetTextureScale("_MainTex", v); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Enabled keywords in name order; setting replaces them all.
    std::vector<std::string> shaderKeywords() const;
    void SetShaderKeywords(const std::vector<std::string>& keywords);

    void SetOverrideTag(std::string_view tag, std::string_view value);
    // `fallback` when the tag was never overridden.
    std::string GetTag(std::string_view tag, std::string_view fallback = {}) const;

    void CopyPropertiesFromMaterial(const Material& other);
    // Blends colours, floats and vectors of two materials (engine's Lerp).
    void Lerp(const Material& start, const Material& end, float t);

private:
    struct TextureSlot {
        std::shared_ptr<Texture> texture;
        Vector2 offset{0, 0};
        Vector2 scale{1, 1};
    };

    Shader* shader_ = nullptr;
    int renderQueue_ = -1;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, TextureSlot, std::less<>> textures_;
    std::set<std::string, std::less<>> keywords_;
    std::map<std::string, std::string, std::less<>> tags_;
};

}  // namespace engine
