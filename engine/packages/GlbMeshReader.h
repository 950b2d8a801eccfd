#pragma once
// Reads a glTF 2.0 binary (.glb) into one engine mesh, so that a school can
// bring models made in common modelling tools. Only the geometry is taken:
// every triangle primitive of the default scene's nodes (node transforms
// applied), one sub-mesh per glTF material in material order (primitives
// without a material in one more, last), positions and normals converted to
// the engine's left-handed axes (x mirrored, so the model's front, +z, stays
// the front), vertex colours from each material's base colour. Textures,
// skins, morph targets and animations are ignored; external or data URIs
// are refused, as are sparse accessors, non-triangle primitives and any
// range outside the file. Every failure names its step.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/Mesh.h"

namespace engine {

class GlbMeshReader {
public:
    static constexpr std::uint32_t kMagic = 0x46546C67;  // "glTF"
    // The most vertices one file may bring (indices stay within int).
    static constexpr std::size_t kMaxVertices = 1u << 22;

    // The mesh, or null with `error` set ("glb: <step>: <why>").
    static std::shared_ptr<Mesh> Read(std::span<const std::uint8_t> bytes, std::string& error);
    // True when `bytes` start like a glTF binary (magic and version 2).
    static bool LooksLikeGlb(std::span<const std::uint8_t> bytes);
};

}  // namespace engine
