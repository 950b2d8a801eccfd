/*
 * Builds small content packages in memory, loads them back and checks what they yield: decoded
 * assets, instantiated templates, scenes found by name, and what survives an unload. Most tests
 * start from LoadSchool, which sends one package through the builder and the loader, so a failure
 * there can come from either side. Time moves only when a test steps the fixture's loop, which is
 * needed before destroyed objects are gone or background loads report back. Loaded packages are
 * shared state outside the fixture, so its destructor unloads them before the next test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/app/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/ContentPackageRequest.h"
#include "engine/packages/PackageBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;

class PackageDecoders : public testing::Test {
protected:
    PackageDecoders() { Log::SetStderr(false); }
    // Each LoadSchool call uses the package name "school_a", and a package that is still loaded is
    // refused a second time, so one left behind would break the next test.
    ~PackageDecoders() override { ContentPackage::UnloadAllPackages(false); }

    // A school package as the content pipeline would make it.
    std::shared_ptr<ContentPackage> LoadSchool() {
        Texture2D tex(4, 2);
        tex.SetPixels(std::vector<Color>(8, Color::green));
        const float samples[] = {0.0f, 0.5f, -0.5f, 0.25f};
        PackageBuilder b("school_a");
        std::string error;
        auto add = [&](const char* name, const std::string& text) {
            Bytes bytes(text.begin(), text.end());
            // Lets the builder work out the type from name and contents, as opposed to the image
            // and the sound below, whose types are given outright.
            std::string type = PackageBuilder::TypeForFile(name, bytes, error);
            EXPECT_FALSE(type.empty()) << error;
            EXPECT_TRUE(b.AddBytes(name, type, bytes, error)) << error;
        };
        EXPECT_TRUE(b.AddBytes("tex/line.png", "texture", tex.EncodeToPNG(), error)) << error;
        EXPECT_TRUE(b.AddBytes("voice/ding.wav", "audio",
                               WaveFile::WriteSamples(WaveFormat{WaveFormat::Pcm, 1, 8000, 16}, samples), error))
            << error;
        add("road.mesh.json", R"({"vertices":[[0,0,0],[0,1,0],[1,0,0]],"triangles":[0,1,2]})");
        // The texture is named "line", without the folder or extension of tex/line.png; resolving
        // that short name is part of what the tests check.
        add("road.mat.json",
            R"({"shader":"school/road","renderQueue":2450,"color":[1,0,0,1],"keywords":["_ALPHATEST_ON"],
                "floats":{"_Cutoff":0.5},"textures":{"_MainTex":{"texture":"line","scale":[2,1]}}})");
        add("Car.prefab.json",
            R"({"name":"Car","children":[{"name":"body","components":[{"type":"MeshFilter","fields":{"mesh":{"$asset":"road.mesh"}}},
                                                                  {"type":"MeshRenderer","fields":{"material":{"$asset":"road.mat"}}}]},
                                          {"name":"cam","tag":"MainCamera","components":[{"type":"Camera","fields":{"fieldOfView":40}}]}]})");
        add("Area1.scene.json", R"({"name":"Area1","objects":[{"name":"Ground"},{"name":"Lines"}]})");
        Bytes out;
        // EXPECT is used throughout because ASSERT returns without a value and this function has
        // to return one. A failed load therefore comes back as null, and callers must check it.
        EXPECT_TRUE(b.Build(out, error)) << error;
        auto p = ContentPackage::LoadFromMemory(out, &error);
        EXPECT_TRUE(p) << error;
        return p;
    }

    Loop loop{ManualClock{}};
};

TEST_F(PackageDecoders, RenderAndAudioAssetsDecode) {
    auto p = LoadSchool();
    ASSERT_TRUE(p);
    std::string error;
    auto tex = p->LoadAsset<Texture2D>("line", &error);
    ASSERT_TRUE(tex) << error;
    EXPECT_EQ(tex->name, "line");
    EXPECT_EQ(tex->width(), 4);
    // The last pixel of the 4 by 2 image, so a wrong size or row order in decoding would be likely
    // to miss it.
    EXPECT_EQ(Color32(tex->GetPixel(3, 1)).g, 255);
    // The same file asked for as another type: the requested type decides what is made from it.
    auto sprite = p->LoadAsset<Sprite>("line");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), tex) << "the sprite shares the package's texture";

    auto mesh = p->LoadAsset<Mesh>("road.mesh", &error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->vertexCount(), 3);
    // The mesh file lists no normals, so the decoder has to make one for each vertex.
    EXPECT_EQ(mesh->normals().size(), 3u);

    auto mat = p->LoadAsset<Material>("road.mat", &error);
    ASSERT_TRUE(mat) << error;
    EXPECT_EQ(mat->shader(), Shader::Find("school/road")) << "content brings its own shader names";
    EXPECT_EQ(mat->renderQueue(), 2450);
    EXPECT_TRUE(mat->IsKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.5f);
    // The same object as the one loaded above, not an equal copy.
    EXPECT_EQ(mat->mainTexture(), tex);
    EXPECT_EQ(mat->mainTextureScale(), Vector2(2, 1));

    auto clip = p->LoadAsset<AudioClip>("ding", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->samples(), 4);
    EXPECT_EQ(clip->frequency(), 8000);

    EXPECT_FALSE(p->LoadAsset<Texture2D>("road.mesh", &error)) << "a mesh is no texture";
    // The call does not look further for a match: the package does hold a template, Car, but the
    // first asset alone is tried.
    EXPECT_FALSE(p->LoadFirstAsset<Prefab>()) << "the first asset, Area1, is a scene, not a template";
}

TEST_F(PackageDecoders, TemplatesInstantiateAndScenesLoadByName) {
    auto p = LoadSchool();
    ASSERT_TRUE(p);
    std::string error;
    // Asked for in lower case although the file is Car.prefab.json, so names are matched without
    // regard to case. The clone's name comes from the template's own text.
    SceneObject* car = p->InstantiateTemplate("car", nullptr, &error);
    ASSERT_TRUE(car) << error;
    EXPECT_EQ(car->Name(), "Car(Clone)");
    ASSERT_TRUE(car->FindDescendant("body"));
    EXPECT_TRUE(car->FindDescendant("body")->GetComponent<MeshRenderer>());
    ASSERT_TRUE(Camera::main());
    EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, 40.0f);

    // Goes through SceneManager and not the package: loading the package is enough to make its
    // scenes known by name.
    Scene* scene = SceneManager::LoadScene("area1", LoadSceneMode::Additive);
    ASSERT_TRUE(scene);
    EXPECT_TRUE(SceneObject::Find("Ground"));
    EXPECT_TRUE(SceneObject::Find("Lines"));
}

TEST_F(PackageDecoders, TemplateAssetReferencesResolveInTheirPackage) {
    auto p = LoadSchool();
    ASSERT_TRUE(p);
    auto prefab = p->LoadAsset<Prefab>("car");
    ASSERT_TRUE(prefab);
    // Instantiated later, outside the package's own helper.
    SceneObject* car = Instantiate(*prefab);
    ASSERT_TRUE(car);
    SceneObject* body = car->FindDescendant("body");
    ASSERT_TRUE(body);
    // Loading an asset again returns the object already made, so comparing pointers shows that the
    // template's references led to this package's own assets.
    EXPECT_EQ(body->GetComponent<MeshFilter>()->sharedMesh(), p->LoadAsset<Mesh>("road.mesh"));
    EXPECT_EQ(body->GetComponent<MeshRenderer>()->sharedMaterial(), p->LoadAsset<Material>("road.mat"));

    // A copy of the live object shares them too.
    SceneObject* second = Instantiate(car);
    // Copying duplicates the objects, while the mesh they refer to stays one.
    EXPECT_EQ(second->FindDescendant("body")->GetComponent<MeshFilter>()->sharedMesh(),
              body->GetComponent<MeshFilter>()->sharedMesh());
}

TEST_F(PackageDecoders, UnloadingEverythingDestroysWhatCameFromThePackage) {
    auto p = LoadSchool();
    ASSERT_TRUE(p);
    auto tex = p->LoadAsset<Texture2D>("line");
    auto prefab = p->LoadAsset<Prefab>("car");
    // A handle turns false once its object is destroyed, so it can still be tested after the
    // unload, when a plain pointer would dangle.
    Handle<SceneObject> car = p->InstantiateTemplate("car");
    ASSERT_TRUE(tex && prefab && car);

    p->Unload(true);
    // The instance is destroyed only at the end of a frame, so one has to pass before the checks.
    loop.Step(0.02f);
    // The shared pointer keeps the texture's memory valid, so it can still be asked whether it was
    // destroyed.
    EXPECT_TRUE(tex->isDestroyed());
    EXPECT_FALSE(*prefab) << "the template is emptied";
    EXPECT_FALSE(car) << "the instance is destroyed at the end of the frame";
}

TEST_F(PackageDecoders, UnloadingThePackageAloneKeepsWhatCameFromIt) {
    auto p = LoadSchool();
    ASSERT_TRUE(p);
    auto tex = p->LoadAsset<Texture2D>("line");
    Handle<SceneObject> car = p->InstantiateTemplate("car");
    p->Unload(false);
    // A frame is stepped here too; otherwise a destruction that was wrongly queued would not show
    // yet.
    loop.Step(0.02f);
    EXPECT_FALSE(tex->isDestroyed());
    EXPECT_EQ(tex->width(), 4);
    EXPECT_TRUE(car);
    EXPECT_FALSE(SceneManager::CanLoad("Area1")) << "its scenes are gone with it";
}

}  // namespace

namespace {

TEST_F(PackageDecoders, AsyncLoadsCompleteOnTheMainThread) {
    engine::PackageBuilder b("async");
    std::string error;
    ASSERT_TRUE(b.AddText("a.txt", "x", error)) << error;
    Bytes good;
    ASSERT_TRUE(b.Build(good, error)) << error;
    Bytes bad = good;
    // Flipping one bit changes the byte whatever its value was, and the size stays the same, so
    // only a check of the contents can notice.
    bad[bad.size() - 3] ^= 1;

    auto ok = engine::ContentPackageRequest::LoadFromMemoryAsync(good);
    // Started before the first has finished, so neither can be refused at this point; the clash
    // has to be found on completion.
    auto twice = engine::ContentPackageRequest::LoadFromMemoryAsync(good);
    auto corrupt = engine::ContentPackageRequest::LoadFromMemoryAsync(bad);
    auto missing = engine::ContentPackageRequest::LoadFromFileAsync("/nonexistent/x.pkg");
    EXPECT_FALSE(ok->IsDone()) << "completes on a later frame";
    auto allDone = [&] { return ok->IsDone() && twice->IsDone() && corrupt->IsDone() && missing->IsDone(); };
    // The workers run in real time; frames are stepped until they report back.
    for (int i = 0; i < 5000 && !allDone(); ++i) {
        loop.Step(0.02f);
        // Gives the workers real time, since stepping the loop does not. With at most 5000 rounds,
        // a load that never finishes fails the test instead of hanging it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(allDone());
    // One of the two identical loads wins; the other is refused as a double load.
    EXPECT_NE(bool(ok->package()), bool(twice->package()));
    // Either load may finish first, so this picks whichever came back without a package and reads
    // its error.
    EXPECT_NE((ok->package() ? twice : ok)->error().find("already loaded"), std::string::npos);
    EXPECT_FALSE(corrupt->package());
    EXPECT_NE(corrupt->error().find("corrupt manifest"), std::string::npos) << corrupt->error();
    EXPECT_NE(missing->error().find("no such file"), std::string::npos) << missing->error();
}

}  // namespace

namespace {

TEST_F(PackageDecoders, AbsurdlyDeepTemplatesAreRefused) {
    engine::PackageBuilder b("deep");
    std::string error;
    // Valid JSON with 2000 arrays inside each other, under a key the other templates here do not
    // use, so the depth is the reason for refusal and not the syntax.
    const std::string deep = R"({"name":"x","extra":)" + std::string(2000, '[') + std::string(2000, ']') + "}";
    ASSERT_TRUE(b.AddText("x.prefab.json", deep, error, "template")) << error;
    Bytes bytes;
    ASSERT_TRUE(b.Build(bytes, error)) << error;
    // Building and loading both succeed: the depth limit is applied when the template is decoded,
    // not when it is packed.
    auto p = engine::ContentPackage::LoadFromMemory(bytes, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_FALSE(p->LoadAsset<engine::Prefab>("x", &error));
    EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
}

}  // namespace
