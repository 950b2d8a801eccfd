/*
 * Holds one registry of shaders and property names for the whole process, filled with the built-in
 * shaders the first time anything asks for it. Find and Register look shaders up by name, while
 * PropertyToID and PropertyName translate between names and ids. The two parts are independent:
 * asking for an id doesn't declare the property on a shader.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>

namespace engine {

namespace {

// `byName` points into `shaders`, which must be a deque: adding at its end never moves the
// existing elements, whereas a growing vector would leave the pointers dangling.
struct Registry {
    std::deque<Shader> shaders;
    std::unordered_map<std::string, Shader*> byName;
    std::unordered_map<std::string, int> propertyIds;
    std::vector<std::string> propertyNames;

    Shader* Add(std::string_view name, int queue, std::vector<std::string> properties) {
        auto it = byName.find(std::string(name));
        // The first registration wins; the queue and properties of a later one with the same name
        // are dropped.
        if (it != byName.end()) return it->second;
        shaders.emplace_back(std::string(name), queue, std::move(properties));
        Shader* s = &shaders.back();
        byName.emplace(std::string(name), s);
        return s;
    }
};

Registry& Get() {
    // Allocated once and never deleted, so shader pointers stay valid even while other statics are
    // destroyed at exit.
    static Registry* r = [] {
        auto* reg = new Registry();
        const std::vector<std::string> lit{"_Color", "_MainTex", "_Glossiness", "_Metallic", "_BumpMap",
                                           "_EmissionColor", "_Cutoff", "_Mode", "_SrcBlend", "_DstBlend", "_ZWrite"};
        const std::vector<std::string> colour{"_Color"};
        const std::vector<std::string> textured{"_MainTex", "_Color"};
        reg->Add("Standard", RenderQueue::Geometry, lit);
        reg->Add("Unlit/Color", RenderQueue::Geometry, colour);
        reg->Add("Unlit/Texture", RenderQueue::Geometry, {"_MainTex"});
        reg->Add("Unlit/Transparent", RenderQueue::Transparent, {"_MainTex"});
        reg->Add("Sprites/Default", RenderQueue::Transparent, textured);
        reg->Add("UI/Default", RenderQueue::Transparent, textured);
        reg->Add("GUI/Text Shader", RenderQueue::Transparent, textured);
        reg->Add("Legacy Shaders/Diffuse", RenderQueue::Geometry, textured);
        reg->Add("Legacy Shaders/Transparent/Diffuse", RenderQueue::Transparent, textured);
        reg->Add("Particles/Standard Unlit", RenderQueue::Transparent, textured);
        reg->Add("Hidden/Internal-Colored", RenderQueue::Geometry, {"_Color", "_SrcBlend", "_DstBlend", "_ZWrite", "_Cull"});
        return reg;
    }();
    return *r;
}

}  // namespace

Shader* Shader::Find(std::string_view name) {
    auto& r = Get();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

Shader* Shader::Register(std::string_view name, int renderQueue, std::vector<std::string> properties) {
    return Get().Add(name, renderQueue, std::move(properties));
}

int Shader::PropertyToID(std::string_view name) {
    auto& r = Get();
    auto it = r.propertyIds.find(std::string(name));
    if (it != r.propertyIds.end()) return it->second;
    // The id is the index of the name in `propertyNames`: the first name asked for gets 0, the
    // next 1. Ids follow the order of asking, so they may differ between runs and shouldn't be
    // saved.
    const int id = static_cast<int>(r.propertyNames.size());
    r.propertyNames.emplace_back(name);
    r.propertyIds.emplace(std::string(name), id);
    return id;
}

// An id that was never given out yields an empty name. Copy the result to keep it, since a new
// name in PropertyToID can move the stored strings.
const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    auto& r = Get();
    return id >= 0 && id < static_cast<int>(r.propertyNames.size()) ? r.propertyNames[id] : none;
}

bool Shader::HasProperty(std::string_view property) const {
    return std::find(properties_.begin(), properties_.end(), property) != properties_.end();
}

}  // namespace engine
