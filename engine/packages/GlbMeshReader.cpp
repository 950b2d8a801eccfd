// The one place that compiles tinygltf: no image codecs (textures are not
// read) and no file access (a package's glb must be self-contained).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <fstream>  // the header's writers use it even without file access
#include <tiny_gltf.h>

#include "engine/packages/GlbMeshReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace engine {

namespace {

constexpr std::uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;   // "BIN\0"
// Bounds the recursion in Builder::Node. Roots start at depth 0, so depth 64 is still accepted and
// 65 is refused.
constexpr int kMaxNodeDepth = 64;

// Reads four bytes, lowest first: 02 00 00 00 gives 2. Nothing is checked here, so callers must
// know that at + 4 does not pass the end.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Returns false so that a check can report and leave in one statement. A message reads like "glb:
// chunk 0: empty JSON".
bool Fail(std::string& error, const std::string& step, const std::string& why) {
    error = "glb: " + step + ": " + why;
    return false;
}

// The container alone: header, then chunks that tile the file exactly, the
// first JSON, an optional BIN second. Checked here because the parser trusts
// some of the chunk lengths it reads.
bool CheckContainer(std::span<const std::uint8_t> b, std::string& error) {
    // 20 bytes are the 12-byte header plus the 8-byte head of the first chunk. This check must
    // come first, because the U32 calls below read without a test of their own.
    if (b.size() < 20) return Fail(error, "header", "file too short (" + std::to_string(b.size()) + " bytes)");
    if (U32(b, 0) != GlbMeshReader::kMagic) return Fail(error, "header", "not a glTF binary (bad magic)");
    if (U32(b, 4) != 2) return Fail(error, "header", "glTF version " + std::to_string(U32(b, 4)) + ", not 2");
    if (U32(b, 8) != b.size())
        return Fail(error, "header",
                    "declared length " + std::to_string(U32(b, 8)) + " but the file has " + std::to_string(b.size()));
    // Walks from chunk to chunk, starting behind the header. A first chunk of 100 bytes at 12 puts
    // the next one at 12 + 8 + 100 = 120; the walk must end exactly at the file's size.
    std::size_t at = 12;
    int index = 0;
    while (at < b.size()) {
        if (b.size() - at < 8) return Fail(error, "chunk " + std::to_string(index), "header cut short");
        const std::uint64_t length = U32(b, at);
        const std::uint32_t type = U32(b, at + 4);
        if (length % 4 != 0) return Fail(error, "chunk " + std::to_string(index), "length not a multiple of 4");
        // Compares with the bytes left instead of adding length to at. The subtraction cannot
        // wrap, since the check above made sure that at least 8 bytes remain.
        if (length > b.size() - at - 8) return Fail(error, "chunk " + std::to_string(index), "runs past the end of the file");
        if (index == 0 && type != kChunkJson) return Fail(error, "chunk 0", "not the JSON chunk");
        if (index == 0 && length == 0) return Fail(error, "chunk 0", "empty JSON");
        if (index == 1 && type != kChunkBin) return Fail(error, "chunk 1", "not the BIN chunk");
        at += 8 + length;
        ++index;
    }
    if (index == 0) return Fail(error, "chunk 0", "missing");
    return true;
}

// A column-major 4x4 matrix in glTF's own (right-handed) space.
using Matrix = std::array<double, 16>;

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Gives a * b: each entry is a row of a times a column of b, so b acts on a point first. With a
// moving x by 5 and b scaling by 2, x = 1 becomes 7.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            m[c * 4 + r] = s;
        }
    return m;
}

// Takes the node's matrix when it has 16 values, otherwise builds one from translation, rotation
// and scale. Parts left out keep their neutral defaults. False means an array of the wrong length
// or a value that is not finite.
bool LocalMatrix(const tinygltf::Node& node, Matrix& out) {
    if (node.matrix.size() == 16) {
        std::copy(node.matrix.begin(), node.matrix.end(), out.begin());
    } else {
        if (!node.matrix.empty()) return false;
        double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        if (!node.translation.empty() && node.translation.size() != 3) return false;
        if (!node.rotation.empty() && node.rotation.size() != 4) return false;
        if (!node.scale.empty() && node.scale.size() != 3) return false;
        std::copy(node.translation.begin(), node.translation.end(), t);
        std::copy(node.rotation.begin(), node.rotation.end(), q);
        std::copy(node.scale.begin(), node.scale.end(), s);
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        // The rotation as three columns of three, from a unit quaternion stored x, y, z, w. A
        // quarter turn about z has z = w = 0.7071, so the first column becomes (0, 1, 0): the x
        // axis turns onto y.
        const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
        // Scale is applied first, then rotation, then translation: each rotation column is
        // multiplied by its own axis' scale, and the last column holds the translation.
        out = {r[0] * s[0], r[1] * s[0], r[2] * s[0], 0, r[3] * s[1], r[4] * s[1], r[5] * s[1], 0,
               r[6] * s[2], r[7] * s[2], r[8] * s[2], 0, t[0],        t[1],        t[2],        1};
    }
    for (double v : out)
        if (!std::isfinite(v)) return false;
    return true;
}

// An accessor's elements, every byte of them checked to lie in its buffer.
struct View {
    // Points into the model's buffer, so a View must not outlive the model it was made from.
    const std::uint8_t* base = nullptr;
    // Bytes from the start of one element to the start of the next; larger than the element when
    // attributes are interleaved.
    std::size_t stride = 0;
    std::size_t count = 0;
    int componentType = 0;
};

// Follows accessor, buffer view and buffer, checking each link before using it, and fills the view
// only when everything fits. FloatAt and IndexAt do no checks of their own and depend on this
// having succeeded for the element and component types they read.
bool AccessorView(const tinygltf::Model& model, int index, int type, std::initializer_list<int> componentTypes,
                  View& view, const std::string& step, std::string& error) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
        return Fail(error, step, "accessor " + std::to_string(index) + " does not exist");
    const tinygltf::Accessor& a = model.accessors[index];
    if (a.sparse.isSparse) return Fail(error, step, "sparse accessors are not read");
    if (a.type != type) return Fail(error, step, "accessor " + std::to_string(index) + " has the wrong element type");
    if (std::find(componentTypes.begin(), componentTypes.end(), a.componentType) == componentTypes.end())
        return Fail(error, step, "accessor " + std::to_string(index) + " has the wrong component type");
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size())
        return Fail(error, step, "accessor " + std::to_string(index) + " has no buffer view");
    const tinygltf::BufferView& bv = model.bufferViews[a.bufferView];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= model.buffers.size())
        return Fail(error, step, "buffer view " + std::to_string(a.bufferView) + " has no buffer");
    const std::vector<unsigned char>& data = model.buffers[bv.buffer].data;
    // The offset is tested first, so that the subtraction after it cannot wrap.
    if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset)
        return Fail(error, step, "buffer view " + std::to_string(a.bufferView) + " lies outside its buffer");
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    if (componentSize <= 0 || components <= 0) return Fail(error, step, "unknown accessor layout");
    // A VEC3 of floats takes 4 * 3 = 12 bytes. Packed from offset 4 in a 100-byte view, 8 elements
    // fit: 7 strides are 84 and leave exactly 12 of the 96 bytes. A ninth would leave 0 and is
    // refused below.
    const std::size_t element = std::size_t(componentSize) * std::size_t(components);
    // A stride of 0 means that the elements are packed without gaps.
    const std::size_t stride = bv.byteStride ? bv.byteStride : element;
    if (stride < element) return Fail(error, step, "byte stride shorter than one element");
    // An empty accessor has to be refused before the range check, where count - 1 would wrap
    // around.
    if (a.count == 0) return Fail(error, step, "accessor " + std::to_string(index) + " is empty");
    if (a.count > std::numeric_limits<std::uint32_t>::max())
        return Fail(error, step, "accessor " + std::to_string(index) + " is too long");
    // byteOffset + stride * (count - 1) + element <= byteLength, without overflow.
    if (a.byteOffset > bv.byteLength || (a.count - 1) > (bv.byteLength - a.byteOffset) / stride ||
        element > bv.byteLength - a.byteOffset - stride * (a.count - 1))
        return Fail(error, step, "accessor " + std::to_string(index) + " runs past its buffer view");
    view.base = data.data() + bv.byteOffset + a.byteOffset;
    view.stride = stride;
    view.count = a.count;
    view.componentType = a.componentType;
    return true;
}

// Component c of element i. Copied with memcpy, because nothing guarantees that the address is
// aligned for a float.
float FloatAt(const View& v, std::size_t i, int c) {
    float f;
    std::memcpy(&f, v.base + i * v.stride + std::size_t(c) * 4, 4);
    return f;
}

// Widens an index to 32 bits. The default case is the unsigned int one, as Primitive lets
// AccessorView accept only the three unsigned types.
std::uint32_t IndexAt(const View& v, std::size_t i) {
    const std::uint8_t* p = v.base + i * v.stride;
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            return s;
        }
        default: {
            std::uint32_t s;
            std::memcpy(&s, p, 4);
            return s;
        }
    }
}

// Gathers the triangles of all visited nodes into one set of arrays. Node walks the hierarchy and
// calls Primitive with the world matrix. Vertices, normals and colors grow together, one of each
// per vertex. After a failure the arrays may be half filled, and Read drops the whole builder. The
// model and the error string are only referenced and must outlive it.
struct Builder {
    Builder(const tinygltf::Model& m, std::string& e) : model(m), error(e) {}

    const tinygltf::Model& model;
    std::string& error;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    // One triangle list per material number, plus a last one for primitives without a material.
    // The values index the shared vertices array.
    std::vector<std::vector<int>> submeshes;
    // Stays true only while each triangle primitive added brings normals; Read uses it to choose
    // between the stored normals and computed ones.
    bool allNormals = true;
    // The nodes on the path from the root to the current one, not all nodes seen so far.
    std::set<int> visiting;

    bool Primitive(const tinygltf::Primitive& p, const Matrix& world, const std::string& step) {
        if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return true;  // points and lines draw nothing here
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) return Fail(error, step, "no POSITION attribute");
        View positions;
        if (!AccessorView(model, pos->second, TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, positions,
                          step + " POSITION", error))
            return false;
        // The limit is for the whole model. Earlier primitives passed this same check, so
        // vertices.size() is never above the maximum and the subtraction cannot wrap.
        if (positions.count > GlbMeshReader::kMaxVertices - vertices.size())
            return Fail(error, step, "more than " + std::to_string(GlbMeshReader::kMaxVertices) + " vertices");
        View normalView;
        bool hasNormals = false;
        if (auto n = p.attributes.find("NORMAL"); n != p.attributes.end()) {
            if (!AccessorView(model, n->second, TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, normalView,
                              step + " NORMAL", error))
                return false;
            // The vertex loop reads both views with the same index, so a shorter normal list would
            // be read past its end.
            if (normalView.count != positions.count) return Fail(error, step, "NORMAL and POSITION counts differ");
            hasNormals = true;
        }
        allNormals = allNormals && hasNormals;

        // The normal matrix: the cofactors of the upper 3x3.
        const double* m = world.data();
        // Stored column by column like the world matrix. Cofactors need no division, so a
        // flattened axis causes no trouble here. For a scale of (2, 1, 1) they are (1, 2, 2) on
        // the diagonal: the normal (1, 1, 0) becomes (1, 2, 0), still square to the stretched
        // surface.
        const double n[9] = {m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
                             m[2] * m[9] - m[1] * m[10], m[0] * m[10] - m[2] * m[8], m[1] * m[8] - m[0] * m[9],
                             m[1] * m[6] - m[2] * m[5],  m[2] * m[4] - m[0] * m[6],  m[0] * m[5] - m[1] * m[4]};
        const double det = m[0] * n[0] + m[4] * n[1] + m[8] * n[2];

        Color color = Color::white;
        // Primitives without a material share the slot after the last one: with 3 materials the
        // slots 0 to 2 are theirs and 3 is for the rest.
        int slot = static_cast<int>(model.materials.size());
        if (p.material >= 0) {
            if (static_cast<std::size_t>(p.material) >= model.materials.size())
                return Fail(error, step, "material " + std::to_string(p.material) + " does not exist");
            slot = p.material;
            const auto& f = model.materials[p.material].pbrMetallicRoughness.baseColorFactor;
            // The material's base color is written to each of its vertices; without a full set of
            // four factors it stays white.
            if (f.size() == 4) color = Color(float(f[0]), float(f[1]), float(f[2]), float(f[3]));
        }

        // Where this primitive's vertices begin in the shared array. It has to be taken before the
        // loop adds any.
        const std::size_t first = vertices.size();
        for (std::size_t i = 0; i < positions.count; ++i) {
            const double x = FloatAt(positions, i, 0), y = FloatAt(positions, i, 1), z = FloatAt(positions, i, 2);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return Fail(error, step, "POSITION " + std::to_string(i) + " is not a finite number");
            // Positions get the translation in m[12] to m[14]; normals below do not, as they are
            // directions.
            const double wx = m[0] * x + m[4] * y + m[8] * z + m[12];
            const double wy = m[1] * x + m[5] * y + m[9] * z + m[13];
            const double wz = m[2] * x + m[6] * y + m[10] * z + m[14];
            // glTF is right-handed: mirror x into the engine's left-handed space.
            vertices.emplace_back(float(-wx), float(wy), float(wz));
            colors.push_back(color);
            // A stand-by value that keeps the arrays the same length. It remains when the
            // primitive has no normals or when the transformed one is too short to give a
            // direction.
            Vector3 normal(0, 1, 0);
            if (hasNormals) {
                const double a = FloatAt(normalView, i, 0), b = FloatAt(normalView, i, 1), c = FloatAt(normalView, i, 2);
                const double nx = n[0] * a + n[3] * b + n[6] * c, ny = n[1] * a + n[4] * b + n[7] * c,
                             nz = n[2] * a + n[5] * b + n[8] * c;
                const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                // Scales to unit length, with x negated just as for the positions. The lower bound
                // on len prevents a division by zero.
                if (std::isfinite(len) && len > 1e-12) normal = Vector3(float(-nx / len), float(ny / len), float(nz / len));
            }
            normals.push_back(normal);
        }

        std::vector<std::uint32_t> indices;
        if (p.indices >= 0) {
            View indexView;
            if (!AccessorView(model, p.indices, TINYGLTF_TYPE_SCALAR,
                              {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                               TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                              indexView, step + " indices", error))
                return false;
            indices.reserve(indexView.count);
            for (std::size_t i = 0; i < indexView.count; ++i) {
                const std::uint32_t v = IndexAt(indexView, i);
                // Indices count within their own primitive, so the limit is its vertex count.
                // Testing against the shared array would let a primitive reach into another one's
                // vertices.
                if (v >= positions.count)
                    return Fail(error, step, "index " + std::to_string(v) + " points past its " +
                                                 std::to_string(positions.count) + " vertices");
                indices.push_back(v);
            }
        } else {
            // Without indices the vertices are used in stored order: 0, 1, 2 form the first
            // triangle.
            for (std::size_t i = 0; i < positions.count; ++i) indices.push_back(static_cast<std::uint32_t>(i));
        }
        // The loop below reads three indices at a time and depends on this.
        if (indices.size() % 3 != 0) return Fail(error, step, "triangle list length not a multiple of 3");

        // Counter-clockwise fronts become clockwise ones through the mirror;
        // a node that mirrors on its own turns them back.
        const bool flip = det < 0;
        // Growing can leave empty lists for materials not met yet. It has to happen before the
        // reference to the slot is taken, since a resize may move the lists.
        if (submeshes.size() <= static_cast<std::size_t>(slot)) submeshes.resize(slot + 1);
        std::vector<int>& out = submeshes[slot];
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            // Moves local indices to their place in the shared array: with first = 100, local
            // index 2 becomes 102.
            const int a = int(first + indices[t]), b = int(first + indices[t + 1]), c = int(first + indices[t + 2]);
            out.insert(out.end(), flip ? std::initializer_list<int>{a, c, b} : std::initializer_list<int>{a, b, c});
        }
        return true;
    }

    // Adds a node's mesh and then its children, depth first. A node reached by two separate paths
    // is built once for each, with each path's own transform.
    bool Node(int index, const Matrix& parent, int depth) {
        const std::string step = "node " + std::to_string(index);
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size())
            return Fail(error, step, "does not exist");
        if (depth > kMaxNodeDepth) return Fail(error, step, "nested deeper than " + std::to_string(kMaxNodeDepth));
        // insert reports false when the index is already on the current path, which means a cycle
        // that would otherwise recurse until the depth limit.
        if (!visiting.insert(index).second) return Fail(error, step, "is its own ancestor");
        const tinygltf::Node& node = model.nodes[index];
        Matrix local;
        if (!LocalMatrix(node, local)) return Fail(error, step, "bad transform");
        // The parent stands on the left, so a point passes through the node's own transform first
        // and then through those of its ancestors.
        const Matrix world = Multiply(parent, local);
        if (node.mesh >= 0) {
            if (static_cast<std::size_t>(node.mesh) >= model.meshes.size())
                return Fail(error, step, "mesh " + std::to_string(node.mesh) + " does not exist");
            const tinygltf::Mesh& mesh = model.meshes[node.mesh];
            for (std::size_t p = 0; p < mesh.primitives.size(); ++p)
                if (!Primitive(mesh.primitives[p], world,
                               "mesh " + std::to_string(node.mesh) + " primitive " + std::to_string(p)))
                    return false;
        }
        for (int child : node.children)
            if (!Node(child, world, depth + 1)) return false;
        // Taken off the path on the way back, so that a sibling branch may use the same node
        // without being mistaken for a cycle.
        visiting.erase(index);
        return true;
    }
};

// Refuses every file access: a packaged model carries all its bytes.
bool NoFileExists(const std::string&, void*) { return false; }
std::string SameFilePath(const std::string& path, void*) { return path; }
// Leaves a message as well as failing, so the loader has a reason to pass on.
bool NoFileRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err = "external file '" + path + "' is not read";
    return false;
}
bool NoFileWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "no file is written";
    return false;
}
// Images are not decoded; their bytes are left alone.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    // Reports success, so that a model with textures still loads for its geometry.
    return true;
}

}  // namespace

// A cheap test of the first fields only. The declared length and the chunks are not looked at, so
// Read can still refuse what passes here.
bool GlbMeshReader::LooksLikeGlb(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 12 && U32(bytes, 0) == kMagic && U32(bytes, 4) == 2;
}

// Checks the container, lets tinygltf parse it, walks the scene with a Builder and moves the
// result into a Mesh. Each failure returns null with the failing step in error, and no partly
// built mesh gets out.
std::shared_ptr<Mesh> GlbMeshReader::Read(std::span<const std::uint8_t> bytes, std::string& error) {
    error.clear();
    // Must precede the container check and the parse: the declared length is a 32-bit field, and
    // the size is cast to unsigned int for the loader.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        Fail(error, "header", "file larger than 4 GB");
        return nullptr;
    }
    if (!CheckContainer(bytes, error)) return nullptr;

    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&NoFileExists, &SameFilePath, &NoFileRead, &NoFileWrite, nullptr});
    loader.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()), "",
                                     tinygltf::REQUIRE_VERSION)) {
        Fail(error, "parse", err.empty() ? "not valid glTF" : err);
        return nullptr;
    }
    // A buffer stored in the BIN chunk has no uri, so one that names a uri is refused before any
    // accessor is read.
    for (std::size_t i = 0; i < model.buffers.size(); ++i)
        if (!model.buffers[i].uri.empty()) {
            Fail(error, "buffer " + std::to_string(i), "refers to data outside the file");
            return nullptr;
        }

    Builder b(model, error);
    std::vector<int> roots;
    if (!model.scenes.empty()) {
        // A negative default scene means that none was named; the first scene is used then.
        const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
        if (static_cast<std::size_t>(scene) >= model.scenes.size()) {
            Fail(error, "scene", "default scene " + std::to_string(scene) + " does not exist");
            return nullptr;
        }
        roots = model.scenes[scene].nodes;
    } else {
        // Without scenes, the roots are the nodes that no other node lists as a child. If node 0
        // has child 1 and node 2 stands alone, the roots are 0 and 2. Child numbers out of range
        // are passed over here and refused by Node when it reaches them.
        std::vector<bool> child(model.nodes.size(), false);
        for (const auto& node : model.nodes)
            for (int c : node.children)
                if (c >= 0 && static_cast<std::size_t>(c) < child.size()) child[c] = true;
        for (std::size_t i = 0; i < model.nodes.size(); ++i)
            if (!child[i]) roots.push_back(static_cast<int>(i));
    }
    // All roots share one builder, so the whole scene becomes a single mesh with its transforms
    // already applied.
    for (int root : roots)
        if (!b.Node(root, Identity(), 0)) return nullptr;

    // A scene whose nodes carry no mesh, or only points and lines, gets this far without an error
    // and is refused here.
    std::size_t triangles = 0;
    for (const auto& s : b.submeshes) triangles += s.size() / 3;
    if (triangles == 0) {
        Fail(error, "scene", "no triangles");
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    // The name of the model's first mesh is used, whichever meshes the scene draws.
    if (!model.meshes.empty()) mesh->name = model.meshes.front().name;
    mesh->SetVertices(std::move(b.vertices));
    mesh->SetColors(std::move(b.colors));
    mesh->SetSubMeshCount(static_cast<int>(std::max<std::size_t>(1, b.submeshes.size())));
    // Empty lists are set as well, so that submesh i keeps matching material i.
    for (std::size_t i = 0; i < b.submeshes.size(); ++i)
        if (!mesh->SetTriangles(std::move(b.submeshes[i]), static_cast<int>(i), false)) {
            Fail(error, "mesh", "triangles refused");
            return nullptr;
        }
    // Decided for the whole mesh: if one primitive came without normals, the stored ones of the
    // others are dropped too, because the array then holds placeholder values.
    if (b.allNormals)
        mesh->SetNormals(std::move(b.normals));
    else
        mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace engine
