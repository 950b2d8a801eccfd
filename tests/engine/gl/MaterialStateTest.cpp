/*
 * Checks how ResolveMaterial turns a material into the state a draw needs: program, blending,
 * depth writing, alpha cutoff, colour and texture. The table-driven test registers a shader by
 * name, applies an optional change to the material and compares the resolved state with the row.
 * The second test covers colour and texture, including a colour that depends on the time passed
 * in. No GL context is made, since resolving needs just the material.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/gl/SceneRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace {

using engine::Material;
using engine::gl::Program;

// One row of the table: a shader name, a change to make to the material, and the state expected
// from both. `what` labels the failure messages.
struct Case {
    const char* what;
    const char* shader;
    std::function<void(Material&)> set;
    Program program;
    bool blend;
    float cutoff;
};

class glMaterialState : public testing::TestWithParam<Case> {};

TEST_P(glMaterialState, PicksProgramBlendAndCutoff) {
    const Case& c = GetParam();
    Material m(engine::Shader::Register(c.shader));
    // Rows that test the shader name alone have a null `set`; calling an empty std::function would
    // throw.
    if (c.set) c.set(m);
    const auto s = engine::gl::ResolveMaterial(&m);
    EXPECT_EQ(s.program, c.program) << c.what;
    EXPECT_EQ(s.blend, c.blend) << c.what;
    // Blended materials must not write depth, or they would hide what is drawn behind them later.
    // The cutout row stays opaque and does write it.
    EXPECT_EQ(s.depthWrite, !c.blend) << c.what;
    EXPECT_FLOAT_EQ(s.alphaCutoff, c.cutoff) << c.what;
}

// The "Standard" rows reach blending by three separate routes, a keyword, the _Mode value and the
// RenderType tag, and each must suffice alone. A name of the content's own falls to SimpleLit.
INSTANTIATE_TEST_SUITE_P(Shaders, glMaterialState, testing::Values(
    Case{"map lines", "Unlit/Color", nullptr, Program::UnlitColor, false, 0},
    Case{"flash", "dwo/flash", nullptr, Program::UnlitColor, false, 0},
    Case{"textured", "Unlit/Texture", nullptr, Program::UnlitTexture, false, 0},
    Case{"sprites", "Sprites/Default", nullptr, Program::Transparent, true, 0},
    Case{"standard", "Standard", nullptr, Program::SimpleLit, false, 0},
    Case{"content's own", "school/road", nullptr, Program::SimpleLit, false, 0},
    Case{"legacy transparent", "Legacy Shaders/Transparent/Diffuse", nullptr, Program::SimpleLit, true, 0},
    Case{"fade keyword", "Standard", [](Material& m) { m.EnableKeyword("_ALPHABLEND_ON"); }, Program::SimpleLit, true, 0},
    Case{"transparent mode", "Standard", [](Material& m) { m.SetFloat("_Mode", 3); }, Program::SimpleLit, true, 0},
    Case{"cutout", "Standard", [](Material& m) { m.EnableKeyword("_ALPHATEST_ON"); m.SetFloat("_Cutoff", 0.3f); },
         Program::SimpleLit, false, 0.3f},
    Case{"tag", "Standard", [](Material& m) { m.SetOverrideTag("RenderType", "Transparent"); }, Program::SimpleLit,
         true, 0}));

TEST(glMaterialColour, UnsetIsWhiteAndTheFlashPulses) {
    Material plain(engine::Shader::Find("Standard"));
    EXPECT_EQ(engine::gl::ResolveMaterial(&plain).color, engine::Color::white);
    EXPECT_EQ(engine::gl::ResolveMaterial(nullptr).color, engine::Color::white);

    Material flash(engine::Shader::Register("dwo/flash"));
    flash.SetColor(engine::Color(1, 0.2f, 0.2f, 1));
    flash.SetFloat("_speed", 2);
    // The time is already at the later peak, but _toggle is unset, so the colour must come back
    // unchanged.
    EXPECT_EQ(engine::gl::ResolveMaterial(&flash, 0.25).color, flash.color()) << "steady while off";
    flash.SetFloat("_toggle", 1);
    // With _speed 2 the angle is pi * 2 * 0.25 = pi/2 here and 3pi/2 at 0.75, the two ends of the
    // pulse. The base red is 1, so the peak gives it in full.
    const float peak = engine::gl::ResolveMaterial(&flash, 0.25).color.r;   // sin(pi/2)
    const float low = engine::gl::ResolveMaterial(&flash, 0.75).color.r;    // sin(3pi/2)
    EXPECT_NEAR(peak, 1.0f, 1e-4);
    EXPECT_NEAR(low, 0.0f, 1e-4);

    Material textured(engine::Shader::Find("Unlit/Texture"));
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    textured.SetMainTexture(tex);
    // Unequal factors, so that swapping x and y would show.
    textured.SetMainTextureScale({2, 3});
    const auto s = engine::gl::ResolveMaterial(&textured);
    EXPECT_EQ(s.texture, tex.get());
    EXPECT_EQ(s.uvScale.y, 3.0f);
    Material colour(engine::Shader::Find("Unlit/Color"));
    colour.SetMainTexture(tex);
    EXPECT_EQ(engine::gl::ResolveMaterial(&colour).texture, nullptr) << "an unlit colour ignores textures";
}

}  // namespace
