/*
 * Holds vertex data and index lists, and guards the rule that every index points at a vertex and
 * every channel is empty or as long as the vertices. Setters check first and change afterwards, so
 * a refused call leaves the mesh as it was. Each accepted change to vertices, channels or
 * triangles takes a new version number, which tells users of the data that it moved. FromJson
 * writes the members directly and therefore repeats the same checks before it derives normals and
 * bounds.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/JsonMath.h"

namespace engine {

namespace {

bool IndicesFit(const std::vector<int>& triangles, std::size_t vertexCount) {
    // The sign test must come first: cast to size_t, a negative index would turn into a huge
    // number. An empty list always fits.
    return std::all_of(triangles.begin(), triangles.end(),
                       [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < vertexCount; });
}

}  // namespace

std::uint64_t Mesh::Version::Next() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough because callers need only distinct numbers, not ordering of other
    // memory; the atomic add never hands the same one to two threads.
    return next.fetch_add(1, std::memory_order_relaxed);
}

template <class T>
bool Mesh::SetChannel(std::vector<T>& channel, std::vector<T> values, const char* what) {
    // An empty list is accepted at any vertex count and removes the channel.
    if (!values.empty() && values.size() != vertices_.size()) {
        Log::Error(std::string("Mesh.") + what + ": " + std::to_string(values.size()) + " values for " +
                   std::to_string(vertices_.size()) + " vertices");
        return false;
    }
    channel = std::move(values);
    version_.Bump();
    return true;
}

bool Mesh::SetVertices(std::vector<Vector3> vertices) {
    // Checked before anything is moved: with an index 5 in use, going from 8 vertices to 4 is
    // refused. To shrink, shorten the triangle lists first. The bounds are not updated here; that
    // takes RecalculateBounds or SetTriangles.
    for (const auto& s : submeshes_) {
        if (!IndicesFit(s, vertices.size())) {
            Log::Error("Mesh.vertices: fewer vertices than the triangles refer to");
            return false;
        }
    }
    const std::size_t n = vertices.size();
    vertices_ = std::move(vertices);
    auto fit = [n](auto& channel) {
        // Empty channels stay empty, since empty means absent; filled ones follow the new count.
        if (!channel.empty()) channel.resize(n);
    };
    fit(uv_);
    fit(uv2_);
    fit(normals_);
    fit(colors_);
    fit(tangents_);
    version_.Bump();
    return true;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : submeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

bool Mesh::SetTriangles(std::vector<int> triangles, int submesh, bool calculateBounds) {
    if (submesh < 0 || submesh >= subMeshCount()) {
        Log::Error("Mesh.SetTriangles: sub-mesh " + std::to_string(submesh) + " out of range");
        return false;
    }
    if (triangles.size() % 3 != 0) {
        Log::Error("Mesh.SetTriangles: index count is not a multiple of 3");
        return false;
    }
    if (!IndicesFit(triangles, vertices_.size())) {
        Log::Error("Mesh.SetTriangles: some indices refer to vertices out of bounds");
        return false;
    }
    submeshes_[static_cast<std::size_t>(submesh)] = std::move(triangles);
    version_.Bump();
    // The box covers all vertices, not just those this sub-mesh uses.
    if (calculateBounds) RecalculateBounds();
    return true;
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
    // A static empty list gives the returned reference something that outlives the call when the
    // sub-mesh is out of range.
    static const std::vector<int> none;
    return submesh >= 0 && submesh < subMeshCount() ? submeshes_[static_cast<std::size_t>(submesh)] : none;
}

void Mesh::SetSubMeshCount(int count) {
    // At least one sub-mesh remains, so the default index 0 of SetTriangles is valid. Added ones
    // are empty; lowering the count drops the last lists with their triangles.
    submeshes_.resize(static_cast<std::size_t>(std::max(1, count)));
    version_.Bump();
}

bool Mesh::SetUVs(std::vector<Vector2> uv) { return SetChannel(uv_, std::move(uv), "uv"); }
bool Mesh::SetUV2s(std::vector<Vector2> uv2) { return SetChannel(uv2_, std::move(uv2), "uv2"); }
bool Mesh::SetNormals(std::vector<Vector3> normals) { return SetChannel(normals_, std::move(normals), "normals"); }
bool Mesh::SetColors(std::vector<Color> colors) { return SetChannel(colors_, std::move(colors), "colors"); }
bool Mesh::SetTangents(std::vector<Vector4> tangents) { return SetChannel(tangents_, std::move(tangents), "tangents"); }

void Mesh::RecalculateNormals() {
    std::vector<Vector3> sum(vertices_.size(), Vector3::Zero());
    for (const auto& s : submeshes_) {
        for (std::size_t t = 0; t + 2 < s.size(); t += 3) {
            const int a = s[t], b = s[t + 1], c = s[t + 2];
            // The cross product's length is twice the triangle's area, so adding it unnormalised
            // weights larger triangles more. For (0,0,0), (0,1,0), (1,0,0) it is (0,0,-1), towards
            // the side from which they wind clockwise.
            const Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            sum[a] += n;
            sum[b] += n;
            sum[c] += n;
        }
    }
    for (auto& n : sum) n = n.Normalized();
    normals_ = std::move(sum);
    version_.Bump();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from a real vertex, not from zero, keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 mn = vertices_.front(), mx = vertices_.front();
    for (const auto& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

void Mesh::Clear(bool) {
    vertices_.clear();
    // One empty sub-mesh is kept, as in a new mesh. The name and the readable flag are not
    // touched.
    submeshes_.assign(1, {});
    uv_.clear();
    uv2_.clear();
    normals_.clear();
    colors_.clear();
    tangents_.clear();
    bounds_ = Bounds();
    version_.Bump();
}

std::shared_ptr<Mesh> Mesh::FromJson(const nlohmann::json& d, std::string& error) {
    if (!d.is_object()) {
        error = "mesh description is not an object";
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    try {
        mesh->name = d.value("name", std::string());
        mesh->vertices_ = d.value("vertices", std::vector<Vector3>{});
        auto check = [&](bool ok, const char* what) {
            if (!ok) error = std::string("mesh \"") + what + "\" does not fit the vertices";
            return ok;
        };
        std::vector<std::vector<int>> lists;
        // "submeshes" wins when both keys are present, and "triangles" is then not read.
        if (d.contains("submeshes")) lists = d.at("submeshes").get<std::vector<std::vector<int>>>();
        else lists.push_back(d.value("triangles", std::vector<int>{}));
        // An explicit empty array still yields one sub-mesh.
        if (lists.empty()) lists.emplace_back();
        for (const auto& l : lists)
            if (!check(l.size() % 3 == 0 && IndicesFit(l, mesh->vertices_.size()), "triangles")) return nullptr;
        mesh->submeshes_ = std::move(lists);
        const std::size_t n = mesh->vertices_.size();
        auto channel = [&](const char* key, auto& into) {
            using V = std::decay_t<decltype(into)>;
            // A missing key gives an empty channel, which passes the check; a value of the wrong
            // type throws and ends in the catch below.
            into = d.value(key, V{});
            return check(into.empty() || into.size() == n, key);
        };
        if (!channel("uv", mesh->uv_) || !channel("uv2", mesh->uv2_) || !channel("normals", mesh->normals_) ||
            !channel("colors", mesh->colors_))
            return nullptr;
    } catch (const std::exception& e) {
        error = std::string("mesh description: ") + e.what();
        return nullptr;
    }
    // Runs only after the indices have been checked, because RecalculateNormals uses them to
    // address vertices without testing.
    if (mesh->normals_.empty() && !mesh->vertices_.empty()) mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace engine
