/*
 * Gives a drawing test its GL objects and the means to judge a frame. A test builds its scene,
 * calls Draw, and then looks at single pixels with At and Near or at the whole picture with
 * ExpectMatchesReference. These checks share the `pixels` buffer, which holds the last Draw, so a
 * frame has to be drawn before they are used. The renderer refers to the device and the device to
 * the context, which fixes the order of setup and teardown.
 */
#pragma once
// A headless context, device and scene renderer over a fresh loop, plus
// comparison of the drawn frame with a reference PNG under
// tests/engine/gl/reference (GS_UPDATE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/FrameWriter.h"
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"

namespace gltest {

struct Rgba {
    int r, g, b, a;
};

class GlSceneFixture : public testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    // Screen gets the context's size so that both describe the same picture. If a step fails,
    // SetUp ends there and the later pointers stay null; TearDown can still reset them.
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Screen::SetResolution(kWidth, kHeight);
        std::string error;
        context = engine::gl::EglSurfacelessContext::Create(kWidth, kHeight, &error);
        if (!context) GTEST_FAIL() << "EGL could not be initialised (scripts/install-deps.sh installs Mesa): " << error;
        device = std::make_unique<engine::gl::GlDevice>(*context);
        ASSERT_TRUE(device->ok());
        renderer = std::make_unique<engine::gl::SceneRenderer>(*device);
    }
    // Runs in reverse of creation, so the context is still there while the renderer and device go.
    void TearDown() override {
        renderer.reset();
        device.reset();
        context.reset();
        engine::Screen::Reset();
    }

    void Draw() {
        renderer->Render();
        pixels = context->ReadPixels();
    }

    // x, y from the bottom-left corner.
    Rgba At(int x, int y) const {
        // Four bytes per pixel, row by row: At(1, 2) starts at (2 * 96 + 1) * 4 = 772. x must be 0
        // to 95 and y 0 to 63.
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Scales the colour to bytes with rounding: 0.5 becomes 128, so 122 to 134 pass by default.
    // Alpha is not compared.
    static bool Near(const Rgba& p, const engine::Color& c, int tolerance = 6) {
        auto close = [&](int v, float f) { return std::abs(v - static_cast<int>(f * 255.0f + 0.5f)) <= tolerance; };
        return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
    }

    // Every channel within `tolerance` at all but `allowedOff` of the pixels.
    void ExpectMatchesReference(const std::string& name, int tolerance = 10, double allowedOff = 0.005) {
        const std::filesystem::path ref =
            std::filesystem::path(GS_SOURCE_DIR) / "tests/engine/gl/reference" / (name + ".png");
        const char* update = std::getenv("GS_UPDATE_REFERENCES");
        if (update && std::string(update) == "1") {
            // In update mode the frame becomes the reference and nothing is compared.
            ASSERT_TRUE(engine::gl::FrameWriter::WritePng(ref.string(), kWidth, kHeight, pixels));
            return;
        }
        // Written before the reference is opened, so the drawn picture can be looked at even when
        // the reference is missing.
        const std::filesystem::path actual =
            std::filesystem::path(GS_BINARY_DIR) / "gl-actual" / (name + ".png");
        engine::gl::FrameWriter::WritePng(actual.string(), kWidth, kHeight, pixels);
        std::vector<std::uint8_t> bytes;
        {
            FILE* f = std::fopen(ref.c_str(), "rb");
            ASSERT_NE(f, nullptr) << "missing reference " << ref << " (GS_UPDATE_REFERENCES=1 makes it)";
            // An int, so that EOF stays distinct from a byte of 255.
            int ch;
            while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(ch));
            std::fclose(f);
        }
        engine::Texture2D expected(2, 2);
        ASSERT_TRUE(expected.LoadImage(bytes));
        ASSERT_EQ(expected.width(), kWidth);
        ASSERT_EQ(expected.height(), kHeight);
        const auto want = expected.GetRawTextureData();  // bottom row first, like `pixels`
        int off = 0, worst = 0;
        for (std::size_t i = 0; i < want.size(); i += 4) {
            // The largest difference among the four channels, so a pixel counts once however many
            // of its channels are off.
            int d = 0;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(want[i + c]) - int(pixels[i + c])));
            worst = std::max(worst, d);
            if (d > tolerance) ++off;
        }
        // With the defaults 0.005 * 96 * 64 is 30.72, cut to 30 pixels.
        EXPECT_LE(off, static_cast<int>(allowedOff * kWidth * kHeight))
            << name << ": " << off << " pixels differ (worst by " << worst << "), see " << actual;
    }

    // Declared before the GL objects, so it is destroyed after them.
    engine::Loop loop{engine::ManualClock{}};
    std::unique_ptr<engine::gl::EglSurfacelessContext> context;
    std::unique_ptr<engine::gl::GlDevice> device;
    std::unique_ptr<engine::gl::SceneRenderer> renderer;
    std::vector<std::uint8_t> pixels;
};

}  // namespace gltest
