#pragma once
// Field lists of the engine's math types, so that records holding them read
// and write {"x":..,"y":..,"z":..} objects. A quaternion read from nothing is
// all zeros, not the identity.
#include <span>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "foundation/ReflectJson.h"

namespace engine {
GS_RECORD_EXTERNAL(Vector2, "engine.Vector2", x, y)
GS_RECORD_EXTERNAL(Vector3, "engine.Vector3", x, y, z)
GS_RECORD_EXTERNAL(Vector4, "engine.Vector4", x, y, z, w)
GS_RECORD_EXTERNAL(Quaternion, "engine.Quaternion", x, y, z, w)
GS_RECORD_EXTERNAL(Color, "engine.Color", r, g, b, a)

// The colour type's named values, looked up by exact name.
inline std::span<const refl::StaticProperty<Color>> GsReflStatics(Color*) {
    static const refl::StaticProperty<Color> table[] = {
        {"red", Color::red},     {"green", Color::green}, {"blue", Color::blue},       {"white", Color::white},
        {"black", Color::black}, {"yellow", Color::yellow}, {"cyan", Color::cyan},     {"magenta", Color::magenta},
        {"gray", Color::gray},   {"grey", Color::grey},   {"clear", Color::clear}};
    return table;
}
}  // namespace engine

template <>
struct refl::JsonDefault<engine::Quaternion> {
    static engine::Quaternion Make() { return {0, 0, 0, 0}; }
};
