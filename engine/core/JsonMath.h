/*
 * Converts math types to and from JSON through the to_json and from_json overloads that
 * nlohmann::json finds by argument lookup. The writers always emit arrays; the readers go through
 * one helper that takes either form and fills in what is missing.
 */
#pragma once
// JSON forms of the math types, used by templates and component fields:
// vectors and colours as arrays [x, y, z] (objects {"x":..} are read too),
// quaternions as [x, y, z, w].
#include <nlohmann/json.hpp>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

namespace jsonmath {
inline float At(const nlohmann::json& j, int i, const char* key, float fallback) {
    // A short array is padded: [1, 2] read as a Vector3 gives (1, 2, 0). An element of the wrong
    // kind, such as a string, makes get throw, which FieldIo catches, leaving the field unchanged.
    if (j.is_array()) return i < static_cast<int>(j.size()) ? j[i].get<float>() : fallback;
    if (j.is_object() && j.contains(key)) return j[key].get<float>();
    return fallback;
}
}  // namespace jsonmath

inline void to_json(nlohmann::json& j, const Vector2& v) { j = nlohmann::json::array({v.x, v.y}); }
inline void from_json(const nlohmann::json& j, Vector2& v) {
    v = {jsonmath::At(j, 0, "x", 0), jsonmath::At(j, 1, "y", 0)};
}
inline void to_json(nlohmann::json& j, const Vector3& v) { j = nlohmann::json::array({v.x, v.y, v.z}); }
inline void from_json(const nlohmann::json& j, Vector3& v) {
    v = {jsonmath::At(j, 0, "x", 0), jsonmath::At(j, 1, "y", 0), jsonmath::At(j, 2, "z", 0)};
}
inline void to_json(nlohmann::json& j, const Vector4& v) { j = nlohmann::json::array({v.x, v.y, v.z, v.w}); }
inline void from_json(const nlohmann::json& j, Vector4& v) {
    v = {jsonmath::At(j, 0, "x", 0), jsonmath::At(j, 1, "y", 0), jsonmath::At(j, 2, "z", 0),
         jsonmath::At(j, 3, "w", 0)};
}
inline void to_json(nlohmann::json& j, const Quaternion& q) { j = nlohmann::json::array({q.x, q.y, q.z, q.w}); }
// A missing w reads as 1, so an empty array gives the identity rotation.
inline void from_json(const nlohmann::json& j, Quaternion& q) {
    q = {jsonmath::At(j, 0, "x", 0), jsonmath::At(j, 1, "y", 0), jsonmath::At(j, 2, "z", 0),
         jsonmath::At(j, 3, "w", 1)};
}
inline void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }
// Missing alpha reads as 1, so [1, 0, 0] is opaque red.
inline void from_json(const nlohmann::json& j, Color& c) {
    c = Color(jsonmath::At(j, 0, "r", 0), jsonmath::At(j, 1, "g", 0), jsonmath::At(j, 2, "b", 0),
              jsonmath::At(j, 3, "a", 1));
}

}  // namespace engine
