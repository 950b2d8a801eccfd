// The sample school's car template and ground, drawn from above: every car
// shows its body colour where the camera's own projection puts it, the
// ground shows around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/JsonMath.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/math/Quaternion.h"
#include "engine/packages/GlbMeshReader.h"
#include "engine/render/AssetRef.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponentTypes.h"

namespace {

using engine::Color;
using engine::Vector3;

// A file that cannot be opened leaves the text empty, and parsing that throws, which fails the
// test that asked for it.
nlohmann::json ReadJson(const std::string& relative) {
    std::ifstream in(std::string(GS_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

// Takes just the shader name and the colour from the file. Both keys are required: `at` throws if
// one is absent.
std::shared_ptr<engine::Material> MaterialFrom(const std::string& relative) {
    const auto d = ReadJson(relative);
    auto m = std::make_shared<engine::Material>(engine::Shader::Register(d.at("shader").get<std::string>()));
    m->SetColor(d.at("color").get<Color>());
    return m;
}

// One of the car's meshes that the build generates beside its package.
std::shared_ptr<engine::Mesh> ReadGlb(const std::string& name, std::string& error) {
    // Binary mode keeps the bytes as they are on disk. The reader's result is returned unchecked,
    // so the caller tests the pointer and prints `error`.
    std::ifstream in(std::string(GS_BINARY_DIR) + "/assets/school/stage/car/common/" + name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::GlbMeshReader::Read(bytes, error);
}

// Named asset references of a template become references to live assets.
void Link(nlohmann::json& j, const std::map<std::string, nlohmann::json>& assets) {
    // Walks objects and arrays in place. An object with a string under "$asset" is replaced as a
    // whole by the entry of that name, and a name not in the map throws, so a template that gains
    // an asset fails here rather than being drawn without it.
    if (j.is_object()) {
        if (auto a = j.find("$asset"); a != j.end() && a->is_string()) {
            j = assets.at(a->get<std::string>());
            // The assignment above destroyed the object that `a` points into, and the inserted
            // reference is not to be walked in turn, so the function leaves at once.
            return;
        }
        for (auto& [key, value] : j.items()) Link(value, assets);
    } else if (j.is_array()) {
        for (auto& value : j) Link(value, assets);
    }
}

// Sets up GL at a larger size than a few test pixels would need, so that a car seen from 50 units
// away still covers the sampled points.
class glGround : public testing::Test {
protected:
    static constexpr int kWidth = 320, kHeight = 180;

    // Component types are registered before a test adds components or builds a template. Screen
    // and context get the same size, because the test uses projected screen points as indices into
    // the pixels read from the context.
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::RegisterRenderComponents();
        engine::ui::RegisterComponentTypes();
        engine::Screen::SetResolution(kWidth, kHeight);
        std::string error;
        context = engine::gl::EglSurfacelessContext::Create(kWidth, kHeight, &error);
        if (!context) GTEST_FAIL() << "EGL could not be initialised (scripts/install-deps.sh installs Mesa): " << error;
        device = std::make_unique<engine::gl::GlDevice>(*context);
        renderer = std::make_unique<engine::gl::SceneRenderer>(*device);
    }
    // Releases the renderer, then the device it was made from, then the context under both.
    void TearDown() override {
        renderer.reset();
        device.reset();
        context.reset();
        engine::Screen::Reset();
    }

    engine::Loop loop{engine::ManualClock{}};
    std::unique_ptr<engine::gl::EglSurfacelessContext> context;
    std::unique_ptr<engine::gl::GlDevice> device;
    std::unique_ptr<engine::gl::SceneRenderer> renderer;
};

// Loads meshes and materials, builds the ground and three cars, draws one frame and then samples
// it at projected world points. Placement, projection and drawing have to agree for the colours to
// be found.
TEST_F(glGround, CarsShowWhereTheCameraProjectsThem) {
    std::string error;
    auto bodyMesh = ReadGlb("body.glb", error);
    ASSERT_TRUE(bodyMesh) << error;
    auto wheelMesh = ReadGlb("wheel.glb", error);
    ASSERT_TRUE(wheelMesh) << error;
    auto groundMesh = engine::Mesh::FromJson(ReadJson("assets/school/scenes/Area1/common/ground.mesh.json"), error);
    ASSERT_TRUE(groundMesh) << error;
    auto body = MaterialFrom("assets/school/car/common/body.mat.json");
    auto ground = MaterialFrom("assets/school/scenes/Area1/common/ground.mat.json");

    auto* plane = engine::SceneObject::Create("Ground");
    plane->AddComponent<engine::MeshFilter>()->SetSharedMesh(groundMesh);
    plane->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(ground);

    auto car = ReadJson("assets/school/car/Car.prefab.json");
    // The template is linked once and then built three times, so the cars come from the same asset
    // references.
    Link(car, {{"common/body.glb", engine::AssetRef::Write(bodyMesh)},
               {"common/wheel.glb", engine::AssetRef::Write(wheelMesh)},
               {"common/body.mat.json", engine::AssetRef::Write(body)},
               {"common/wheel.mat.json", engine::AssetRef::Write(MaterialFrom("assets/school/car/common/wheel.mat.json"))}});
    const Vector3 places[] = {{-12, 0, 4}, {0, 0, -6}, {14, 0, 8}};
    std::vector<engine::SceneObject*> cars;
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject* c = engine::Prefab::Build(car);
        ASSERT_NE(c, nullptr);
        c->GetTransform()->SetPosition(places[i]);
        // The cars face 0, 40 and 80 degrees, so a turn that is lost or applied the wrong way
        // moves the sampled points of the last two.
        c->GetTransform()->SetRotation(engine::Quaternion::Euler({0, 40.0f * i, 0}));
        cars.push_back(c);
    }

    auto* camObj = engine::SceneObject::Create("Main Camera");
    // 40 up and 30 back is 50 units from the origin, looking down at about 53 degrees, so roofs
    // and ground are both in view.
    camObj->GetTransform()->SetPosition({0, 40, -30});
    camObj->GetTransform()->LookAt(Vector3(0, 0, 0));
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->fieldOfView = 40;
    renderer->Render();
    const auto px = context->ReadPixels();
    // Projects a world point and returns the red, green and blue drawn there. Screen points and
    // picture rows both count from the bottom, so y needs no flip: pixel (10, 2) starts at (2 *
    // 320 + 10) * 4 = 2600. The check inside is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    auto at = [&](const Vector3& world) {
        const Vector3 s = cam->WorldToScreenPoint(world);
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
    };
    for (engine::SceneObject* c : cars) {
        // The roof point is given in the body's own space, so the body's offset within the car is
        // taken into account.
        engine::Transform* bodyT = c->GetTransform()->FindDeep("body");
        ASSERT_NE(bodyT, nullptr);
        // The middle of the roof (the cabin's top, behind the body's centre).
        const auto p = at(bodyT->TransformPoint({0, 0.69f, -0.55f}));
        // Bright enough and with red close to green, which together tell the body from the ground.
        EXPECT_GT(p[0], 110) << "body colour at the car";
        EXPECT_LT(std::abs(p[0] - p[1]), 12) << "grey-white, not the ground's green";
        // Three metres to the car's side: the ground.
        const auto g = at(c->GetTransform()->TransformPoint({3.5f, 0, 0}));
        // The side point goes through the car's transform and turns with it. At unit scale the
        // first car, at (-12, 0, 4) and unturned, gives (-8.5, 0, 4).
        EXPECT_GT(g[1], g[0] + 10) << "ground beside the car";
    }
}

}  // namespace
