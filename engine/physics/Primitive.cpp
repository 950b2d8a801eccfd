/*
 * Builds the meshes of the basic shapes in code and makes scene objects from them. CreatePrimitive
 * asks PrimitiveMesh for the shape, which generates it on first request through MakeMesh and then
 * hands out the same mesh again. MakeMesh collects vertices and triangles in a Builder, which also
 * settles the winding, so the shape code need not care about corner direction.
 */
#include "engine/physics/Primitive.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

// v, n and uv run in parallel, one entry per vertex; t holds three indices into them per triangle.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    int Add(Vector3 p, Vector3 normal, Vector2 texture) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(texture);
        return int(v.size()) - 1;
    }
    // Winds the triangle so its front (clockwise) faces along the vertex normals.
    void Tri(int a, int b, int c) {
        // With a at the origin, b at (1,0,0), c at (0,0,1) and normals up, the cross product is
        // (0,-1,0). The dot product is -3, so b and c change places.
        Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        if (Vector3::Dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }
    // Corners must follow the outline, in either direction, since the split runs from a to c.
    void Quad(int a, int b, int c, int d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    std::shared_ptr<Mesh> Done(std::string name) {
        auto m = std::make_shared<Mesh>();
        m->name = std::move(name);
        m->SetVertices(v);
        m->SetNormals(n);
        m->SetUVs(uv);
        m->SetTriangles(t);
        return m;
    }
};

// Rings of a sphere of radius r; the upper half raised and the lower half
// lowered by `stretch` (a capsule when stretch > 0).
void RoundBody(Builder& b, float r, float stretch, int slices, int stacks) {
    // Indices start here, so a body can be added to a builder that already holds vertices.
    int base = int(b.v.size());
    for (int i = 0; i <= stacks; ++i) {
        float lat = Mathf::PI * float(i) / stacks;  // 0 at the top
        float y = std::cos(lat), ring = std::sin(lat);
        // The middle ring stays put: with 16 stacks, rings 0 to 7 go up, 8 stays and 9 to 16 go
        // down. Radius 0.5 and stretch 0.5 give a capsule 2 high.
        float shift = i * 2 < stacks ? stretch : (i * 2 > stacks ? -stretch : 0);
        // The last column repeats the first position with u = 1 instead of 0, so the texture does
        // not run backwards across the seam.
        for (int j = 0; j <= slices; ++j) {
            float lon = 2 * Mathf::PI * float(j) / slices;
            Vector3 normal{ring * std::sin(lon), y, ring * std::cos(lon)};
            b.Add(normal * r + Vector3{0, shift, 0}, normal, {float(j) / slices, 1 - float(i) / stacks});
        }
    }
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            // c lies right below a, one ring of slices + 1 vertices further on. With 24 slices,
            // base 0, i = 1 and j = 2, a is 27 and c is 52.
            int a = base + i * (slices + 1) + j, c = a + slices + 1;
            // At a pole the whole ring falls on one point, so one triangle of each cell there
            // would have no area and is left out.
            if (i > 0) b.Tri(a, a + 1, c);
            if (i < stacks - 1) b.Tri(a + 1, c + 1, c);
        }
}

std::shared_ptr<Mesh> MakeMesh(PrimitiveType type) {
    Builder b;
    switch (type) {
        case PrimitiveType::Cube: {
            const Vector3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const auto& nrm : normals) {
                // Any axis at right angles to the normal will do: x for top and bottom, y for the
                // rest. Each face has its own four vertices, so its normals stay flat.
                Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
                Vector3 w = Vector3::Cross(nrm, u);
                Vector3 c = nrm * 0.5f;
                int i0 = b.Add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
                int i1 = b.Add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
                int i2 = b.Add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
                int i3 = b.Add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
                b.Quad(i0, i1, i2, i3);
            }
            break;
        }
        case PrimitiveType::Sphere: RoundBody(b, 0.5f, 0, 24, 16); break;
        case PrimitiveType::Capsule: RoundBody(b, 0.5f, 0.5f, 24, 16); break;
        case PrimitiveType::Cylinder: {
            const int slices = 24;
            for (int j = 0; j <= slices; ++j) {
                float lon = 2 * Mathf::PI * float(j) / slices;
                Vector3 nrm{std::sin(lon), 0, std::cos(lon)};
                b.Add(nrm * 0.5f + Vector3{0, 1, 0}, nrm, {float(j) / slices, 1});
                b.Add(nrm * 0.5f + Vector3{0, -1, 0}, nrm, {float(j) / slices, 0});
            }
            // Side vertices come in pairs, top at 2j and bottom at 2j + 1, so this walks round one
            // strip of the wall.
            for (int j = 0; j < slices; ++j) b.Quad(2 * j, 2 * j + 2, 2 * j + 3, 2 * j + 1);
            for (float y : {1.0f, -1.0f}) {
                Vector3 nrm{0, y, 0};
                // The caps need their own vertices, because their normals point up or down and not
                // outwards.
                int centre = b.Add({0, y, 0}, nrm, {0.5f, 0.5f});
                int first = int(b.v.size());
                for (int j = 0; j <= slices; ++j) {
                    float lon = 2 * Mathf::PI * float(j) / slices;
                    b.Add({0.5f * std::sin(lon), y, 0.5f * std::cos(lon)}, nrm,
                          {0.5f + 0.5f * std::sin(lon), 0.5f + 0.5f * std::cos(lon)});
                }
                for (int j = 0; j < slices; ++j) b.Tri(centre, first + j, first + j + 1);
            }
            break;
        }
        case PrimitiveType::Plane: {
            for (int i = 0; i <= 10; ++i)
                for (int j = 0; j <= 10; ++j)
                    b.Add({5.0f - j, 0, 5.0f - i}, {0, 1, 0}, {1 - j / 10.0f, 1 - i / 10.0f});
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j) {
                    // Rows are 11 vertices wide, so a + 11 is the same column in the next row and
                    // a + 12 its neighbour.
                    int a = i * 11 + j;
                    b.Quad(a, a + 1, a + 12, a + 11);
                }
            break;
        }
        case PrimitiveType::Quad: {
            Vector3 nrm{0, 0, -1};
            b.Quad(b.Add({-0.5f, -0.5f, 0}, nrm, {0, 0}), b.Add({0.5f, -0.5f, 0}, nrm, {1, 0}),
                   b.Add({0.5f, 0.5f, 0}, nrm, {1, 1}), b.Add({-0.5f, 0.5f, 0}, nrm, {0, 1}));
            break;
        }
    }
    return b.Done(std::string(PrimitiveName(type)));
}

}  // namespace

std::string_view PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Sphere: return "Sphere";
        case PrimitiveType::Capsule: return "Capsule";
        case PrimitiveType::Cylinder: return "Cylinder";
        case PrimitiveType::Cube: return "Cube";
        case PrimitiveType::Plane: return "Plane";
        case PrimitiveType::Quad: return "Quad";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

// All primitives of a type share one mesh, so editing it changes every one of them. The enum's
// values index the array and must stay within 0 to 5.
std::shared_ptr<Mesh> PrimitiveMesh(PrimitiveType type) {
    static std::shared_ptr<Mesh> meshes[6];
    auto& m = meshes[static_cast<int>(type)];
    if (!m) m = MakeMesh(type);
    return m;
}

SceneObject* CreatePrimitive(PrimitiveType type, Transform* parent) {
    auto* o = SceneObject::Create(std::string(PrimitiveName(type)), parent);
    // The mesh is set before the collider is added, because a MeshCollider takes it from the
    // filter.
    o->AddComponent<MeshFilter>()->SetSharedMesh(PrimitiveMesh(type));
    o->AddComponent<MeshRenderer>();
    switch (type) {
        case PrimitiveType::Cube: o->AddComponent<BoxCollider>(); break;
        case PrimitiveType::Sphere: o->AddComponent<SphereCollider>(); break;
        case PrimitiveType::Capsule: o->AddComponent<CapsuleCollider>(); break;
        // The contact shape of a cylinder has rounded ends, unlike its flat-capped mesh.
        case PrimitiveType::Cylinder: o->AddComponent<CapsuleCollider>(); break;
        case PrimitiveType::Plane:
        case PrimitiveType::Quad: o->AddComponent<MeshCollider>(); break;  // takes the filter's mesh
    }
    return o;
}

}  // namespace engine
