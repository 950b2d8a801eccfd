#pragma once
// Shaders by name. Nothing is compiled: a shader is the name a later renderer
// will map to a program, its default render queue and the properties it
// declares. Built in: "Standard", "Unlit/Color", "Unlit/Texture",
// "Unlit/Transparent", "Sprites/Default", "UI/Default", "GUI/Text Shader",
// "Legacy Shaders/Diffuse", "Legacy Shaders/Transparent/Diffuse",
// "Particles/Standard Unlit", "Hidden/Internal-Colored". Content adds its own
// names (a packaged material names its shader). Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RenderQueue {
    static constexpr int Background = 1000;
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    static constexpr int Transparent = 3000;
    static constexpr int Overlay = 4000;
};

class Shader {
public:
    // Null for a name nobody registered.
    static Shader* Find(std::string_view name);
    // Registers (or returns the existing) shader of that name; shaders live
    // for the whole process, so the pointer stays valid.
    static Shader* Register(std::string_view name, int renderQueue = RenderQueue::Geometry,
                            std::vector<std::string> properties = {});
    // Stable id of a property name, the same for every material.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    const std::string& name() const { return name_; }
    int renderQueue() const { return renderQueue_; }
    bool HasProperty(std::string_view property) const;
    bool isSupported() const { return true; }

    Shader(std::string name, int renderQueue, std::vector<std::string> properties)
        : name_(std::move(name)), renderQueue_(renderQueue), properties_(std::move(properties)) {}

private:
    std::string name_;
    int renderQueue_;
    std::vector<std::string> properties_;
};

}  // namespace engine
