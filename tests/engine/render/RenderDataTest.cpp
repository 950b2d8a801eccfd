/*
 * Tests the CPU-side data behind drawing: meshes, textures, sprites, materials and the renderer
 * components that refer to them. Most tests feed in small data with known answers, then feed in
 * data that does not fit and expect a refusal that leaves the old state in place. Others pin down
 * sharing: which accessors hand out the shared asset, which make a private copy on first use, and
 * what a copied scene object keeps. PNG input comes from an encoder compiled into this file, so
 * decoding is tested against bytes the engine did not write itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The loop is a member, so each test gets a new one, with a manual clock, before it creates scene
// objects.
class RenderDataTest : public testing::Test {
protected:
    RenderDataTest() { Log::SetStderr(false); }
    Loop loop{ManualClock{}};
};

// --- Mesh -----------------------------------------------------------------

TEST_F(RenderDataTest, QuadNormalsFaceTheViewerOfItsClockwiseSide) {
    Mesh m;
    ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}));
    // Clockwise seen from -Z (x right, y up): the front faces -Z.
    ASSERT_TRUE(m.SetTriangles({0, 1, 2, 0, 2, 3}));
    // The first triangle's edges (0, 1, 0) and (1, 1, 0) have the cross product (0, 0, -1). Both
    // triangles lie in one plane, so the corners they share get that same normal.
    m.RecalculateNormals();
    ASSERT_EQ(m.normals().size(), 4u);
    for (const auto& n : m.normals()) ExpectNear(n, {0, 0, -1});
    EXPECT_EQ(m.bounds().center, Vector3(0.5f, 0.5f, 0));
    EXPECT_EQ(m.bounds().size(), Vector3(1, 1, 0));
}

TEST_F(RenderDataTest, TetrahedronNormalsAverageTheFacesAtEachCorner) {
    // The first four points are alternate corners of a cube centred on the origin. The fifth
    // belongs to no triangle and shows how normals and bounds treat an unused vertex.
    const std::vector<Vector3> v{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {7, 7, 7}};
    std::vector<int> tris;
    for (auto face : {std::array{0, 1, 2}, std::array{0, 1, 3}, std::array{0, 2, 3}, std::array{1, 2, 3}}) {
        // Wind each face so that it faces outwards (away from the centre).
        Vector3 c = (v[face[0]] + v[face[1]] + v[face[2]]) / 3.0f;
        Vector3 n = Vector3::Cross(v[face[1]] - v[face[0]], v[face[2]] - v[face[0]]);
        // The solid is centred on the origin, so a face's centroid also points outwards. A
        // negative dot product means the winding faces inwards, and swapping two indices reverses
        // it. Face 0, 1, 2 has normal (4, 4, -4) and centroid (1, 1, -1) / 3, dot 4, and stays;
        // face 0, 1, 3 gives -4 and is swapped.
        if (Vector3::Dot(n, c) < 0) std::swap(face[1], face[2]);
        tris.insert(tris.end(), face.begin(), face.end());
    }
    Mesh m;
    ASSERT_TRUE(m.SetVertices(v));
    ASSERT_TRUE(m.SetTriangles(tris));
    m.RecalculateNormals();
    // Three equal faces meet symmetrically at each corner, so their averaged normal points
    // straight from the centre through that corner.
    for (int i = 0; i < 4; ++i) ExpectNear(m.normals()[i], v[i].Normalized());
    ExpectNear(m.normals()[4], Vector3::Zero());  // used by no triangle
    // Bounds take in every vertex, used or not: each axis runs from -1 to 7, which gives centre 3
    // and extents, the half size, 4.
    ExpectNear(m.bounds().center, {3, 3, 3});
    ExpectNear(m.bounds().extents, {4, 4, 4});
}

TEST_F(RenderDataTest, MeshRefusesDataThatDoesNotFit) {
    LogCapture log;
    Mesh m;
    ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_FALSE(m.SetTriangles({0, 1, 3})) << "index past the vertices";
    EXPECT_FALSE(m.SetTriangles({0, 1})) << "not whole triangles";
    EXPECT_FALSE(m.SetUVs({{0, 0}})) << "one uv for three vertices";
    // Valid triangles must be in place before the next check: it is their indices that make a
    // shorter vertex list unacceptable.
    ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
    EXPECT_FALSE(m.SetVertices({{0, 0, 0}})) << "triangles would point past the end";
    EXPECT_EQ(m.vertexCount(), 3);
    EXPECT_TRUE(log.Contains("out of bounds"));

    std::string error;
    // Index 1 is out of range for a single vertex, and the error has to name the offending field.
    EXPECT_FALSE(Mesh::FromJson(nlohmann::json::parse(R"({"vertices":[[0,0,0]],"triangles":[0,0,1]})"), error));
    EXPECT_NE(error.find("triangles"), std::string::npos) << error;
    auto ok = Mesh::FromJson(
        nlohmann::json::parse(R"({"name":"tri","vertices":[[0,0,0],[0,1,0],[1,0,0]],"triangles":[0,1,2]})"), error);
    ASSERT_TRUE(ok) << error;
    // The JSON carries no normals, so loading must have computed them from the winding.
    ExpectNear(ok->normals()[0], {0, 0, -1});
}

// Drawing keeps a mesh's GL buffers while its version stays: every change
// must move it, a refused one must not, and no two meshes may share one.
struct MeshChange {
    // Becomes the test's name suffix as it stands, so it must be unique and hold only letters and
    // digits.
    const char* name;
    // Lambdas without captures convert to this plain pointer, so a change can work only on the
    // mesh it is given.
    bool (*apply)(Mesh&);  // false: the change was refused
};

class MeshVersion : public testing::TestWithParam<MeshChange> {};

TEST_P(MeshVersion, MovesOnEveryChangeAndOnlyThen) {
    Log::SetStderr(false);
    Mesh m;
    // Four vertices make the parameter list work: lists of four and indices up to 3 fit, while
    // index 9 and lists of one do not. The triangle set next is what makes the one-vertex list a
    // refusal.
    ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    ASSERT_TRUE(m.SetTriangles({0, 2, 1}));
    const std::uint64_t before = m.version();
    EXPECT_EQ(m.version(), before) << "reading leaves it";
    // The setter's own result picks the expectation, so one body serves accepted and refused
    // changes alike.
    const bool applied = GetParam().apply(m);
    if (applied) EXPECT_NE(m.version(), before);
    else EXPECT_EQ(m.version(), before) << "a refused change leaves the data and the version";
}

// Changes with no result to report are wrapped to return true. "Assigned" replaces the mesh with
// an empty one, which must still not bring back the earlier version.
INSTANTIATE_TEST_SUITE_P(
    Changes, MeshVersion,
    testing::Values(
        MeshChange{"Vertices", [](Mesh& m) { return m.SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}); }},
        MeshChange{"Triangles", [](Mesh& m) { return m.SetTriangles({1, 2, 3}); }},
        MeshChange{"Uvs", [](Mesh& m) { return m.SetUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}}); }},
        MeshChange{"Colors", [](Mesh& m) { return m.SetColors(std::vector<Color>(4, Color::red)); }},
        MeshChange{"Normals", [](Mesh& m) { return m.SetNormals(std::vector<Vector3>(4, Vector3::Up())); }},
        MeshChange{"RecalculatedNormals", [](Mesh& m) { m.RecalculateNormals(); return true; }},
        MeshChange{"SubMeshCount", [](Mesh& m) { m.SetSubMeshCount(2); return true; }},
        MeshChange{"Cleared", [](Mesh& m) { m.Clear(); return true; }},
        MeshChange{"Assigned", [](Mesh& m) { m = Mesh(); return true; }},
        MeshChange{"RefusedTriangles", [](Mesh& m) { return m.SetTriangles({0, 1, 9}); }},
        MeshChange{"RefusedColors", [](Mesh& m) { return m.SetColors({Color::red}); }},
        MeshChange{"RefusedVertices", [](Mesh& m) { return m.SetVertices({{0, 0, 0}}); }}),
    [](const testing::TestParamInfo<MeshChange>& info) { return std::string(info.param.name); });

TEST_F(RenderDataTest, EveryMeshHasItsOwnVersionCopiesIncluded) {
    Mesh a;
    ASSERT_TRUE(a.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // Same vertices as the first mesh, so only the identity of the mesh can make the versions
    // differ.
    Mesh b;
    ASSERT_TRUE(b.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    const Mesh copy(a);
    EXPECT_NE(a.version(), b.version());
    EXPECT_NE(copy.version(), a.version()) << "a copy changed later must not pass for the original";
    EXPECT_EQ(copy.vertices(), a.vertices());
}

TEST_F(RenderDataTest, MeshFilterCopiesTheSharedMeshOnFirstAccess) {
    auto shared = std::make_shared<Mesh>();
    shared->name = "Road";
    shared->SetVertices({{0, 0, 0}});
    auto* o = SceneObject::Create("road");
    auto* filter = o->AddComponent<MeshFilter>();
    filter->SetSharedMesh(shared);
    // The first call makes the private copy and the next one returns it again, so edits through it
    // accumulate without reaching the shared mesh.
    auto own = filter->mesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(filter->mesh(), own);
    own->SetVertices({{1, 1, 1}});
    EXPECT_EQ(shared->vertices()[0], Vector3(0, 0, 0));
}

// --- Texture2D --------------------------------------------------------------

// Encodes RGBA rows top row first, as image files store them.
Bytes Png(int w, int h, const std::vector<std::uint8_t>& rgbaTopFirst) {
    // The encoder hands over its output through a callback, with this vector as the context
    // pointer. Appending keeps the result right however many pieces arrive.
    Bytes out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            // The lambda captures nothing because the library takes a plain function pointer; the
            // vector comes back through the context argument.
            auto* b = static_cast<std::uint8_t*>(data);
            static_cast<Bytes*>(ctx)->insert(static_cast<Bytes*>(ctx)->end(), b, b + size);
        },
        &out, w, h, 4, rgbaTopFirst.data(), w * 4);
    return out;
}

TEST_F(RenderDataTest, LoadImageDecodesPngWithRowZeroAtTheBottom) {
    // 3 x 2: top row red, green, blue; bottom row white, black, half-transparent grey.
    const Bytes png = Png(3, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 64});
    // Starts at 1 x 1 so that the size checks prove the image's own dimensions replaced it.
    Texture2D t(1, 1);
    ASSERT_TRUE(t.LoadImage(png));
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.height(), 2);
    // The file's first row is the top one, so it lands at y = 1 in a texture of height 2.
    EXPECT_EQ(Color32(t.GetPixel(0, 1)).r, 255);
    EXPECT_EQ(Color32(t.GetPixel(1, 1)).g, 255);
    EXPECT_EQ(Color32(t.GetPixel(2, 1)).b, 255);
    // Green tells the rows apart in this column: the white pixel below has 255, the red one above
    // has 0.
    EXPECT_EQ(Color32(t.GetPixel(0, 0)).g, 255);
    const Color32 grey = t.GetPixel(2, 0);
    // Colour 128 survives next to alpha 64, so the channels are not multiplied by alpha.
    EXPECT_EQ(grey.r, 128);
    EXPECT_EQ(grey.a, 64);
    // No Apply call was made here, so loading must have applied the pixels itself.
    EXPECT_EQ(t.version(), 1) << "applied";

    // Our own encoder writes the same file content back.
    Texture2D again(1, 1);
    ASSERT_TRUE(again.LoadImage(t.EncodeToPNG()));
    // PNG is lossless, so the round trip can be compared byte for byte.
    EXPECT_EQ(again.GetRawTextureData(), t.GetRawTextureData());
}

TEST_F(RenderDataTest, LoadImageRefusesWhatIsNotAnImage) {
    Texture2D t(2, 2);
    // One odd pixel makes the saved contents recognisable, so a texture that was cleared or
    // refilled would not compare equal.
    t.SetPixel(1, 1, Color::red);
    const auto before = t.GetRawTextureData();
    Bytes png = Png(2, 2, Bytes(16, 200));
    // The cases are empty input, plain text, and a PNG cut short. A PNG's signature and header
    // chunk take 33 bytes, so 30 bytes begin correctly but hold no pixel data.
    for (const Bytes& bad : {Bytes{}, Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes(png.begin(), png.begin() + 30)}) {
        EXPECT_FALSE(t.LoadImage(bad));
        EXPECT_EQ(t.width(), 2);
        EXPECT_EQ(t.GetRawTextureData(), before);
    }
}

TEST_F(RenderDataTest, JpegDecodesToTheImageSize) {
    Texture2D src(16, 8);
    // 128 is 16 * 8, one colour per pixel. A flat colour keeps JPEG loss small enough for the 0.03
    // tolerance used below, about 8 steps of 255.
    src.SetPixels(std::vector<Color>(128, Color(0.2f, 0.6f, 0.8f, 1)));
    Texture2D t(1, 1);
    ASSERT_TRUE(t.LoadImage(src.EncodeToJPG(95)));
    EXPECT_EQ(t.width(), 16);
    EXPECT_EQ(t.height(), 8);
    EXPECT_NEAR(t.GetPixel(5, 5).g, 0.6f, 0.03f);
}

TEST_F(RenderDataTest, PixelAccessFollowsWrapModeAndChecksBlocks) {
    LogCapture log;
    Texture2D t(2, 2);
    // Pixels run along each row from the bottom: red (0, 0), green (1, 0), blue (0, 1), white (1,
    // 1).
    t.SetPixels({Color::red, Color::green, Color::blue, Color::white});
    t.wrapMode = TextureWrapMode::Repeat;
    EXPECT_EQ(Color32(t.GetPixel(2, 0)).r, 255) << "wraps to (0, 0)";
    t.wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(Color32(t.GetPixel(5, -3)).g, 255) << "clamps to (1, 0)";
    // The arguments are x, y, width and height: this block is the right-hand column. The next one
    // would reach x = 3 in a texture 2 wide and comes back empty, as the wrap mode does not apply
    // to blocks.
    EXPECT_EQ(t.GetPixels(1, 0, 1, 2).size(), 2u);
    EXPECT_TRUE(t.GetPixels(1, 1, 2, 2).empty());
    t.SetPixels(std::vector<Color>(3, Color::black));  // wrong size: ignored
    EXPECT_EQ(Color32(t.GetPixel(0, 0)).r, 255);
    EXPECT_TRUE(log.Contains("wrong size"));
}

TEST_F(RenderDataTest, SetPixels32TakenOrCopiedKeepsTheSizeRule) {
    LogCapture log;
    Texture2D t(2, 1);
    std::vector<Color32> kept{Color32(1, 2, 3, 4), Color32(5, 6, 7, 8)};
    t.SetPixels32(kept);
    EXPECT_EQ(kept.size(), 2u) << "an lvalue is copied";
    // A temporary selects the path that may take over the vector's storage; the pixels must arrive
    // just as they do from a copy.
    t.SetPixels32(std::vector<Color32>{Color32(9, 9, 9, 9), Color32(10, 10, 10, 10)});
    EXPECT_EQ(t.GetPixels32()[1].r, 10);
    std::vector<Color32> wrong(3, Color32(0, 0, 0, 0));
    t.SetPixels32(std::move(wrong));  // wrong size: ignored, pixels and size unchanged
    EXPECT_TRUE(log.Contains("wrong size"));
    // Stops the test before the index below if the refused call had emptied the pixels.
    ASSERT_EQ(t.GetPixels32().size(), 2u);
    EXPECT_EQ(t.GetPixels32()[0].r, 9);
}

TEST_F(RenderDataTest, BlitThenReadPixelsCopiesAnyTexture) {
    Texture2D src(4, 2);
    // Red steps through 0, 0.25, 0.5 and 0.75 and green is 0 or 1, so all eight pixels differ and
    // a flipped or shifted copy would show.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.SetPixel(x, y, Color(x / 4.0f, y, 0, 1));
    // Blit changes the active target, so the current one is kept here and put back before the
    // temporary is released.
    RenderTexture* before = RenderTexture::GetActive();
    auto rt = RenderTexture::GetTemporary(4, 2, 32);
    Graphics::Blit(&src, rt.get());
    EXPECT_EQ(RenderTexture::GetActive(), rt.get());
    Texture2D copy(4, 2);
    // ReadPixels takes no source argument: it reads from the active render texture, which is why
    // the blit must leave its target active.
    copy.ReadPixels(Rect(0, 0, 4, 2), 0, 0);
    copy.Apply();
    EXPECT_EQ(copy.GetRawTextureData(), src.GetRawTextureData());
    RenderTexture::SetActive(before);
    RenderTexture::ReleaseTemporary(rt);
    // The local shared pointer still holds the object, so its state can be asked after the
    // release.
    EXPECT_FALSE(rt->IsCreated());
}

// --- Sprite -----------------------------------------------------------------

TEST_F(RenderDataTest, SpritesStayInsideTheirTexture) {
    LogCapture log;
    auto tex = std::make_shared<Texture2D>(200, 100);
    // The rectangle would end at x = 150 + 100 = 250, past the width of 200.
    EXPECT_FALSE(Sprite::Create(tex, Rect(150, 0, 100, 100), Vector2(0.5f, 0.5f)));
    EXPECT_FALSE(Sprite::Create(nullptr, Rect(0, 0, 1, 1), Vector2(0, 0)));
    auto s = Sprite::Create(tex, Rect(0, 0, 200, 100), Vector2(0, 0), 100);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pivot(), Vector2(0, 0));
    // At 100 pixels per unit the sprite measures 2 x 1 units. With the pivot in the bottom left
    // corner, its centre lies at (1, 0.5) from the pivot.
    ExpectNear(s->bounds().center, {1.0f, 0.5f, 0});
    ExpectNear(s->bounds().size(), {2, 1, 0});
    auto centred = Sprite::Create(tex, Rect(0, 0, 200, 100), Vector2(0.5f, 0.5f), 50);
    ExpectNear(centred->bounds().center, {0, 0, 0});
    // The pivot goes in as a fraction of the rectangle and reads back in pixels: 0.5 * 200 = 100
    // and 0.5 * 100 = 50.
    EXPECT_EQ(centred->pivot(), Vector2(100, 50));

    auto* o = SceneObject::Create("card");
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = s;
    o->GetTransform()->SetPosition({10, 0, 0});
    // Renderer bounds are in world space: the sprite's centre x of 1 plus the object's 10.
    ExpectNear(sr->bounds().center, {11, 0.5f, 0});
    // No material was assigned, so the renderer has to supply a default one.
    ASSERT_TRUE(sr->sharedMaterial());
    EXPECT_EQ(sr->sharedMaterial()->shader()->name(), "Sprites/Default");
}

// --- Material and renderers ---------------------------------------------------

TEST_F(RenderDataTest, MaterialKeywordsAndProperties) {
    Material m(Shader::Find("Standard"));
    EXPECT_FALSE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
    m.EnableKeyword("_ALPHABLEND_ON");
    m.EnableKeyword("_ALPHATEST_ON");
    m.DisableKeyword("_ALPHATEST_ON");
    // Disabling a keyword that was never enabled must not add it; the list below holds enabled
    // keywords only.
    m.DisableKeyword("_NEVER_ON");
    EXPECT_TRUE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_FALSE(m.IsKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_EQ(m.shaderKeywords(), std::vector<std::string>{"_ALPHABLEND_ON"});

    m.SetInt("_SrcBlend", 5);
    EXPECT_EQ(m.GetInt("_SrcBlend"), 5);
    EXPECT_FLOAT_EQ(m.GetFloat("_SrcBlend"), 5.0f) << "ints are floats to a shader";
    m.SetFloat("_speed", 1.2f);
    EXPECT_FLOAT_EQ(m.GetFloat(Shader::PropertyToID("_speed")), 1.2f);
    // Without a name the colour goes to "_Color", as the next read shows.
    m.SetColor(Color::red);
    EXPECT_EQ(m.GetColor("_Color"), Color::red);
    // An unset colour reads as all zeros, alpha included, instead of failing.
    EXPECT_EQ(m.GetColor("_Missing"), Color(0, 0, 0, 0));
    EXPECT_TRUE(m.HasProperty("_Metallic")) << "declared by Standard";
    EXPECT_TRUE(m.HasProperty("_speed")) << "set here";
    EXPECT_FALSE(m.HasProperty("_Nothing"));

    EXPECT_EQ(m.renderQueue(), RenderQueue::Geometry) << "-1 reads as the shader's queue";
    m.SetRenderQueue(3000);
    EXPECT_EQ(m.renderQueue(), 3000);
    m.SetRenderQueue(-1);
    // The raw getter returns the stored -1, while renderQueue() resolves it to the shader's queue.
    EXPECT_EQ(m.rawRenderQueue(), -1);

    m.SetOverrideTag("RenderType", "Transparent");
    EXPECT_EQ(m.GetTag("RenderType"), "Transparent");
    // The second argument is the fallback for a tag that is not set.
    EXPECT_EQ(m.GetTag("Queue", "none"), "none");

    // Copies the keywords and properties by value, so the edits below must leave the original as
    // it was.
    Material copy(m);
    copy.DisableKeyword("_ALPHABLEND_ON");
    copy.SetColor(Color::blue);
    EXPECT_TRUE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_EQ(m.color(), Color::red);
    EXPECT_EQ(Shader::Find("no/such shader"), nullptr);
}

TEST_F(RenderDataTest, RendererMaterialIsAnInstanceMadeOnFirstAccess) {
    auto shared = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    shared->name = "Line";
    auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    // The first access clones the shared material for this renderer and adds " (Instance)" to the
    // name; the other renderer still points at the shared one.
    auto own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Line (Instance)");
    EXPECT_EQ(a->material(), own) << "made once";
    own->SetColor(Color::green);
    EXPECT_NE(shared->color(), Color::green);
    EXPECT_EQ(b->sharedMaterial(), shared);
    a->SetSharedMaterial(shared);
    // The old instance is still held by the local pointer, so its address cannot be reused and the
    // comparison is meaningful.
    EXPECT_NE(a->material(), own) << "a new shared material gives a new instance";

    auto flash = std::make_shared<Material>(Shader::Register("dwo/flash"));
    b->SetMaterial(flash);
    EXPECT_EQ(b->material(), flash) << "an assigned material is the renderer's own";
    b->SetEnabled(false);
    EXPECT_FALSE(b->Enabled());
}

TEST_F(RenderDataTest, LinePointsCountsAndBounds) {
    LogCapture log;
    auto* o = SceneObject::Create("line");
    auto* line = o->AddComponent<LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {4, 0, 0});
    // With two positions the last valid index is 1. The write is logged and dropped, and does not
    // lengthen the line.
    line->SetPosition(2, {9, 9, 9});
    EXPECT_TRUE(log.Contains("out of bounds"));
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), Vector3(4, 0, 0));
    line->SetPositionCount(3);
    // A point added by raising the count starts at zero, not at the (9, 9, 9) refused earlier.
    EXPECT_EQ(line->GetPosition(2), Vector3::Zero());
    line->SetPositionCount(2);

    line->startWidth = 0.2f;
    line->endWidth = 0.6f;
    // Width runs linearly from start to end: 0.2 + (0.6 - 0.2) * 0.5 = 0.4. Colour follows the
    // same rule below.
    EXPECT_FLOAT_EQ(line->WidthAt(0.5f), 0.4f);
    line->startColor = Color::black;
    line->endColor = Color::white;
    EXPECT_FLOAT_EQ(line->ColorAt(0.25f).r, 0.25f);

    o->GetTransform()->SetPosition({0, 10, 0});
    ExpectNear(line->bounds().center, {2, 0, 0}, 1e-4f);  // world points stay where they are
    // Switching the flag does not convert the stored points, it only changes how they are read:
    // the same centre (2, 0, 0) now gains the object's y of 10.
    line->useWorldSpace = false;
    ExpectNear(line->bounds().center, {2, 10, 0}, 1e-4f);  // local points move with the object
    // The larger width, 0.6, is added on every axis, half on each side: 4 + 0.6 = 4.6 along the
    // line.
    ExpectNear(line->bounds().size(), {4.6f, 0.6f, 0.6f}, 1e-4f);
    EXPECT_EQ(line->WorldPositions()[1], Vector3(4, 10, 0));
}

TEST_F(RenderDataTest, CopiesOfObjectsKeepTheirAssets) {
    auto* o = SceneObject::Create("card");
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::Create(std::make_shared<Texture2D>(8, 8), Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f));
    sr->color = Color::red;
    auto mat = std::make_shared<Material>(Shader::Find("Sprites/Default"));
    sr->SetSharedMaterial(mat);
    auto* line = o->AddComponent<LineRenderer>();
    line->SetPositions({{1, 2, 3}, {4, 5, 6}});

    SceneObject* copy = Instantiate(o);
    ASSERT_TRUE(copy);
    auto* csr = copy->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(csr);
    // Comparing pointers shows that the copy refers to the same asset. The line's points are the
    // component's own data and are compared by value.
    EXPECT_EQ(csr->sprite, sr->sprite);
    EXPECT_EQ(csr->sharedMaterial(), mat);
    EXPECT_EQ(csr->color, Color::red);
    EXPECT_EQ(copy->GetComponent<LineRenderer>()->GetPosition(1), Vector3(4, 5, 6));
    // The copied renderer keeps the shared material until material() is called; asking for it
    // earlier would have made the instance too soon for the sharedMaterial check.
    EXPECT_NE(csr->material(), mat) << "the copy makes its own instance on first use";
}

}  // namespace
