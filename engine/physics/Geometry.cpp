/*
 * Builds world-space collision shapes and answers contact, ray and nearest-point queries on them.
 * The Make functions fill a Shape with geometry and bounds, and PolyFrom derives the planes and
 * edge directions that the convex tests depend on. Collide rejects pairs by bounds, then picks a
 * test by both kinds, while RaycastShape does the same for one ray. Contact normals run from the
 * first argument to the second, so a test called with its arguments swapped needs Flip afterwards.
 * BuildHull stands apart: it turns a point cloud into the vertices and triangles that MakeConvex
 * takes.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// An empty list gives a default-constructed Bounds, because there is no first point to start the
// minimum and maximum from.
Bounds BoundsOf(const std::vector<Vector3>& pts) {
    Bounds b;
    if (pts.empty()) return b;
    Vector3 mn = pts[0], mx = pts[0];
    for (const auto& p : pts) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    b.SetMinMax(mn, mx);
    return b;
}

// Opposite directions count as one edge because of the fabs, since the axes PolyPoly builds from
// them work with either sign. The 0.9999 limit merges directions less than about 0.8 degrees
// apart, and zero-length edges are dropped.
void AddEdgeDir(std::vector<Vector3>& edges, Vector3 d) {
    d = d.Normalized();
    if (d.SqrMagnitude() == 0) return;
    for (const auto& e : edges)
        if (std::fabs(Vector3::Dot(e, d)) > 0.9999f) return;
    edges.push_back(d);
}

// Merging coplanar triangles and parallel edges keeps the number of axes in PolyPoly low. The 12
// triangles of an ordinary box come down to 6 planes and 6 edge directions: three sides and three
// face diagonals. The indices in tris must be valid for verts, as they are not checked.
ConvexPoly PolyFrom(std::vector<Vector3> verts, const std::vector<Triangle>& tris, bool solid) {
    ConvexPoly p;
    p.verts = std::move(verts);
    p.tris = tris;
    p.solid = solid;
    Vector3 c;
    for (const auto& v : p.verts) c += v;
    if (!p.verts.empty()) c /= float(p.verts.size());
    p.centroid = c;
    // The tolerance for equal plane offsets grows with the body, as float error in d does: extents
    // of length 10 allow about 0.0001. The small addend keeps the scale above zero when all
    // vertices coincide.
    float scale = BoundsOf(p.verts).extents.Magnitude() + 1e-6f;
    for (const auto& t : tris) {
        const Vector3 &a = p.verts[t[0]], &b = p.verts[t[1]], &cc = p.verts[t[2]];
        Vector3 n = Vector3::Cross(b - a, cc - a).Normalized();
        AddEdgeDir(p.edges, b - a);
        AddEdgeDir(p.edges, cc - b);
        AddEdgeDir(p.edges, a - cc);
        // A triangle without area has no usable normal, so it adds no plane, though its edge
        // directions are already in.
        if (n.SqrMagnitude() == 0) continue;
        // The side is judged from the vertex average, so the winding of a solid's triangles does
        // not matter here. A flat triangle's average lies in its own plane and could not decide,
        // so it keeps the normal its winding gives.
        if (solid && Vector3::Dot(n, a - c) < 0) n = -n;  // keep it pointing away from the inside
        float d = Vector3::Dot(n, a);
        bool known = false;
        for (const auto& pl : p.planes)
            if (Vector3::Dot(pl.normal, n) > 0.9999f && std::fabs(pl.d - d) < 1e-5f * scale) known = true;
        if (!known) p.planes.push_back({n, d});
        if (!solid) break;  // a flat triangle has one plane
    }
    return p;
}

// Without vertices the range stays inverted, infinity to minus infinity, which PolyPoly reads as a
// gap.
void Project(const ConvexPoly& p, const Vector3& axis, float& mn, float& mx) {
    mn = kInf;
    mx = -kInf;
    for (const auto& v : p.verts) {
        float d = Vector3::Dot(v, axis);
        mn = std::min(mn, d);
        mx = std::max(mx, d);
    }
}

Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float len2 = ab.SqrMagnitude();
    // Avoids dividing by nearly zero. Shapes from MakeSphere have both ends equal and take this
    // path.
    if (len2 < 1e-12f) return a;
    float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Closest points between segments p1-q1 and p2-q2.
void ClosestSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2, Vector3& c1,
                           Vector3& c2) {
    // The results are p1 + d1 * s and p2 + d2 * t, with s and t kept within 0..1. Segments shrunk
    // to a point are handled apart, because a or e would then be a zero divisor.
    Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.SqrMagnitude(), e = d2.SqrMagnitude(), f = Vector3::Dot(d2, r);
    float s = 0, t = 0;
    if (a <= 1e-12f && e <= 1e-12f) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = Vector3::Dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = Vector3::Dot(d1, d2);
            float denom = a * e - b * b;
            // A zero denom means parallel segments, where many pairs are equally near; s then
            // starts at 0 and t follows from it.
            s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t falls off the second segment it is pinned to that end, and s is solved again
            // for the pinned point. For (0,0,0)-(4,0,0) and (1,1,0)-(1,3,0), t comes out as -0.5
            // and becomes 0, and s is 4 / 16 = 0.25, giving (1,0,0) and (1,1,0).
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Two spheres; normal from the first to the second.
bool SpheresTouch(const Vector3& ca, float ra, const Vector3& cb, float rb, Contact& out) {
    Vector3 d = cb - ca;
    float dist2 = d.SqrMagnitude(), r = ra + rb;
    if (dist2 >= r * r) return false;
    float dist = std::sqrt(dist2);
    // Coincident centres define no direction, so up stands in and the division by dist is skipped.
    out.normal = dist > 1e-6f ? d / dist : Vector3::Up();
    out.depth = r - dist;
    // The point lies halfway through the overlap. With both radii 1 and centres 1.5 apart, depth
    // is 0.5 and the point is 0.75 from ca, between the surfaces at 0.5 and 1.
    out.point = ca + out.normal * (ra - out.depth * 0.5f);
    return true;
}

// Polyhedron (first) against a sphere (second).
bool PolySphere(const ConvexPoly& poly, const Vector3& c, float r, Contact& out) {
    // Only a solid has an inside, so a flat triangle goes straight to the nearest-point search
    // below.
    if (poly.solid && !poly.planes.empty()) {
        float maxDist = -kInf;
        const Plane* face = nullptr;
        for (const auto& pl : poly.planes) {
            float dist = Vector3::Dot(pl.normal, c) - pl.d;
            if (dist > r) return false;  // a separating face
            if (dist > maxDist) {
                maxDist = dist;
                face = &pl;
            }
        }
        // No plane has the centre in front of it, so the sphere is pushed out through the nearest
        // face. With r = 0.5 and maxDist = -0.2 the depth is 0.7: 0.2 to bring the centre to the
        // face and 0.5 to clear it.
        if (maxDist <= 0) {  // centre inside
            out.normal = face->normal;
            out.depth = r - maxDist;
            out.point = c - face->normal * maxDist;
            return true;
        }
    }
    // The centre is outside or the poly is flat, so the nearest surface point decides. This also
    // rejects spheres near a corner that pass every plane test yet do not reach the body.
    float best = kInf;
    Vector3 q;
    for (const auto& t : poly.tris) {
        Vector3 p = ClosestPointOnTriangle(c, poly.verts[t[0]], poly.verts[t[1]], poly.verts[t[2]]);
        float d2 = (c - p).SqrMagnitude();
        if (d2 < best) {
            best = d2;
            q = p;
        }
    }
    if (best >= r * r) return false;
    float dist = std::sqrt(best);
    if (dist > 1e-6f) {
        out.normal = (c - q) / dist;
    } else {
        // With the centre on the surface, c - q is too short to give a direction, so a plane
        // normal replaces it.
        out.normal = poly.planes.empty() ? Vector3::Up() : poly.planes[0].normal;
    }
    out.depth = r - dist;
    out.point = q;
    return true;
}

// Runs PolySphere at nine centres, at 0, 1/8, 2/8 and so on up to 1 along the segment, so both end
// caps are included. The result keeps PolySphere's direction, from the polyhedron to the capsule.
bool PolyCapsule(const ConvexPoly& poly, const Vector3& a, const Vector3& b, float r, Contact& out) {
    // Deepest of spheres swept along the segment; plenty for a rounded body.
    constexpr int kSamples = 9;
    bool any = false;
    for (int i = 0; i < kSamples; ++i) {
        Contact c;
        Vector3 p = Vector3::LerpUnclamped(a, b, float(i) / (kSamples - 1));
        // out is compared only once a hit has filled it; until then it may hold whatever the
        // caller left there.
        if (PolySphere(poly, p, r, c) && (!any || c.depth > out.depth)) {
            out = c;
            any = true;
        }
    }
    return any;
}

// Separating-axis test between two polyhedra (either may be a flat triangle).
bool PolyPoly(const ConvexPoly& A, const ConvexPoly& B, Contact& out) {
    float best = kInf;
    Vector3 bestN;
    // Returns false when the axis separates the bodies, which ends the whole test. o1 is how far B
    // must move along the axis to clear A, o2 how far against it, and the smaller gives depth and
    // direction. If A spans 0..2 and B spans 1.5..4, o1 is 0.5 and o2 is 4, so B moves 0.5 along
    // the axis.
    auto test = [&](Vector3 axis, float bias) {
        float minA, maxA, minB, maxB;
        Project(A, axis, minA, maxA);
        Project(B, axis, minB, maxB);
        float o1 = maxA - minB, o2 = maxB - minA;
        if (o1 < 0 || o2 < 0) return false;
        float o = o1 < o2 ? o1 : o2;
        Vector3 n = o1 < o2 ? axis : -axis;
        // The bias handicaps the comparison but is not stored. Against a face depth of 0.1, an
        // edge overlap of 0.09995 loses, since adding 0.0001 gives 0.10005.
        if (o + bias < best) {
            best = o;
            bestN = n;
        }
        return true;
    };
    for (const auto& pl : A.planes)
        if (!test(pl.normal, 0)) return false;
    for (const auto& pl : B.planes)
        if (!test(pl.normal, 0)) return false;
    for (const auto& ea : A.edges)
        for (const auto& eb : B.edges) {
            Vector3 axis = Vector3::Cross(ea, eb);
            float len2 = axis.SqrMagnitude();
            // Nearly parallel edges have no dependable cross product, so they supply no axis.
            if (len2 < 1e-6f) continue;
            // Edge axes win only when clearly shallower, to keep face contacts steady.
            if (!test(axis / std::sqrt(len2), 1e-4f)) return false;
        }
    // No axis was tested, as happens when neither body has planes or usable edge pairs.
    if (best == kInf) return false;
    out.normal = bestN;
    out.depth = best;
    // Contact point: the deepest feature of the smaller set.
    float minB = kInf, maxA = -kInf;
    for (const auto& v : B.verts) minB = std::min(minB, Vector3::Dot(v, bestN));
    for (const auto& v : A.verts) maxA = std::max(maxA, Vector3::Dot(v, bestN));
    // Vertices within this margin of the extreme count as touching, so a slightly tilted face
    // still contributes all its corners. It scales with both bodies and has a small fixed minimum.
    float tol = 1e-3f * (BoundsOf(A.verts).extents.Magnitude() + BoundsOf(B.verts).extents.Magnitude()) + 1e-4f;
    Vector3 sumB, sumA;
    int nB = 0, nA = 0;
    for (const auto& v : B.verts)
        if (Vector3::Dot(v, bestN) <= minB + tol) { sumB += v; ++nB; }
    for (const auto& v : A.verts)
        if (Vector3::Dot(v, bestN) >= maxA - tol) { sumA += v; ++nA; }
    // Averages the touching vertices of the body that has fewer. A box corner on a large face
    // gives one vertex against several, so the corner itself becomes the contact point.
    out.point = (nB <= nA || nA == 0) ? sumB / float(std::max(nB, 1)) : sumA / float(nA);
    return true;
}

// Copies three vertices into a poly of its own, so the indices restart at 0, 1, 2 whatever they
// were in the mesh.
ConvexPoly TrianglePoly(const Shape& s, const Triangle& t) {
    return PolyFrom({s.meshVerts[t[0]], s.meshVerts[t[1]], s.meshVerts[t[2]]}, {Triangle{0, 1, 2}}, false);
}

Bounds TriangleBounds(const Shape& s, const Triangle& t) {
    return BoundsOf({s.meshVerts[t[0]], s.meshVerts[t[1]], s.meshVerts[t[2]]});
}

// First shape of any kind but Triangles against a triangle soup (second).
bool CollideWithTriangles(const Shape& a, const Shape& mesh, Contact& out);

// Turns the contact round for callers that passed the two bodies in the opposite order; depth and
// point hold either way.
Contact Flip(Contact c) {
    c.normal = -c.normal;
    return c;
}

bool RaySphere(const Ray& ray, const Vector3& c, float r, float maxDistance, RayResult& out) {
    Vector3 m = ray.origin - c;
    // The quadratic below assumes a unit ray direction. From 5 units in front of a sphere of
    // radius 1, aimed at its centre, cc is 24, b is -5 and disc is 1, so t is 4.
    float cc = m.SqrMagnitude() - r * r;
    if (cc <= 0) return false;  // starts inside
    float b = Vector3::Dot(m, ray.direction);
    if (b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0 || t > maxDistance) return false;
    out.distance = t;
    out.normal = (ray.GetPoint(t) - c).Normalized();
    return true;
}

bool RayCapsule(const Ray& ray, const Vector3& a, const Vector3& b, float r, float maxDistance, RayResult& out) {
    // Tested against the whole capsule first, because an origin inside the cylindrical part can
    // lie outside both end spheres and would otherwise hit one from within.
    if ((ray.origin - ClosestOnSegment(ray.origin, a, b)).SqrMagnitude() <= r * r) return false;
    bool any = false;
    RayResult tmp;
    if (RaySphere(ray, a, r, maxDistance, tmp)) { out = tmp; any = true; }
    if (RaySphere(ray, b, r, maxDistance, tmp) && (!any || tmp.distance < out.distance)) { out = tmp; any = true; }
    Vector3 d = b - a, m = ray.origin - a, n = ray.direction;
    float dd = d.SqrMagnitude();
    if (dd > 1e-12f) {
        float md = Vector3::Dot(m, d), nd = Vector3::Dot(n, d);
        // Removing the part along the axis turns the side wall into a circle test in the plane
        // across it. A is near zero for a ray parallel to the axis, which can enter only through
        // an end sphere.
        Vector3 mp = m - d * (md / dd), np = n - d * (nd / dd);
        float A = np.SqrMagnitude(), B = 2 * Vector3::Dot(mp, np), C = mp.SqrMagnitude() - r * r;
        if (A > 1e-12f) {
            float disc = B * B - 4 * A * C;
            if (disc >= 0) {
                float t = (-B - std::sqrt(disc)) / (2 * A);
                // s is the hit's position along the axis. Outside 0..1 the hit is on the endless
                // cylinder beyond the capsule, where the end spheres decide.
                float s = (md + t * nd) / dd;
                if (t >= 0 && t <= maxDistance && s >= 0 && s <= 1 && (!any || t < out.distance)) {
                    out.distance = t;
                    out.normal = (ray.GetPoint(t) - (a + d * s)).Normalized();
                    any = true;
                }
            }
        }
    }
    return any;
}

bool RayConvex(const Ray& ray, const ConvexPoly& p, float maxDistance, RayResult& out) {
    // Clips the ray's interval against each plane: planes facing the ray raise tEnter, the others
    // lower tExit, and an empty interval is a miss. For a box spanning -1..1 in x and a ray from x
    // = -5 along +x, the x planes give 4 and 6. Starting tExit at maxDistance also rejects hits
    // that are too far.
    float tEnter = 0, tExit = maxDistance;
    const Plane* enter = nullptr;
    for (const auto& pl : p.planes) {
        float denom = Vector3::Dot(pl.normal, ray.direction);
        float dist = Vector3::Dot(pl.normal, ray.origin) - pl.d;
        if (std::fabs(denom) < 1e-9f) {
            // A ray parallel to a plane and in front of it can never get behind it; from behind,
            // this plane sets no limit.
            if (dist > 0) return false;
            continue;
        }
        float t = -dist / denom;
        if (denom < 0) {
            if (t > tEnter || (!enter && t >= tEnter && dist > 0)) {
                tEnter = t;
                enter = &pl;
            }
        } else if (t < tExit) {
            tExit = t;
        }
        if (tEnter > tExit) return false;
    }
    if (!enter) return false;  // starts inside
    out.distance = tEnter;
    out.normal = enter->normal;
    return true;
}

bool RayTriangles(const Ray& ray, const std::vector<Vector3>& verts, const std::vector<Triangle>& tris,
                  float maxDistance, bool backFaces, RayResult& out) {
    bool any = false;
    for (size_t i = 0; i < tris.size(); ++i) {
        const Vector3 &v0 = verts[tris[i][0]], &v1 = verts[tris[i][1]], &v2 = verts[tris[i][2]];
        Vector3 e1 = v1 - v0, e2 = v2 - v0;
        Vector3 n = Vector3::Cross(e1, e2);
        // Judged by winding alone, before the costlier intersection. The edge-on case counts as
        // back, and the det check drops it even with backFaces set.
        bool back = Vector3::Dot(n, ray.direction) >= 0;
        if (back && !backFaces) continue;
        Vector3 pv = Vector3::Cross(ray.direction, e2);
        float det = Vector3::Dot(e1, pv);
        if (std::fabs(det) < 1e-12f) continue;
        // u and v are the hit's weights for v1 and v2, so it lies in the triangle when neither is
        // negative and their sum is at most 1.
        float inv = 1.0f / det;
        Vector3 tv = ray.origin - v0;
        float u = Vector3::Dot(tv, pv) * inv;
        if (u < 0 || u > 1) continue;
        Vector3 qv = Vector3::Cross(tv, e1);
        float v = Vector3::Dot(ray.direction, qv) * inv;
        if (v < 0 || u + v > 1) continue;
        float t = Vector3::Dot(e2, qv) * inv;
        // Keeps the nearest hit, and the earlier triangle on a tie. The any check comes first
        // because out.distance means nothing before the first hit.
        if (t < 0 || t > maxDistance || (any && t >= out.distance)) continue;
        out.distance = t;
        out.normal = back ? -n.Normalized() : n.Normalized();
        out.triangleIndex = int(i);
        any = true;
    }
    return any;
}

}  // namespace

// Finds which region of the triangle p projects into, checking corners and edges before the
// interior. The order matters: each edge test relies on the corner tests before it having failed.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vector3 bp = p - b;
    float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the fraction along the edge.
    // With ab of length 2 and p level with a quarter of it, d1 is 1, d3 is -3 and the fraction is
    // 1 / 4.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

Shape MakeSphere(const Vector3& center, float radius) {
    Shape s;
    s.kind = ShapeKind::Sphere;
    // Equal ends let ClosestPoint treat a sphere as a capsule of zero length.
    s.a = s.b = center;
    s.radius = radius;
    s.bounds = Bounds(center, Vector3::One() * (2 * radius));
    return s;
}

Shape MakeCapsule(const Vector3& a, const Vector3& b, float radius) {
    Shape s;
    s.kind = ShapeKind::Capsule;
    s.a = a;
    s.b = b;
    s.radius = radius;
    Vector3 r = Vector3::One() * radius;
    s.bounds.SetMinMax(Vector3::Min(a, b) - r, Vector3::Max(a, b) + r);
    return s;
}

Shape MakeConvex(std::vector<Vector3> verts, const std::vector<Triangle>& tris) {
    Shape s;
    s.kind = ShapeKind::Convex;
    // Bounds must be taken before the next line moves verts away.
    s.bounds = BoundsOf(verts);
    s.poly = PolyFrom(std::move(verts), tris, true);
    return s;
}

Shape MakeBox(const Matrix4x4& m, const Vector3& center, const Vector3& size) {
    // Bit 0 of a corner's index selects +x, bit 1 +y and bit 2 +z, so corner 5 is +x, -y, +z. The
    // windings are not uniform, which works because PolyFrom turns each normal outward. Reordering
    // the corners below would break this table.
    static const std::vector<Triangle> kTris = {{0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                                {2, 3, 7}, {2, 7, 6}, {0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}};
    std::vector<Vector3> v(8);
    Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        Vector3 local{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                      center.z + ((i & 4) ? h.z : -h.z)};
        v[i] = m.MultiplyPoint3x4(local);
    }
    return MakeConvex(std::move(v), kTris);
}

Shape MakeTriangles(std::vector<Vector3> verts, std::vector<Triangle> tris) {
    Shape s;
    s.kind = ShapeKind::Triangles;
    s.bounds = BoundsOf(verts);
    s.meshVerts = std::move(verts);
    s.meshTris = std::move(tris);
    return s;
}

namespace {

bool CollideWithTriangles(const Shape& a, const Shape& mesh, Contact& out) {
    bool any = false;
    for (const auto& t : mesh.meshTris) {
        // Skips most of the work for distant triangles, since building a poly allocates several
        // vectors per triangle.
        if (!TriangleBounds(mesh, t).Intersects(a.bounds)) continue;
        ConvexPoly tri = TrianglePoly(mesh, t);
        Contact c;
        bool hit = false;
        switch (a.kind) {
            // PolySphere and PolyCapsule take the triangle first, so their normals point at a and
            // are flipped. PolyPoly gets a first and needs no flip.
            case ShapeKind::Sphere: hit = PolySphere(tri, a.a, a.radius, c); c = Flip(c); break;
            case ShapeKind::Capsule: hit = PolyCapsule(tri, a.a, a.b, a.radius, c); c = Flip(c); break;
            case ShapeKind::Convex: hit = PolyPoly(a.poly, tri, c); break;
            default: break;
        }
        // Only the deepest triangle is reported, so a body touching several triangles still yields
        // one contact.
        if (hit && (!any || c.depth > out.depth)) {
            out = c;
            any = true;
        }
    }
    return any;
}

}  // namespace

// Works on a local contact, so out stays untouched on a miss. Every branch must end with the
// normal pointing from a to b; those whose helper takes b first flip it.
bool Collide(const Shape& a, const Shape& b, Contact& out) {
    if (a.kind == ShapeKind::None || b.kind == ShapeKind::None) return false;
    if (!a.bounds.Intersects(b.bounds)) return false;
    Contact c;
    bool hit = false;
    switch (a.kind) {
        case ShapeKind::Sphere:
            switch (b.kind) {
                case ShapeKind::Sphere: hit = SpheresTouch(a.a, a.radius, b.a, b.radius, c); break;
                case ShapeKind::Capsule:
                    hit = SpheresTouch(a.a, a.radius, ClosestOnSegment(a.a, b.a, b.b), b.radius, c);
                    break;
                case ShapeKind::Convex: hit = PolySphere(b.poly, a.a, a.radius, c); c = Flip(c); break;
                case ShapeKind::Triangles: hit = CollideWithTriangles(a, b, c); break;
                default: break;
            }
            break;
        case ShapeKind::Capsule:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    hit = SpheresTouch(ClosestOnSegment(b.a, a.a, a.b), a.radius, b.a, b.radius, c);
                    break;
                case ShapeKind::Capsule: {
                    Vector3 c1, c2;
                    ClosestSegmentSegment(a.a, a.b, b.a, b.b, c1, c2);
                    hit = SpheresTouch(c1, a.radius, c2, b.radius, c);
                    break;
                }
                case ShapeKind::Convex: hit = PolyCapsule(b.poly, a.a, a.b, a.radius, c); c = Flip(c); break;
                case ShapeKind::Triangles: hit = CollideWithTriangles(a, b, c); break;
                default: break;
            }
            break;
        case ShapeKind::Convex:
            switch (b.kind) {
                case ShapeKind::Sphere: hit = PolySphere(a.poly, b.a, b.radius, c); break;
                case ShapeKind::Capsule: hit = PolyCapsule(a.poly, b.a, b.b, b.radius, c); break;
                case ShapeKind::Convex: hit = PolyPoly(a.poly, b.poly, c); break;
                case ShapeKind::Triangles: hit = CollideWithTriangles(a, b, c); break;
                default: break;
            }
            break;
        case ShapeKind::Triangles:
            if (b.kind != ShapeKind::Triangles) {  // two triangle soups never collide
                hit = CollideWithTriangles(b, a, c);
                c = Flip(c);
            }
            break;
        default: break;
    }
    if (hit) out = c;
    return hit;
}

bool RaycastShape(const Shape& s, const Ray& ray, float maxDistance, RayResult& out, bool backFaces) {
    float entry;
    if (!s.bounds.IntersectRay(ray, entry) || entry > maxDistance) return false;
    // Clears an index left by an earlier query; only RayTriangles sets one.
    out.triangleIndex = -1;
    switch (s.kind) {
        case ShapeKind::Sphere: return RaySphere(ray, s.a, s.radius, maxDistance, out);
        case ShapeKind::Capsule: return RayCapsule(ray, s.a, s.b, s.radius, maxDistance, out);
        case ShapeKind::Convex: return RayConvex(ray, s.poly, maxDistance, out);
        case ShapeKind::Triangles: return RayTriangles(ray, s.meshVerts, s.meshTris, maxDistance, backFaces, out);
        default: return false;
    }
}

Vector3 ClosestPoint(const Shape& s, const Vector3& p) {
    switch (s.kind) {
        case ShapeKind::Sphere:
        case ShapeKind::Capsule: {
            Vector3 c = ClosestOnSegment(p, s.a, s.b);
            Vector3 d = p - c;
            // A point inside the solid is its own nearest point, which also keeps a zero-length d
            // out of the normalisation.
            if (d.SqrMagnitude() <= s.radius * s.radius) return p;
            return c + d.Normalized() * s.radius;
        }
        case ShapeKind::Convex: {
            // A point behind or on every plane is inside and is returned as it is. Outside, the
            // search over the hull's triangles is shared with the triangle soup, which has no
            // inside and so always yields a surface point. With no triangles, p comes back.
            bool inside = true;
            for (const auto& pl : s.poly.planes)
                if (Vector3::Dot(pl.normal, p) - pl.d > 0) inside = false;
            if (inside) return p;
            [[fallthrough]];
        }
        case ShapeKind::Triangles: {
            const auto& verts = s.kind == ShapeKind::Convex ? s.poly.verts : s.meshVerts;
            const auto& tris = s.kind == ShapeKind::Convex ? s.poly.tris : s.meshTris;
            float best = kInf;
            Vector3 q = p;
            for (const auto& t : tris) {
                Vector3 c = ClosestPointOnTriangle(p, verts[t[0]], verts[t[1]], verts[t[2]]);
                float d2 = (c - p).SqrMagnitude();
                if (d2 < best) {
                    best = d2;
                    q = c;
                }
            }
            return q;
        }
        default: return p;
    }
}

// Grows a tetrahedron point by point: faces that see the new point are removed and the hole is
// closed with faces to it. The input must not be the same vector as hullVerts, which is cleared
// before it is read.
bool BuildHull(const std::vector<Vector3>& input, std::vector<Vector3>& hullVerts, std::vector<Triangle>& hullTris) {
    hullVerts.clear();
    hullTris.clear();
    Bounds box = BoundsOf(input);
    // One tolerance, scaled to the cloud, decides duplicates, flatness and visibility alike.
    float eps = std::max(1e-6f, box.extents.Magnitude() * 1e-5f);
    std::vector<Vector3> pts;
    for (const auto& p : input) {
        bool dup = false;
        for (const auto& q : pts)
            if ((p - q).SqrMagnitude() < eps * eps) { dup = true; break; }
        if (!dup) pts.push_back(p);
    }
    if (pts.size() < 4) return false;

    // Starting tetrahedron from extreme points.
    int i0 = 0;
    // Picks the lowest x, then the point farthest from it, then the farthest from their line, then
    // from their plane. Wide spacing makes the first faces' normals dependable. Starting far at -1
    // ensures that an index is chosen even if every distance is 0.
    for (int i = 1; i < int(pts.size()); ++i)
        if (pts[i].x < pts[i0].x) i0 = i;
    int i1 = -1;
    float far = -1;
    for (int i = 0; i < int(pts.size()); ++i) {
        float d = (pts[i] - pts[i0]).SqrMagnitude();
        if (d > far) { far = d; i1 = i; }
    }
    int i2 = -1;
    far = -1;
    for (int i = 0; i < int(pts.size()); ++i) {
        float d = Vector3::Cross(pts[i] - pts[i0], pts[i1] - pts[i0]).SqrMagnitude();
        if (d > far) { far = d; i2 = i; }
    }
    Vector3 n0 = Vector3::Cross(pts[i1] - pts[i0], pts[i2] - pts[i0]).Normalized();
    // All points lie on one line, so there is no plane to measure the fourth point from.
    if (n0.SqrMagnitude() == 0) return false;
    int i3 = -1;
    far = -1;
    for (int i = 0; i < int(pts.size()); ++i) {
        float d = std::fabs(Vector3::Dot(pts[i] - pts[i0], n0));
        if (d > far) { far = d; i3 = i; }
    }
    if (far < eps) return false;  // flat

    struct Face {
        int a, b, c;
        Vector3 n;
        float d;
        bool dead;
    };
    std::vector<Face> faces;
    // The hull only grows, so this point stays inside it.
    Vector3 inside = (pts[i0] + pts[i1] + pts[i2] + pts[i3]) / 4.0f;
    // Swaps two corners when the normal points inward. The winding must agree with the normal,
    // because the horizon search expects neighbouring faces to run along their common edge in
    // opposite directions.
    auto addFace = [&](int a, int b, int c) {
        Vector3 n = Vector3::Cross(pts[b] - pts[a], pts[c] - pts[a]).Normalized();
        if (Vector3::Dot(n, pts[a] - inside) < 0) {
            std::swap(b, c);
            n = -n;
        }
        faces.push_back({a, b, c, n, Vector3::Dot(n, pts[a]), false});
    };
    addFace(i0, i1, i2);
    addFace(i0, i1, i3);
    addFace(i0, i2, i3);
    addFace(i1, i2, i3);

    for (int p = 0; p < int(pts.size()); ++p) {
        if (p == i0 || p == i1 || p == i2 || p == i3) continue;
        std::vector<int> visible;
        for (int f = 0; f < int(faces.size()); ++f)
            if (!faces[f].dead && Vector3::Dot(faces[f].n, pts[p]) - faces[f].d > eps) visible.push_back(f);
        // The point is inside the hull or within eps of its surface and adds nothing.
        if (visible.empty()) continue;
        // Horizon: edges of visible faces whose reverse is not on a visible face.
        std::vector<std::pair<int, int>> edges;
        for (int f : visible) {
            const Face& F = faces[f];
            edges.push_back({F.a, F.b});
            edges.push_back({F.b, F.c});
            edges.push_back({F.c, F.a});
        }
        // Faces are marked rather than erased, so the indices held in visible stay valid.
        for (int f : visible) faces[f].dead = true;
        // An edge whose reverse is also listed lies between two removed faces and vanishes with
        // them. Two adjacent visible faces list 6 edges, 2 of them such a pair, so 4 new faces are
        // built.
        for (const auto& e : edges) {
            bool shared = false;
            for (const auto& o : edges)
                if (o.first == e.second && o.second == e.first) { shared = true; break; }
            if (shared) continue;
            // Keeping the direction of the removed face's edge gives the new face an outward
            // winding without a check against inside.
            Vector3 n = Vector3::Cross(pts[e.second] - pts[e.first], pts[p] - pts[e.first]).Normalized();
            if (n.SqrMagnitude() == 0) continue;
            faces.push_back({e.first, e.second, p, n, Vector3::Dot(n, pts[e.first]), false});
        }
        // Keep the interior reference inside as the hull grows.
    }

    // Renumbers the points in order of first use by a live face, so points that ended up inside
    // the hull are left out.
    std::vector<int> remap(pts.size(), -1);
    for (const auto& f : faces) {
        if (f.dead) continue;
        Triangle t{f.a, f.b, f.c};
        for (auto& idx : t) {
            if (remap[idx] < 0) {
                remap[idx] = int(hullVerts.size());
                hullVerts.push_back(pts[idx]);
            }
            idx = remap[idx];
        }
        hullTris.push_back(t);
    }
    return !hullTris.empty();
}

}  // namespace engine::physics
