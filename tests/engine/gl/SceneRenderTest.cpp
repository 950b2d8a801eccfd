/*
 * Builds small scenes from quads, cubes, sprites and lines, draws them through OpenGL and checks
 * single pixels, draw counts and written PNG files. The helpers at the top fill the scene; the
 * fixture's Draw renders it as it stands and At reads the picture of that last frame, so a change
 * to the scene shows in At only after another Draw. At counts pixels from the bottom-left corner
 * and gives bytes 0..255. In the orthographic scenes world point (x, y) lands on pixel ((x + 6) *
 * 8, (y + 4) * 8), which is where the sampled positions come from.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/SceneObject.h"
#include "engine/gl/FrameOutput.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/gl/GlSceneFixture.h"

namespace {

using engine::Color;
using engine::Vector3;
using gltest::GlSceneFixture;

// Unit square at z = 0 round the origin, so AddMesh's scale is its side length in world units. The
// order 0, 2, 1 runs clockwise as seen from negative z, where the cameras stand; turned round, the
// quad would show them its back.
std::shared_ptr<engine::Mesh> Quad() {
    auto m = std::make_shared<engine::Mesh>();
    m->SetVertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    m->SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    m->SetTriangles({0, 2, 1, 0, 3, 2});
    return m;
}

// Unit cube from eight shared corners, with no normals or UVs in the JSON. Its twelve triangles
// are wound clockwise as seen from outside, the same way as Quad's.
std::shared_ptr<engine::Mesh> Cube() {
    std::string error;
    auto m = engine::Mesh::FromJson(
        nlohmann::json::parse(R"({"vertices":[[-0.5,-0.5,-0.5],[0.5,-0.5,-0.5],[0.5,0.5,-0.5],[-0.5,0.5,-0.5],
            [-0.5,-0.5,0.5],[0.5,-0.5,0.5],[0.5,0.5,0.5],[-0.5,0.5,0.5]],
            "triangles":[0,2,1,0,3,2,4,5,6,4,6,7,0,1,5,0,5,4,3,6,2,3,7,6,0,4,7,0,7,3,1,2,6,1,6,5]})"),
        error);
    return m;
}

// Each call makes a new material. A test that needs several objects on one material, or a recolour
// later, has to keep the pointer and pass it on.
std::shared_ptr<engine::Material> MaterialOf(const char* shader, const Color& c) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Find(shader));
    m->SetColor(c);
    return m;
}

// Returns only the renderer, since the object, its transform and its filter can be reached from
// it. The layer is a bit number to be matched with a camera's cullingMask: layer 8 is the bit 1 <<
// 8.
engine::MeshRenderer* AddMesh(const char* name, std::shared_ptr<engine::Mesh> mesh,
                              std::shared_ptr<engine::Material> material, const Vector3& at, float scale,
                              int layer = 0) {
    auto* o = engine::SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(at);
    o->GetTransform()->SetLocalScale(Vector3(scale, scale, scale));
    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
}

// The rotation is left alone, so a camera at z = -10 looks along positive z at scenes built round
// z = 0. Of the cameras that draw to the screen, the one with the lower depth goes first.
// SolidColor makes backgroundColor count.
engine::Camera* AddCamera(const char* name, const Vector3& at, float depth) {
    auto* o = engine::SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    auto* cam = o->AddComponent<engine::Camera>();
    cam->depth = depth;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    return cam;
}

const Color kBackground(0.1f, 0.1f, 0.3f, 1.0f);

// Lower-case "gl" so `ctest -R gl` picks these suites.
class glScene : public GlSceneFixture {};

// An orthographic camera over x -6..6, y -4..4 (8 pixels a unit): a red
// quad, a half-transparent checker sprite over part of it, a green-to-yellow
// line strip, a quad showing what a render-texture camera sees of an orange
// cube, and a white corner camera drawn last.
class glFixedScene : public GlSceneFixture {
protected:
    // Only fills the scene, so Draw has to follow. Screen areas in pixels: red quad x 12..36, y
    // 28..52; sprite x 28..44, y 32..48; screen quad x 60..84, y 36..60; corner camera x 72..96, y
    // 0..16. Moving a part means new sample points in the tests and a new reference picture.
    void Build() {
        auto* main = AddCamera("Main Camera", {0, 0, -10}, 0);
        main->orthographic = true;
        main->orthographicSize = 4;
        main->backgroundColor = kBackground;
        // Everything but layer 8, which holds the cube meant for the render-texture camera.
        main->cullingMask = ~(1 << 8);

        AddMesh("quad", Quad(), MaterialOf("Unlit/Color", Color::red), {-3, 1, 0}, 3);

        checker = std::make_shared<engine::Texture2D>(4, 4);
        // Keeps each cell in its pure colour; smooth filtering would mix yellow and blue at the
        // cell borders and upset the half-and-half sums in the test.
        checker->filterMode = engine::FilterMode::Point;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) checker->SetPixel(x, y, (x + y) % 2 ? Color::blue : Color::yellow);
        checker->Apply();
        auto* so = engine::SceneObject::Create("sprite");
        // z = -1 is nearer the camera than the quad at z = 0, so the half-transparent sprite
        // blends over the red.
        so->GetTransform()->SetPosition({-1.5f, 1, -1});
        sprite = so->AddComponent<engine::SpriteRenderer>();
        // 4 texels at 2 a unit make a sprite 2 units wide round its centre: x -2.5..-0.5, of which
        // -2.5..-1.5 lies over the quad. One texel covers 4 x 4 screen pixels.
        sprite->sprite = engine::Sprite::Create(checker, {0, 0, 4, 4}, {0.5f, 0.5f}, 2);
        sprite->color = Color(1, 1, 1, 0.5f);

        auto* lo = engine::SceneObject::Create("line");
        line = lo->AddComponent<engine::LineRenderer>();
        line->SetPositions({{0, -3, 0}, {2, -1, 0}, {4, -3, 0}, {5.5f, -1, 0}});
        line->startWidth = line->endWidth = 0.5f;
        line->startColor = Color::green;
        line->endColor = Color::yellow;
        line->SetSharedMaterial(MaterialOf("Unlit/Color", Color::white));

        target = std::make_shared<engine::RenderTexture>(32, 32);
        auto* rtCam = AddCamera("rt camera", {100, 0, -5}, 5);  // drawn before the screen whatever its depth
        rtCam->targetTexture = target;
        rtCam->backgroundColor = Color::black;
        rtCam->cullingMask = 1 << 8;
        // x = 100 keeps the cube far from the other objects, and layer 8 keeps it out of the main
        // camera's picture.
        auto* cube = AddMesh("cube", Cube(), MaterialOf("Standard", Color(1.0f, 0.5f, 0.0f, 1)), {100, 0, 0}, 2, 8);
        cube->GetTransform()->SetRotation(engine::Quaternion::Euler({25, 35, 0}));
        auto screen = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Texture"));
        screen->SetMainTexture(target);
        AddMesh("screen", Quad(), screen, {3, 2, 0}, 3);

        // Depth 1 comes after the main camera's 0, and a mask of 0 leaves nothing but the clear: a
        // white block over whatever was drawn there.
        auto* corner = AddCamera("corner", {0, 0, -10}, 1);
        corner->rect = {0.75f, 0, 0.25f, 0.25f};
        corner->backgroundColor = Color::white;
        corner->cullingMask = 0;
    }

    std::shared_ptr<engine::Texture2D> checker;
    // Raw pointers to components that belong to their scene objects; null until Build has run.
    engine::SpriteRenderer* sprite = nullptr;
    engine::LineRenderer* line = nullptr;
    std::shared_ptr<engine::RenderTexture> target;
};

TEST_F(glFixedScene, MatchesReferenceAndPlacesEachPart) {
    Build();
    Draw();
    // The reference covers the whole frame; the single pixels after it tell which part is wrong
    // when the two differ.
    ExpectMatchesReference("fixed-scene");

    EXPECT_TRUE(Near(At(2, 60), kBackground)) << "background";
    EXPECT_TRUE(Near(At(16, 40), Color::red)) << "quad left of the sprite";
    // Sprite cell over the quad: half checker colour, half red.
    const auto over = At(30, 40);
    // With alpha 0.5 blending gives half the sprite's colour plus half of what lies below, which
    // is a Lerp at the middle: blue over red is (0.5, 0, 0.5).
    auto half = [](const Color& a, const Color& b) { return Color::Lerp(a, b, 0.5f); };
    EXPECT_TRUE(Near(over, half(Color::red, Color::yellow)) || Near(over, half(Color::red, Color::blue)))
        << over.r << "," << over.g << "," << over.b;
    // Sprite cell over the background.
    const auto bare = At(42, 40);
    // Pixel 42 is past the quad's edge at 36 and still inside the sprite, which ends at 44.
    EXPECT_TRUE(Near(bare, half(kBackground, Color::yellow)) || Near(bare, half(kBackground, Color::blue)));
    // Line start (0,-3) is green, the far end near yellow; the corner camera hides its middle bottom.
    EXPECT_TRUE(Near(At(49, 9), Color::green, 30)) << At(49, 9).r << "," << At(49, 9).g;
    EXPECT_TRUE(Near(At(90, 4), Color::white)) << "corner camera's clear";
    // The corner camera starts at 0.75 * 96 = 72, so its clear must not reach pixel 70.
    EXPECT_TRUE(Near(At(70, 4), kBackground)) << "left of the corner";
    // The screen quad shows the lit orange cube from the render texture.
    const auto shown = At(72, 48);
    // Lighting decides how bright the orange comes out, so only a floor for red and the order of
    // the channels are checked.
    EXPECT_GT(shown.r, 90);
    EXPECT_GT(shown.r, shown.g);
    EXPECT_GT(shown.g, shown.b);
    EXPECT_TRUE(Near(At(61, 38), Color::black)) << "render texture's clear colour at the screen's edge";
}

TEST_F(glFixedScene, RenderTexturePixelsAreReadable) {
    Build();
    Draw();
    // ReadPixels reads from the active render texture, so target has to be made active after Draw
    // has filled it and before the read.
    engine::RenderTexture::SetActive(target.get());
    engine::Texture2D copy(32, 32);
    copy.ReadPixels({0, 0, 32, 32}, 0, 0);
    const Color centre = copy.GetPixel(16, 16), corner = copy.GetPixel(0, 0);
    // Channels run 0..1 here, unlike At's bytes: 0.35 is about 89 of 255.
    EXPECT_GT(centre.r, 0.35f);
    EXPECT_GT(centre.r, centre.b + 0.2f);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.05f);
    // The active texture is shared state that outlives the test, so it must not go on pointing at
    // target.
    engine::RenderTexture::SetActive(nullptr);
}

TEST_F(glFixedScene, CullingMaskAndDisabledRenderersDrawNothing) {
    Build();
    // Covers pixels 8..24 both ways, a place where the fixed scene shows plain background; (16,
    // 16) is its middle.
    auto* hidden = AddMesh("hidden", Quad(), MaterialOf("Unlit/Color", Color::green), {-4, -2, 0}, 2, 8);
    Draw();
    EXPECT_TRUE(Near(At(16, 16), kBackground)) << "layer 8 is not in the main camera's mask";
    // The layer changes after a frame was drawn without the quad, so the mask has to be tested
    // again for each frame.
    hidden->Owner()->SetLayer(0);
    Draw();
    EXPECT_TRUE(Near(At(16, 16), Color::green));
    hidden->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(At(16, 16), kBackground));
}

// Counts the notices, which tells a single call from one repeated in each frame. It sits on the
// same object as the renderer it watches.
class VisibilityProbe : public engine::Component {
public:
    void OnBecameVisible() override { ++shown; }
    void OnBecameInvisible() override { ++hidden; }
    int shown = 0, hidden = 0;
};

TEST_F(glScene, VisibilityNoticesFollowTheCameras) {
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    // 10 * tan(20 degrees) is about 3.6, so at the box's distance the view reaches only a few
    // units from the centre and x = 40 is far outside.
    cam->fieldOfView = 40;
    auto* r = AddMesh("box", Cube(), MaterialOf("Standard", Color::gray), {0, 0, 0}, 1);
    auto* probe = r->Owner()->AddComponent<VisibilityProbe>();
    // Visibility is found while drawing, so before the first frame the renderer counts as unseen
    // even though it stands in view.
    EXPECT_FALSE(r->isVisible());

    Draw();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(probe->shown, 1);
    Draw();
    EXPECT_EQ(probe->shown, 1) << "only on a change";

    r->GetTransform()->SetPosition({40, 0, 0});  // outside the frustum
    Draw();
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(probe->hidden, 1);

    // From one place out of view to another: nothing changes, so no notice is due and shown stays
    // at 1.
    r->GetTransform()->SetPosition({0, 0, -20});  // behind the camera
    Draw();
    EXPECT_EQ(probe->shown, 1);

    r->GetTransform()->SetPosition({0, 0, 5});
    Draw();
    EXPECT_EQ(probe->shown, 2);
    // The notice has to reach the probe although its own object is inactive by then.
    r->Owner()->SetActive(false);
    Draw();
    EXPECT_EQ(probe->hidden, 2) << "deactivated objects leave the view";
}

TEST_F(glScene, SharedMeshesDrawAtEveryPlaceInOneDrawPerMesh) {
    // An orthographic view over x -6..6, y -4..4 (8 pixels a unit): a row of
    // cubes sharing one mesh and material, one of them mirrored, and a quad
    // with another mesh but the same material.
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    cam->orthographic = true;
    cam->orthographicSize = 4;
    cam->backgroundColor = kBackground;
    auto cube = Cube();
    auto material = MaterialOf("Unlit/Color", Color::red);
    std::vector<engine::MeshRenderer*> cubes;
    // Centres at x = -4, -2, 0, 2 and 4 with cubes one unit wide: 8 pixels of red, then 8 of
    // background.
    for (int i = 0; i < 5; ++i) cubes.push_back(AddMesh("cube", cube, material, {-4.0f + 2.0f * i, 2, 0}, 1));
    // A negative scale turns the winding of the triangles round. The cube must still show its near
    // faces, and still go into the one draw with the others.
    cubes[3]->GetTransform()->SetLocalScale({-1, 1, 1});
    AddMesh("quad", Quad(), material, {0, -2, 0}, 2);
    // For example (-4, 2) gives pixel (16, 48).
    auto pixelOf = [](float x, float y) { return std::pair{static_cast<int>((x + 6) * 8), static_cast<int>((y + 4) * 8)}; };

    // The counters start at zero here, so they cover just the frame that follows.
    device->ResetStats();
    Draw();
    for (int i = 0; i < 5; ++i) {
        const auto [x, y] = pixelOf(-4.0f + 2.0f * i, 2);
        EXPECT_TRUE(Near(At(x, y), Color::red)) << "cube " << i;
        EXPECT_TRUE(Near(At(x + 8, y), kBackground)) << "between cubes " << i << " and " << i + 1;
    }
    // Pixel (53, 10), close to the lower right corner of the quad, which covers x 40..56, y 8..24.
    const auto [qx, qy] = pixelOf(0.7f, -2.7f);
    EXPECT_TRUE(Near(At(qx, qy), Color::red)) << "the quad";
    EXPECT_EQ(renderer->lastFrame().drawn, 6);
    EXPECT_EQ(renderer->lastFrame().batches, 2) << "one draw for the cubes, one for the quad";
    // One upload for each mesh, not for each of the six renderers.
    EXPECT_EQ(device->stats().meshUploads, 2);

    // Nothing changed: nothing uploaded again. A changed mesh is drawn as it is now.
    device->ResetStats();
    Draw();
    EXPECT_EQ(device->stats().meshUploads, 0);
    // The tops go from 0.5 down to -0.2, so the cubes span y 1.5..1.8 instead of 1.5..2.5. Eight
    // corners in the same order keep the triangle list valid.
    cube->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.2f, -0.5f}, {-0.5f, -0.2f, -0.5f},
                       {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.2f, 0.5f}, {-0.5f, -0.2f, 0.5f}});
    device->ResetStats();
    Draw();
    EXPECT_EQ(device->stats().meshUploads, 1);
    // y = 2.3 lay inside the old shape only, y = 1.6 lies inside both: the first shows that the
    // old vertices are gone, the second that the cube is still drawn.
    const auto [x0, y0] = pixelOf(-4, 2.3f);
    EXPECT_TRUE(Near(At(x0, y0), kBackground)) << "the cubes' tops were lowered";
    const auto [x1, y1] = pixelOf(-4, 1.6f);
    EXPECT_TRUE(Near(At(x1, y1), Color::red));
}

// The renderer keeps its object's mesh filter and its material's state
// between frames: each change shows in the next frame.
TEST_F(glScene, MeshFilterAndMaterialChangesShowInTheNextFrame) {
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    cam->orthographic = true;
    cam->orthographicSize = 4;
    cam->backgroundColor = kBackground;
    // A small quad at the centre; the cube reaches the pixel 1.5 units left of it.
    auto material = MaterialOf("Unlit/Color", Color::red);
    auto* r = AddMesh("thing", Quad(), material, {0, 0, 0}, 1);
    engine::SceneObject* o = r->Owner();
    auto centre = [&] { return At(kWidth / 2, kHeight / 2); };
    // Pixel 48 - 12 = 36 is outside the quad at scale 1, which covers 44..52, and inside the cube
    // at scale 4, which covers 32..64.
    auto left = [&] { return At(kWidth / 2 - 12, kHeight / 2); };
    Draw();
    EXPECT_TRUE(Near(centre(), Color::red));
    EXPECT_TRUE(Near(left(), kBackground));

    // The filter is gone at once, so the next Draw must not use a pointer kept from the frame
    // before.
    engine::Object::DestroyImmediate(o->GetComponent<engine::MeshFilter>());
    Draw();
    EXPECT_TRUE(Near(centre(), kBackground)) << "no filter: nothing drawn";
    EXPECT_EQ(renderer->lastFrame().drawn, 0);

    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(Cube());
    o->GetTransform()->SetLocalScale({4, 4, 4});
    Draw();
    EXPECT_TRUE(Near(centre(), Color::red)) << "an added filter is drawn";
    EXPECT_TRUE(Near(left(), Color::red)) << "with its own mesh";

    // Replaced by a filter with another mesh.
    engine::Object::DestroyImmediate(o->GetComponent<engine::MeshFilter>());
    // No Draw runs between the removal and this line, so the renderer never sees a frame without a
    // filter and has to notice that this is a different one.
    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(Quad());
    o->GetTransform()->SetLocalScale({1, 1, 1});
    Draw();
    EXPECT_TRUE(Near(centre(), Color::red));
    EXPECT_TRUE(Near(left(), kBackground)) << "the new filter's quad, not the cube";

    // The same filter given another mesh, and the material recoloured.
    o->GetComponent<engine::MeshFilter>()->SetSharedMesh(Cube());
    o->GetTransform()->SetLocalScale({4, 4, 4});
    // The test still shares this material with the renderer, so the colour changes without a call
    // to the renderer.
    material->SetColor(Color::green);
    Draw();
    EXPECT_TRUE(Near(left(), Color::green));

    // A second object takes the first one's place in the scene; each keeps its own filter.
    auto* other = AddMesh("other", Quad(), MaterialOf("Unlit/Color", Color::blue), {2, 2, 0}, 1);
    Draw();
    EXPECT_TRUE(Near(left(), Color::green));
    // Pixel (64, 48) is the centre of the other quad and the first one past the cube's corner, as
    // the cube covers 32..63 and 16..47. Further in, the nearer cube would hide the quad.
    EXPECT_TRUE(Near(At(kWidth / 2 + 16, kHeight / 2 + 16), Color::blue));
    EXPECT_EQ(other->Filter(), other->Owner()->GetComponent<engine::MeshFilter>());
    EXPECT_EQ(r->Filter(), o->GetComponent<engine::MeshFilter>());
}

TEST_F(glScene, FramesAndScreenshotArePngsTopRowFirst) {
    // Red fills the upper half and green the lower, so a picture written upside down is noticed.
    auto* top = AddCamera("top", {0, 0, -10}, 0);
    top->rect = {0, 0.5f, 1, 0.5f};
    top->backgroundColor = Color(1, 0, 0, 0);  // a clear alpha still shows opaque
    auto* bottom = AddCamera("bottom", {0, 0, -10}, 0);
    bottom->rect = {0, 0, 1, 0.5f};
    bottom->backgroundColor = Color::green;
    Draw();

    // The process id keeps test processes that run side by side out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("gs-gl-frames-" + std::to_string(::getpid()));
    engine::gl::FrameWriter writer((dir / "frames").string(), 2, (dir / "shot.png").string());
    // Every second frame is kept: 0, 2 and 4, which makes three files. The file name carries the
    // frame's number, not the count of files.
    for (int frame = 0; frame < 5; ++frame) writer.OnFrame(*context, frame);
    writer.Flush();  // written on the writer's thread
    EXPECT_EQ(writer.framesWritten(), 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame_000004.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "frame_000003.png"));
    ASSERT_TRUE(writer.WriteScreenshot(*context));

    std::vector<std::uint8_t> bytes;
    FILE* f = std::fopen((dir / "shot.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // ch is an int so that a byte 0xFF in the PNG isn't taken for EOF.
    for (int ch; (ch = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(ch));
    std::fclose(f);
    // The file's first row is the picture's top: the decoder (bottom row 0)
    // must see green at the bottom and red at the top.
    engine::Texture2D shot(1, 1);
    // LoadImage replaces the 1 x 1 size by that of the decoded picture; the read at row kHeight -
    // 3 depends on it.
    ASSERT_TRUE(shot.LoadImage(bytes));
    EXPECT_EQ(shot.GetPixel(5, 2), Color::green);
    EXPECT_EQ(shot.GetPixel(5, kHeight - 3), Color::red);
    EXPECT_EQ(shot.GetPixels32()[0].a, 255);
    std::filesystem::remove_all(dir);
}


TEST_F(glScene, FrameOutputDrawsOnTheLoopsRenderHook) {
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    cam->backgroundColor = Color::blue;
    const auto dir = std::filesystem::temp_directory_path() / ("gs-gl-output-" + std::to_string(::getpid()));
    std::string error;
    // The output hangs itself on the loop: the test never calls Draw, and each Step draws one
    // frame.
    auto out = engine::gl::FrameOutput::Headless(
        loop, {(dir / "frames").string(), 3, (dir / "last" / "ground.png").string()}, &error);
    ASSERT_TRUE(out) << error;
    for (int i = 0; i < 7; ++i) loop.Step(1.0f / 30);
    EXPECT_EQ(out->framesDrawn(), 7);
    out->Flush();
    EXPECT_EQ(out->writer().framesWritten(), 3);  // frames 0, 3, 6
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame_000006.png"));
    // The folder "last" isn't made by the test, so the output has to create it for its picture.
    EXPECT_TRUE(out->Finish());
    EXPECT_FALSE(out->Finish()) << "once";
    EXPECT_GT(std::filesystem::file_size(dir / "last" / "ground.png"), 0u);
    // Destroyed while the loop lives on: a hook left registered would make the next Step call into
    // a dead object.
    out.reset();
    loop.Step(1.0f / 30);  // no listener left behind
    std::filesystem::remove_all(dir);
}


TEST_F(glScene, FilteredTexturesAreMipmappedWhenShrunk) {
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    cam->orthographic = true;
    cam->orthographicSize = 4;
    cam->backgroundColor = Color::black;
    // One-texel checker shrunk about 8 times: mip levels average it to grey.
    auto fine = std::make_shared<engine::Texture2D>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) fine->SetPixel(x, y, (x + y) % 2 ? Color::white : Color::black);
    fine->Apply();
    auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Texture"));
    mat->SetMainTexture(fine);
    // At scale 1 each pixel would span exactly 8 texels and its centre would fall where four
    // texels meet, so smooth filtering alone would give grey. At 0.93 the step is about 8.6 texels
    // and the samples drift across the pattern, so even grey needs the mip levels.
    AddMesh("far", Quad(), mat, {0, 0, 0}, 0.93f);  // off the texel grid
    Draw();
    // The quad covers about 44.3..51.7 by 28.3..35.7, so these 6 x 6 pixels lie wholly inside it.
    for (int y = 29; y < 35; ++y)
        for (int x = 45; x < 51; ++x) {
            const auto p = At(x, y);
            EXPECT_NEAR(p.r, 128, 40) << x << "," << y;
        }
}


TEST_F(glFixedScene, BlitCopiesTheCameraPictureIntoAnotherTexture) {
    Build();
    Draw();
    auto copy = std::make_shared<engine::RenderTexture>(16, 16);
    // Has to follow a Draw, which fills target. The copy is made once, at half the size, and keeps
    // this picture through the second Draw.
    engine::Graphics::Blit(target.get(), copy.get());
    auto shown = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Texture"));
    shown->SetMainTexture(copy);
    AddMesh("copy", Quad(), shown, {-4.5f, -2.5f, 0}, 2);  // pixels 4..20 both ways
    Draw();
    // Middle of the copy: the cube's orange; its corner: the render texture's black.
    const auto mid = At(12, 12);
    EXPECT_GT(mid.r, 90) << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_GT(mid.r, mid.b + 40);
    EXPECT_TRUE(Near(At(5, 5), Color::black));
    engine::RenderTexture::SetActive(nullptr);
}

TEST_F(glScene, OverlaysDrawOnTheScreenInOrderAfterTheCameras) {
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    cam->backgroundColor = Color::blue;
    // Draws a rectangle straight through the device, with one unit to a pixel. The vertices are
    // white, so p.color alone sets the colour.
    auto quad = [this](Color c, float x0, float y0, float x1, float y1) {
        const engine::gl::Vertex v[] = {{{x0, y0, 0}, {}, {0, 0}, Color::white}, {{x1, y0, 0}, {}, {1, 0}, Color::white},
                                        {{x1, y1, 0}, {}, {1, 1}, Color::white}, {{x0, y1, 0}, {}, {0, 1}, Color::white}};
        const std::uint32_t i[] = {0, 1, 2, 0, 2, 3};
        engine::gl::DrawParams p;
        p.program = engine::gl::Program::Ui;
        p.viewProjection = engine::gl::GlDevice::PixelProjection(kWidth, kHeight);
        p.color = c;
        p.blend = true;
        // Draw order alone decides what is on top; depths left by the cameras must not hide an
        // overlay.
        p.depthTest = false;
        device->DrawTriangles(v, i, p);
    };
    // Pixels from the bottom-left corner; the later order paints over the earlier.
    const int top = renderer->AddOverlay([&](engine::gl::GlDevice&) { quad(Color::red, 0, 0, 20, 10); }, 5);
    renderer->AddOverlay([&](engine::gl::GlDevice&) { quad(Color::green, 10, 0, 30, 10); }, 1);
    Draw();
    EXPECT_TRUE(Near(At(5, 5), Color::red));
    EXPECT_TRUE(Near(At(15, 5), Color::red)) << "order 5 after order 1";
    EXPECT_TRUE(Near(At(25, 5), Color::green));
    EXPECT_TRUE(Near(At(5, 20), Color::blue)) << "the camera's picture under them";
    renderer->RemoveOverlay(top);
    Draw();
    EXPECT_TRUE(Near(At(5, 5), Color::blue));
    EXPECT_TRUE(Near(At(15, 5), Color::green));
}

TEST_F(glScene, MultisampledContextSmoothsEdgesAndReadsResolved) {
    // A red triangle with a slanted edge over black, in both kinds of context.
    auto* cam = AddCamera("cam", {0, 0, -10}, 0);
    cam->orthographic = true;
    cam->orthographicSize = 4;
    cam->backgroundColor = Color::black;
    auto tri = std::make_shared<engine::Mesh>();
    // The long edge falls from (-5, 3.5) to (5, -3), across 80 columns and 52 rows, so it cuts
    // through many pixels.
    tri->SetVertices({{-5, -3.5f, 0}, {5, -3.0f, 0}, {-5, 3.5f, 0}});
    tri->SetTriangles({0, 2, 1});
    AddMesh("tri", tri, MaterialOf("Unlit/Color", Color::red), {0, 0, 0}, 1);
    auto partial = [](const std::vector<std::uint8_t>& px) {
        int n = 0;
        // Looks at the red byte of each RGBA pixel. Unsampled edges give 0 or 255; with four
        // samples an edge pixel gets about 64, 128 or 191, all inside the range.
        for (std::size_t i = 0; i < px.size(); i += 4) n += px[i] > 40 && px[i] < 215;
        return n;
    };
    Draw();
    EXPECT_EQ(partial(pixels), 0) << "no coverage blending without samples";

    // The renderer goes before the device it draws with, and both go before the second context is
    // made.
    renderer.reset();
    device.reset();
    std::string error;
    auto msaa = engine::gl::EglSurfacelessContext::Create(kWidth, kHeight, &error, 4);
    ASSERT_TRUE(msaa) << error;
    ASSERT_GT(msaa->samples(), 1);
    engine::gl::GlDevice dev(*msaa);
    engine::gl::SceneRenderer sr(dev);
    sr.Render();
    const auto px = msaa->ReadPixels();
    EXPECT_GT(partial(px), 20) << "the slanted edge's pixels are partly covered";
    // Column 20 of row 32 is about (-3.5, 0), well inside the triangle, where all samples agree.
    EXPECT_EQ(px[(32 * kWidth + 20) * 4], 255) << "inside stays red";
}

}  // namespace
