// Writes the sample school's low-poly training car as glTF 2.0 binaries:
//   carmesh OUT_DIR  ->  OUT_DIR/body.glb, OUT_DIR/wheel.glb
// The body (paint, windows, trim, head and tail lights, one material each)
// is modelled in the car's own frame: origin at the body's centre 0.75 m
// above the ground, front towards +z, as the car template places it. The
// wheel is one separate mesh (axle along x, centred) that the template puts
// at each of the four wheel objects the live car turns.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Builds two sets of flat-shaded triangle meshes from fixed dimensions and writes each as one GLB
// file. Body and Wheel fill Part objects through Quad, Box, Extrude and Pane, which all end in
// Part::Face, the one place that settles winding, computes normals and adds indices. Callers
// therefore pass corners in order round the perimeter with a rough outward direction, and need not
// care about winding. WriteGlb packs each part's arrays into one binary buffer and gives the part
// its own material and primitive. main runs the two exports in turn and stops at the first
// failure.
struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalized(V3 a) {
    const float l = std::sqrt(Dot(a, a));
    // A zero-length vector gives straight up instead of a division by zero.
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// One material's triangles, flat shaded (each face its own vertices).
struct Part {
    Part(std::string m, std::array<float, 4> c) : material(std::move(m)), color(c) {}

    std::string material;
    std::array<float, 4> color;
    // Parallel arrays: entry i of both describes vertex i, so they must grow together.
    std::vector<V3> positions, normals;
    // Relative to this part's own first vertex. Being 16-bit, they can address at most 65,536
    // vertices per part.
    std::vector<std::uint16_t> indices;

    // A convex planar polygon, its front facing `outward` (counter-clockwise
    // seen from there, as glTF wants).
    void Face(std::vector<V3> p, V3 outward) {
        // The normal comes from the first three points alone, so these must not lie on one line.
        V3 n = Normalized(Cross(p[1] - p[0], p[2] - p[0]));
        // `outward` only picks the side, so it needs neither unit length nor a right angle to the
        // face. Reversing the points and negating the normal must go together, or lighting and
        // winding would disagree.
        if (Dot(n, outward) < 0) {
            std::reverse(p.begin(), p.end());
            n = n * -1;
        }
        // Taken before the points are added, so it is the index of this face's first vertex.
        const auto base = static_cast<std::uint16_t>(positions.size());
        for (const V3& v : p) {
            positions.push_back(v);
            normals.push_back(n);
        }
        // A fan from the first point: four points give triangles 0-1-2 and 0-2-3. This covers the
        // polygon exactly only because it is convex.
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            indices.push_back(base);
            indices.push_back(static_cast<std::uint16_t>(base + i));
            indices.push_back(static_cast<std::uint16_t>(base + i + 1));
        }
    }
    void Quad(V3 a, V3 b, V3 c, V3 d, V3 outward) { Face({a, b, c, d}, outward); }

    // An axis-aligned box.
    void Box(V3 lo, V3 hi) {
        const V3 c = (lo + hi) * 0.5f;
        // Corner number as bits: 1 picks high x, 2 high y, 4 high z. Corner 5 is thus high x, low
        // y, high z.
        auto at = [&](int i) { return V3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}; };
        // Each row walks round one side's perimeter. The first holds the corners without bit 1,
        // the low-x side.
        const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : faces) {
            // Corners 0 and 2 of a row are diagonal, so their midpoint is the side's centre, and
            // the line from the box centre to it points outward.
            const V3 mid = (at(f[0]) + at(f[2])) * 0.5f;
            Quad(at(f[0]), at(f[1]), at(f[2]), at(f[3]), mid - c);
        }
    }

    // A side profile (z, y), convex, swept across x from -half to +half.
    void Extrude(const std::vector<std::array<float, 2>>& profile, float half) {
        // Profile entries are (z, y), hence p[1] goes to y and p[0] to z.
        std::vector<V3> left, right;
        float cz = 0, cy = 0;
        for (const auto& p : profile) {
            left.push_back({-half, p[1], p[0]});
            right.push_back({half, p[1], p[0]});
            cz += p[0];
            cy += p[1];
        }
        // The mean of the profile points lies inside a convex profile, so the direction from it to
        // an edge's middle points outward.
        const V3 centre{0, cy / profile.size(), cz / profile.size()};
        Face(left, {-1, 0, 0});
        Face(right, {1, 0, 0});
        for (std::size_t i = 0; i < profile.size(); ++i) {
            // Wraps to the first point so that the last edge closes the outline.
            const std::size_t j = (i + 1) % profile.size();
            const V3 mid = (left[i] + right[j]) * 0.5f;
            Quad(left[i], left[j], right[j], right[i], mid - centre);
        }
    }
};

// A point on the quad a-b-c-d at (u, v), u along a->b, v along a->d.
V3 Bilerp(V3 a, V3 b, V3 c, V3 d, float u, float v) {
    const V3 ab = a + (b - a) * u, dc = d + (c - d) * u;
    return ab + (dc - ab) * v;
}

// A pane inside the quad's (u0..u1, v0..v1) part, lifted off it along `outward`.
void Pane(Part& part, V3 a, V3 b, V3 c, V3 d, float u0, float u1, float v0, float v1, V3 outward) {
    // One centimetre off the painted quad keeps the two surfaces from flickering through each
    // other. Normalizing makes the lift the same whatever the length of `outward`.
    const V3 lift = Normalized(outward) * 0.01f;
    part.Quad(Bilerp(a, b, c, d, u0, v0) + lift, Bilerp(a, b, c, d, u1, v0) + lift, Bilerp(a, b, c, d, u1, v1) + lift,
              Bilerp(a, b, c, d, u0, v1) + lift, outward);
}

std::vector<Part> Body() {
    // Heights are above the ground; the frame's origin is 0.75 m up.
    const float up = -0.75f;
    Part paint{"paint", {0.94f, 0.94f, 0.96f, 1}};
    Part glass{"window", {0.14f, 0.22f, 0.33f, 1}};
    Part trim{"trim", {0.13f, 0.13f, 0.15f, 1}};
    Part head{"headlight", {1.0f, 0.96f, 0.72f, 1}};
    Part tail{"taillight", {0.86f, 0.1f, 0.1f, 1}};

    // Lower body: a long sloping hood in front, a short deck behind.
    paint.Extrude({{-2.2f, 0.3f + up},
                   {2.2f, 0.3f + up},
                   {2.24f, 0.62f + up},
                   {2.02f, 0.8f + up},
                   {0.85f, 0.92f + up},
                   {-1.55f, 0.95f + up},
                   {-2.14f, 0.88f + up},
                   {-2.24f, 0.62f + up}},
                  0.88f);

    // Cabin: a raked windscreen, the roof, the rear window.
    const float yb = 0.92f + up, yt = 1.44f + up;
    // Corner names read front or rear, bottom or top, left or right, with left at negative x. The
    // cabin gets no floor: its lower edge lies at or just under the top of the lower body, which
    // hides the opening.
    const V3 fbl{-0.8f, yb, 0.85f}, fbr{0.8f, yb, 0.85f}, rbl{-0.8f, yb, -1.5f}, rbr{0.8f, yb, -1.5f};
    const V3 ftl{-0.66f, yt, 0.05f}, ftr{0.66f, yt, 0.05f}, rtl{-0.66f, yt, -1.15f}, rtr{0.66f, yt, -1.15f};
    const V3 cabin{0, (yb + yt) / 2, -0.4f};
    // Takes two diagonal corners of a face and returns the direction from the cabin's middle to
    // the face's centre. For the windscreen that is (-0.07, 0, 0.85), mostly forward.
    auto out = [&](V3 a, V3 c) { return (a + c) * 0.5f - cabin; };
    paint.Quad(ftl, ftr, rtr, rtl, {0, 1, 0});     // roof
    paint.Quad(fbl, fbr, ftr, ftl, out(fbl, ftr));  // windscreen frame
    paint.Quad(rbl, rbr, rtr, rtl, out(rbl, rtr));  // rear frame
    paint.Quad(fbl, rbl, rtl, ftl, out(fbl, rtl));  // left side
    paint.Quad(fbr, rbr, rtr, ftr, out(fbr, rtr));  // right side
    // Here u runs across the car and v from bottom to top, so 7% of the width at each side and 10%
    // of the height at top and bottom stay paint.
    Pane(glass, fbl, fbr, ftr, ftl, 0.07f, 0.93f, 0.1f, 0.9f, out(fbl, ftr));
    Pane(glass, rbl, rbr, rtr, rtl, 0.1f, 0.9f, 0.15f, 0.88f, out(rbl, rtr));
    for (const bool right : {false, true}) {
        // Both sides list their corners front bottom, rear bottom, rear top, front top, so u runs
        // front to rear and the same pane limits serve both. The gap from 0.47 to 0.53 remains as
        // a painted pillar.
        const V3 a = right ? fbr : fbl, b = right ? rbr : rbl, c = right ? rtr : rtl, d = right ? ftr : ftl;
        const V3 o = right ? out(fbr, rtr) : out(fbl, rtl);
        Pane(glass, a, b, c, d, 0.12f, 0.47f, 0.14f, 0.86f, o);  // front door window
        Pane(glass, a, b, c, d, 0.53f, 0.86f, 0.14f, 0.86f, o);  // rear door window
    }

    // Bumpers, grille, lights and mirrors.
    trim.Box({-0.9f, 0.26f + up, 2.14f}, {0.9f, 0.44f + up, 2.3f});
    trim.Box({-0.9f, 0.26f + up, -2.3f}, {0.9f, 0.44f + up, -2.14f});
    // The grille and the lights must reach beyond z = ±2.24, the body's furthest points, to be
    // seen; this one ends 1 cm past it.
    trim.Box({-0.42f, 0.5f + up, 2.22f}, {0.42f, 0.64f + up, 2.25f});
    trim.Box({-0.98f, 0.88f + up, 0.62f}, {-0.86f, 0.98f + up, 0.74f});
    trim.Box({0.86f, 0.88f + up, 0.62f}, {0.98f, 0.98f + up, 0.74f});
    head.Box({-0.82f, 0.5f + up, 2.2f}, {-0.5f, 0.66f + up, 2.26f});
    head.Box({0.5f, 0.5f + up, 2.2f}, {0.82f, 0.66f + up, 2.26f});
    tail.Box({-0.84f, 0.62f + up, -2.27f}, {-0.52f, 0.78f + up, -2.2f});
    tail.Box({0.52f, 0.62f + up, -2.27f}, {0.84f, 0.78f + up, -2.2f});
    return {paint, glass, trim, head, tail};
}

std::vector<Part> Wheel() {
    Part tyre{"tyre", {0.1f, 0.1f, 0.11f, 1}};
    Part hub{"hub", {0.7f, 0.72f, 0.75f, 1}};
    const int n = 14;
    const float r = 0.33f, half = 0.12f, hubRadius = 0.2f, hubOut = half + 0.005f;
    // Point i of n on a circle around the x axis, starting at the top. Passing i = n comes back to
    // the start, which closes the tread.
    auto ring = [&](float radius, float x, int i) {
        const float a = 2 * 3.14159265f * i / n;
        return V3{x, radius * std::cos(a), radius * std::sin(a)};
    };
    std::vector<V3> capL, capR, hubLeft, hubRight;
    for (int i = 0; i < n; ++i) {
        // The sum of the two unit directions points radially through the middle of this tread
        // facet.
        tyre.Quad(ring(r, -half, i), ring(r, -half, i + 1), ring(r, half, i + 1), ring(r, half, i),
                  ring(1, 0, i) + ring(1, 0, i + 1));
        capL.push_back(ring(r, -half, i));
        capR.push_back(ring(r, half, i));
        hubLeft.push_back(ring(hubRadius, -hubOut, i));
        hubRight.push_back(ring(hubRadius, hubOut, i));
    }
    tyre.Face(capL, {-1, 0, 0});
    tyre.Face(capR, {1, 0, 0});
    hub.Face(hubLeft, {-1, 0, 0});
    hub.Face(hubRight, {1, 0, 0});
    // One spoke bar across each hub, so a turning wheel shows it turns.
    for (const float x : {-hubOut - 0.004f, hubOut + 0.004f})
        tyre.Quad({x, -hubRadius, -0.03f}, {x, -hubRadius, 0.03f}, {x, hubRadius, 0.03f}, {x, hubRadius, -0.03f}, {x, 0, 0});
    return {tyre, hub};
}

// Pads with zeros to a multiple of four, so whatever is appended next starts aligned: 6 bytes of
// indices take up 8.
void Append(std::vector<std::uint8_t>& bin, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bin.insert(bin.end(), p, p + size);
    while (bin.size() % 4) bin.push_back(0);
}

// Lowest byte first on any host, as GLB headers require.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool WriteGlb(const std::string& path, const std::string& name, const std::vector<Part>& parts) {
    using nlohmann::json;
    std::vector<std::uint8_t> bin;
    json accessors = json::array(), views = json::array(), materials = json::array(), primitives = json::array();
    // The offset is read before Append grows the buffer, and the recorded length leaves out the
    // padding. Returns the new view's index.
    auto view = [&](const void* data, std::size_t size, int target) {
        views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}, {"target", target}});
        Append(bin, data, size);
        return static_cast<int>(views.size() - 1);
    };
    for (const Part& p : parts) {
        // Seeding the bounds from the first vertex means a part must not be empty. glTF requires
        // min and max for positions.
        V3 lo = p.positions[0], hi = p.positions[0];
        for (const V3& v : p.positions) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        const int pos = view(p.positions.data(), p.positions.size() * sizeof(V3), 34962);
        accessors.push_back({{"bufferView", pos}, {"componentType", 5126}, {"count", p.positions.size()},
                             {"type", "VEC3"}, {"min", {lo.x, lo.y, lo.z}}, {"max", {hi.x, hi.y, hi.z}}});
        const int nrm = view(p.normals.data(), p.normals.size() * sizeof(V3), 34962);
        accessors.push_back({{"bufferView", nrm}, {"componentType", 5126}, {"count", p.normals.size()}, {"type", "VEC3"}});
        const int idx = view(p.indices.data(), p.indices.size() * sizeof(std::uint16_t), 34963);
        accessors.push_back({{"bufferView", idx}, {"componentType", 5123}, {"count", p.indices.size()}, {"type", "SCALAR"}});
        // Counted after this part's three accessors are added: the first part gets a = 3 and uses
        // 0, 1 and 2, the second uses 3, 4 and 5.
        const auto a = static_cast<int>(accessors.size());
        materials.push_back({{"name", p.material},
                             {"pbrMetallicRoughness",
                              {{"baseColorFactor", {p.color[0], p.color[1], p.color[2], p.color[3]}},
                               {"metallicFactor", 0.0},
                               {"roughnessFactor", p.material == "window" ? 0.1 : 0.6}}}});
        primitives.push_back({{"attributes", {{"POSITION", a - 3}, {"NORMAL", a - 2}}},
                              {"indices", a - 1},
                              {"material", materials.size() - 1},
                              {"mode", 4}});
    }
    // Built after the loop, when the buffer has its final length.
    json doc = {{"asset", {{"version", "2.0"}, {"generator", "groundscreen carmesh"}}},
                {"scene", 0},
                {"scenes", {{{"nodes", {0}}}}},
                {"nodes", {{{"name", name}, {"mesh", 0}}}},
                {"meshes", {{{"name", name}, {"primitives", primitives}}}},
                {"materials", materials},
                {"accessors", accessors},
                {"bufferViews", views},
                {"buffers", {{{"byteLength", bin.size()}}}}};
    // Chunks must be multiples of four bytes long; trailing spaces keep the JSON valid.
    std::string text = doc.dump();
    while (text.size() % 4) text.push_back(' ');

    std::vector<std::uint8_t> out;
    PutU32(out, 0x46546C67);  // "glTF"
    PutU32(out, 2);
    // File header, then an 8-byte header before each chunk. With 1,000 bytes of text and 2,000 of
    // data the total is 3,028.
    PutU32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    PutU32(out, 0x4E4F534A);  // "JSON"
    out.insert(out.end(), text.begin(), text.end());
    PutU32(out, static_cast<std::uint32_t>(bin.size()));
    PutU32(out, 0x004E4942);  // "BIN\0"
    out.insert(out.end(), bin.begin(), bin.end());

    // Written under a temporary name first, so a write that fails here leaves an existing file at
    // `path` as it was. The inner block closes the stream before the rename.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
            std::fprintf(stderr, "carmesh: cannot write %s\n", tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "carmesh: cannot rename %s: %s\n", tmp.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: carmesh OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // OUT_DIR must already exist, as opening a file does not create directories. Exit code 1 means
    // an export failed, 2 wrong usage.
    return WriteGlb(dir + "/body.glb", "body", Body()) && WriteGlb(dir + "/wheel.glb", "wheel", Wheel()) ? 0 : 1;
}
