#pragma once
// Vertex data and triangle lists (one per sub-mesh). Per-vertex channels
// (uv, uv2, normals, colors) are empty or exactly vertexCount long; setters
// that would break this, or triangles that point past the vertices, are
// logged and refused. Triangles wind clockwise seen from the front.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class Mesh {
public:
    Mesh() = default;

    // {"name", "vertices": [[x,y,z]...], "triangles": [i...] or
    //  "submeshes": [[i...]...], "uv", "uv2", "normals", "colors"}; missing
    // normals are recalculated, bounds always. Null with `error` when invalid.
    static std::shared_ptr<Mesh> FromJson(const nlohmann::json& description, std::string& error);

    std::string name;

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    // A new count resizes the other channels (new entries zero) unless a
    // triangle would then point past the end, which is refused.
    bool SetVertices(std::vector<Vector3> vertices);

    // All sub-meshes, one after the other.
    std::vector<int> triangles() const;
    bool SetTriangles(std::vector<int> triangles, int submesh = 0, bool calculateBounds = true);
    const std::vector<int>& GetTriangles(int submesh) const;
    int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
    void SetSubMeshCount(int count);

    const std::vector<Vector2>& uv() const { return uv_; }
    bool SetUVs(std::vector<Vector2> uv);
    const std::vector<Vector2>& uv2() const { return uv2_; }
    bool SetUV2s(std::vector<Vector2> uv2);
    const std::vector<Vector3>& normals() const { return normals_; }
    bool SetNormals(std::vector<Vector3> normals);
    const std::vector<Color>& colors() const { return colors_; }
    bool SetColors(std::vector<Color> colors);
    const std::vector<Vector4>& tangents() const { return tangents_; }
    bool SetTangents(std::vector<Vector4> tangents);

    // Each vertex gets the normalised sum of the (area-weighted) normals of
    // the triangles that use it; unused vertices get zero.
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }

    // Moves whenever vertices, a channel or the triangles change, and differs
    // between any two meshes (a copy gets its own): drawing keeps the mesh's
    // buffers uploaded while (address, version) stays the same.
    std::uint64_t version() const { return version_.value; }

    // Empties everything (keepVertexLayout is accepted for the engine's signature).
    void Clear(bool keepVertexLayout = true);
    void MarkDynamic() {}
    void UploadMeshData(bool markNoLongerReadable) { readable_ = readable_ && !markNoLongerReadable; }
    bool isReadable() const { return readable_; }

private:
    template <class T>
    bool SetChannel(std::vector<T>& channel, std::vector<T> values, const char* what);

    // A process-wide counter: copying or assigning takes a fresh value, so a
    // copy is never mistaken for the mesh it came from.
    struct Version {
        Version() : value(Next()) {}
        Version(const Version&) : value(Next()) {}
        Version& operator=(const Version&) {
            value = Next();
            return *this;
        }
        void Bump() { value = Next(); }
        static std::uint64_t Next();
        std::uint64_t value;
    };

    std::vector<Vector3> vertices_;
    std::vector<std::vector<int>> submeshes_{std::vector<int>{}};
    std::vector<Vector2> uv_, uv2_;
    std::vector<Vector3> normals_;
    std::vector<Color> colors_;
    std::vector<Vector4> tangents_;
    Bounds bounds_;
    bool readable_ = true;
    Version version_;
};

}  // namespace engine
