// glTF binary meshes in content packages: a good file reads into the
// engine's axes with one sub-mesh per material, the package builder takes
// and checks .glb files, a template finds the mesh by name, and every
// broken or cut file is refused with the step that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/GlbMeshReader.h"
#include "engine/packages/PackageBuilder.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace {

using engine::GlbMeshReader;
using engine::Mesh;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// Writes the lowest byte first whatever the host's own order, since every number in a glTF binary
// is little-endian.
void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies the values byte for byte and then pads with zeros to a multiple of four, so the next
// block starts aligned. The padding belongs to no view: callers must note bin.size() before the
// call to know where their block begins.
template <class T>
void Append(Bytes& bin, const std::vector<T>& values) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
    bin.insert(bin.end(), p, p + values.size() * sizeof(T));
    while (bin.size() % 4) bin.push_back(0);
}

// Takes the text by value because it pads it. Chunk lengths must be multiples of four, and spaces
// are harmless at the end of JSON, where zero bytes would not be. An empty `bin` leaves out the
// binary chunk altogether instead of writing one of length zero.
Bytes Container(std::string text, const Bytes& bin) {
    while (text.size() % 4) text.push_back(' ');
    Bytes out;
    // In little-endian order these bytes spell "glTF"; the version follows.
    PutU32(out, 0x46546C67);
    PutU32(out, 2);
    // The total counts the 12-byte header, an 8-byte chunk header and the padded text, then the
    // second chunk if there is one. With Sample's 96 bytes of binary it comes to the text length
    // plus 124.
    PutU32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    // The chunk tag, "JSON" when read as bytes. The binary chunk below is tagged "BIN" and a zero
    // byte.
    PutU32(out, 0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    if (!bin.empty()) {
        PutU32(out, static_cast<std::uint32_t>(bin.size()));
        PutU32(out, 0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// Two primitives: a red triangle under a node moved 2 along +x, and a grey
// quad (indexed) with no material; `edit` changes the JSON before packing.
Bytes Sample(const std::function<void(json&)>& edit = {}) {
    const std::vector<float> tri = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    // Two triangles that share the diagonal from corner 0 to corner 2, wound to face glTF's +y.
    const std::vector<std::uint16_t> quadIndices = {0, 2, 1, 0, 3, 2};
    Bytes bin;
    Append(bin, tri);
    // The triangle takes 9 floats of 4 bytes, so the quad starts at 36; its 48 bytes put the
    // indices at 84, and their 12 bytes end the buffer at 96.
    const std::size_t quadAt = bin.size();
    Append(bin, quad);
    const std::size_t indicesAt = bin.size();
    Append(bin, quadIndices);
    // The root node uses mesh 1 and its child mesh 0, so the order of the nodes differs from the
    // order of the meshes and a test can tell which one the reader follows. The offsets of views 1
    // and 2 and the buffer's length are filled in below from the real data.
    json doc = json::parse(R"({
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "root", "children": [1], "mesh": 1},
                  {"name": "moved", "translation": [2, 0, 0], "mesh": 0}],
        "meshes": [{"name": "tri", "primitives": [{"attributes": {"POSITION": 0}, "material": 0}]},
                   {"name": "quad", "primitives": [{"attributes": {"POSITION": 1}, "indices": 2}]}],
        "materials": [{"name": "red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [0, 1, 1]},
                      {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 0, 1]},
                      {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                        {"buffer": 0, "byteOffset": 0, "byteLength": 48},
                        {"buffer": 0, "byteOffset": 0, "byteLength": 12}],
        "buffers": [{"byteLength": 0}]})");
    doc["bufferViews"][1]["byteOffset"] = quadAt;
    doc["bufferViews"][2]["byteOffset"] = indicesAt;
    doc["buffers"][0]["byteLength"] = bin.size();
    // Runs after the offsets are filled in, so an edit to them is kept, and before the dump, so
    // the container's lengths match the edited text. A default `edit` is an empty function and is
    // skipped.
    if (edit) edit(doc);
    return Container(doc.dump(), bin);
}

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check for
// that itself.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GlbMesh, ReadsNodesMaterialsAndTheEnginesAxes) {
    std::string error;
    auto mesh = GlbMeshReader::Read(Sample(), error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->vertexCount(), 7);
    // Material 0 first, then the primitive without a material.
    ASSERT_EQ(mesh->subMeshCount(), 2);
    // Sub-meshes follow the materials while vertices follow the nodes: the triangle is sub-mesh 0
    // although its vertices come last.
    EXPECT_EQ(mesh->GetTriangles(0).size(), 3u);
    EXPECT_EQ(mesh->GetTriangles(1).size(), 6u);
    // The root's quad first, then its child's triangle, in the file's order.
    const auto& v = mesh->vertices();
    // The quad's second corner is (1, 0, 0) in the file.
    EXPECT_FLOAT_EQ(v[1].x, -1.0f);  // glTF's +x is the engine's -x
    EXPECT_FLOAT_EQ(v[2].z, 1.0f);   // the front stays +z
    // The triangle's node is moved 2 along glTF's +x.
    EXPECT_FLOAT_EQ(v[4].x, -2.0f);
    EXPECT_FLOAT_EQ(v[5].y, 1.0f);
    EXPECT_FLOAT_EQ(v[6].z, 1.0f);
    // Base colours become vertex colours; no material is white.
    ASSERT_EQ(mesh->colors().size(), 7u);
    EXPECT_EQ(mesh->colors()[0], engine::Color::white);
    EXPECT_EQ(mesh->colors()[4], engine::Color(1, 0, 0, 1));
    // The quad's indices point at its own vertices.
    for (int i : mesh->GetTriangles(1)) EXPECT_LT(i, 4);
    // The triangle has no index accessor, so the reader numbers its vertices itself, and must
    // start after the quad's four: 4, 5 and 6.
    for (int i : mesh->GetTriangles(0)) EXPECT_GE(i, 4);
    // Normals were missing: made from the faces, one per vertex.
    EXPECT_EQ(mesh->normals().size(), 7u);
    // The lowest x comes from the moved triangle. This fails if the bounds are taken before the
    // node's translation is applied.
    EXPECT_FLOAT_EQ(mesh->bounds().min().x, -2.0f);
    EXPECT_FLOAT_EQ(mesh->bounds().max().z, 1.0f);
}

// The sample school's car, as the build generates it: five materials (paint,
// window, trim, head and tail lights), the head lights in front (+z), the
// tail lights behind, the wheel one round mesh about the x axis.
TEST(GlbMesh, TheGeneratedCarHasAFrontWindowsAndRoundWheels) {
    const std::string dir = std::string(GS_BINARY_DIR) + "/assets/school/stage/car/common/";
    std::string error;
    const Bytes bodyBytes = ReadFile(dir + "body.glb");
    // Stops here when the car has not been built; otherwise the reader would report a short header
    // and hide the real cause.
    ASSERT_FALSE(bodyBytes.empty()) << "build the gs_sample_school target: " << dir;
    EXPECT_LT(bodyBytes.size(), 32u * 1024) << "the sample car stays small";
    auto body = GlbMeshReader::Read(bodyBytes, error);
    ASSERT_TRUE(body) << error;
    ASSERT_EQ(body->subMeshCount(), 5);
    // Goes through the indices, not the vertex list, because the sub-meshes share one list and
    // only the indices tell which vertices belong to a material.
    auto extentZ = [&](int submesh) {
        float lo = 1e9f, hi = -1e9f;
        for (int i : body->GetTriangles(submesh)) {
            lo = std::min(lo, body->vertices()[i].z);
            hi = std::max(hi, body->vertices()[i].z);
        }
        return std::pair{lo, hi};
    };
    // Must hold for the checks below to mean anything: for an empty sub-mesh extentZ returns its
    // starting values, 1e9 and -1e9, which would pass both light checks.
    for (int s = 0; s < 5; ++s) EXPECT_FALSE(body->GetTriangles(s).empty()) << s;
    // Compares the rearmost point of the head lights, so the whole sub-mesh has to lie in front of
    // 2. The tail lights are checked the same way by their foremost point.
    EXPECT_GT(extentZ(3).first, 2.0f) << "head lights at the front";
    EXPECT_LT(extentZ(4).second, -2.0f) << "tail lights at the back";
    EXPECT_GT(body->bounds().size().z, 4.0f);
    EXPECT_LT(body->bounds().size().x, 2.1f);

    auto wheel = GlbMeshReader::Read(ReadFile(dir + "wheel.glb"), error);
    ASSERT_TRUE(wheel) << error;
    // Equal height and depth are what a wheel turning about x must have; the width is along x and
    // is checked next.
    EXPECT_NEAR(wheel->bounds().size().y, wheel->bounds().size().z, 0.02f) << "round about x";
    EXPECT_LT(wheel->bounds().size().x, wheel->bounds().size().y / 2) << "narrower than tall";
    EXPECT_NEAR(wheel->bounds().center.y, 0.0f, 0.01f) << "turns about its centre";
}

// One broken file. `what` becomes the test's name, `make` builds the bytes only when the test
// runs, and `message` is a part of the expected error, not the whole of it.
struct BadGlb {
    const char* what;
    std::function<Bytes()> make;
    const char* message;
};

class GlbRefused : public testing::TestWithParam<BadGlb> {};

TEST_P(GlbRefused, WithTheStepThatFailed) {
    std::string error;
    EXPECT_FALSE(GlbMeshReader::Read(GetParam().make(), error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // error begins with "glb: ".
    EXPECT_EQ(error.rfind("glb: ", 0), 0u) << error;
}

// The header still declares the full length after the cut. The limit keeps resize from growing the
// file with zeros when `keep` is larger than it.
Bytes Cut(std::size_t keep) {
    Bytes b = Sample();
    b.resize(std::min(keep, b.size()));
    return b;
}

// Overwrites four bytes and leaves the size alone, so `at` must be at least four bytes before the
// end. The places used are 0 for the magic, 4 for the version, 12 for the first chunk's length and
// 16 for its tag.
Bytes Patched(std::size_t at, std::uint32_t value) {
    Bytes b = Sample();
    std::memcpy(b.data() + at, &value, 4);
    return b;
}

// The expected messages depend on the order of the reader's checks: a row must get past the
// earlier steps to be refused by the one it names.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlbRefused,
    testing::Values(
        BadGlb{"empty", [] { return Bytes{}; }, "header: file too short"},
        BadGlb{"not glTF", [] { return Patched(0, 0x12345678); }, "bad magic"},
        BadGlb{"version 1", [] { return Patched(4, 1); }, "glTF version 1, not 2"},
        BadGlb{"cut in the header", [] { return Cut(16); }, "header: file too short"},
        BadGlb{"cut in the JSON", [] { return Cut(60); }, "declared length"},
        BadGlb{"cut in the binary", [] { return Cut(Sample().size() - 4); }, "declared length"},
        BadGlb{"length covers the cut",
               [] {
                   Bytes b = Cut(Sample().size() - 8);
                   // Writing the shorter size into the header gets the file past the declared
                   // length check. The binary chunk still claims 96 bytes but only 88 are left, so
                   // the fault shows at that chunk.
                   const auto n = static_cast<std::uint32_t>(b.size());
                   std::memcpy(b.data() + 8, &n, 4);
                   return b;
               },
               "chunk 1: runs past the end of the file"},
        BadGlb{"JSON chunk too long", [] { return Patched(12, 0x00FFFFF0); }, "chunk 0: runs past the end"},
        BadGlb{"binary first", [] { return Patched(16, 0x004E4942); }, "chunk 0: not the JSON chunk"},
        BadGlb{"JSON not JSON",
               [] { return Container("{\"asset\": nope", Bytes(12, 0)); }, "parse:"},
        BadGlb{"index past the vertices",
               [] {
                   // The indices read from the triangle's floats: 1.0f holds the halfword 16256.
                   return Sample([](json& d) {
                       d["accessors"][2]["bufferView"] = 0;
                       // Six halfwords from byte 12 end at byte 24, well inside the 36-byte view,
                       // so the accessor itself is valid and only a check of the index values can
                       // refuse it.
                       d["accessors"][2]["byteOffset"] = 12;
                   });
               },
               "points past its 4 vertices"},
        BadGlb{"accessor past its view",
               [] { return Sample([](json& d) { d["accessors"][0]["count"] = 4; }); }, "runs past its buffer view"},
        BadGlb{"view past its buffer",
               [] { return Sample([](json& d) { d["bufferViews"][1]["byteOffset"] = 4096; }); },
               "buffer view 1 lies outside its buffer"},
        BadGlb{"external buffer",
               [] { return Sample([](json& d) { d["buffers"].push_back({{"byteLength", 4}, {"uri", "other.bin"}}); }); },
               "parse:"},
        BadGlb{"sparse accessor",
               [] {
                   return Sample([](json& d) {
                       // The accessor keeps its plain buffer view, so a reader that ignored this
                       // part would load the unreplaced positions without any sign of it.
                       d["accessors"][0]["sparse"] = {{"count", 1},
                                                      {"indices", {{"bufferView", 2}, {"componentType", 5123}}},
                                                      {"values", {{"bufferView", 0}}}};
                   });
               },
               "sparse accessors are not read"},
        BadGlb{"node is its own child", [] { return Sample([](json& d) { d["nodes"][1]["children"] = {0}; }); },
               "node 0: is its own ancestor"},
        BadGlb{"positions as integers",
               [] { return Sample([](json& d) { d["accessors"][0]["componentType"] = 5125; }); }, "wrong component type"},
        BadGlb{"no triangles",
               [] {
                   return Sample([](json& d) {
                       // Mode 1 is lines in glTF. Both meshes are changed so that no primitive
                       // made of triangles is left.
                       for (auto& m : d["meshes"]) m["primitives"][0]["mode"] = 1;
                   });
               },
               "no triangles"}),
    [](const auto& info) {
        // Test names may not hold spaces or punctuation, so "not glTF" becomes "not_glTF". Two
        // rows whose names differ only in such characters would clash.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Every cut of a good file, at any byte, is refused and never read past its end.
TEST(GlbMesh, EveryTruncationIsRefused) {
    const Bytes good = Sample();
    std::string error;
    // Without this, a reader that refused everything would pass the loop below.
    ASSERT_TRUE(GlbMeshReader::Read(good, error)) << error;
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A copy of exactly n bytes, so the reader is given no sign that more data ever followed.
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(GlbMeshReader::Read(cut, error)) << n;
    }
}

class GlbPackage : public testing::Test {
protected:
    GlbPackage() { engine::Log::SetStderr(false); }
    // Loaded packages outlive the test's own pointers, so they are unloaded here. This body runs
    // before the `loop` member is destroyed.
    ~GlbPackage() override { engine::ContentPackage::UnloadAllPackages(false); }
    engine::Loop loop{engine::ManualClock{}};
};

TEST_F(GlbPackage, TheBuilderTakesAGlbAndATemplateFindsItsMesh) {
    std::string error;
    const Bytes glb = Sample();
    // The type is settled from the contents as well as the name; an empty string would mean the
    // file was refused.
    EXPECT_EQ(engine::PackageBuilder::TypeForFile("common/car.glb", glb, error), "glb") << error;
    engine::PackageBuilder b("glbcar");
    ASSERT_TRUE(b.AddBytes("common/car.glb", "glb", glb, error)) << error;
    ASSERT_TRUE(b.AddText("Car.prefab.json",
                          R"({"name":"Car","children":[{"name":"body","components":[
                               {"type":"MeshFilter","fields":{"mesh":{"$asset":"common/car.glb"}}}]}]})",
                          error, "template"))
        << error;
    Bytes bytes;
    ASSERT_TRUE(b.Build(bytes, error)) << error;
    auto package = engine::ContentPackage::LoadFromMemory(bytes, &error);
    ASSERT_TRUE(package) << error;
    // The asset is found without its extension here, while the template above refers to it with
    // the extension. Both have to lead to the same mesh.
    auto mesh = package->LoadAsset<Mesh>("common/car", &error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->vertexCount(), 7);
    engine::SceneObject* car = package->InstantiateTemplate("Car", nullptr);
    ASSERT_NE(car, nullptr);
    engine::Transform* body = car->GetTransform()->Find("body");
    ASSERT_NE(body, nullptr);
    auto* filter = body->Owner()->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    // Compares the objects, not their contents: the template must share the mesh already loaded
    // and not decode a second one.
    EXPECT_EQ(filter->sharedMesh(), mesh);
}

TEST_F(GlbPackage, ABrokenGlbIsNotPacked) {
    std::string error;
    Bytes glb = Sample();
    glb.resize(glb.size() - 4);
    EXPECT_EQ(engine::PackageBuilder::TypeForFile("car.glb", glb, error), "");
    // The builder puts the file's name in front of the reader's own message, so the failed step
    // stays visible.
    EXPECT_NE(error.find("car.glb: glb: header: declared length"), std::string::npos) << error;
}

}  // namespace
