// The headless context's picture reads back as drawn, with and without
// multisampling, after a resize, and drawing goes on into the screen after a
// read (the multisampled copy it reads from is made on the first read).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"

namespace {

using engine::Color;
using engine::gl::Vertex;

class HeadlessContext : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::string error;
        context = engine::gl::EglSurfacelessContext::Create(64, 32, &error, GetParam());
        if (!context) GTEST_SKIP() << "no headless GL: " << error;
        device = std::make_unique<engine::gl::GlDevice>(*context);
        ASSERT_TRUE(device->ok());
    }

    // Clears to blue and paints the pixel columns [x0, x1) in `color`.
    void Paint(int x0, int x1, const Color& color, bool clear = true) {
        device->BindTarget(nullptr);
        if (clear) device->Clear(true, Color::blue, true);
        const float h = static_cast<float>(context->Height());
        const std::vector<Vertex> v{{{float(x0), 0, 0}}, {{float(x1), 0, 0}}, {{float(x1), h, 0}}, {{float(x0), h, 0}}};
        const std::vector<std::uint32_t> i{0, 1, 2, 0, 2, 3};
        engine::gl::DrawParams p;
        p.program = engine::gl::Program::UnlitColor;
        p.viewProjection = engine::gl::GlDevice::PixelProjection(context->Width(), context->Height());
        p.color = color;
        p.depthTest = false;
        device->DrawTriangles(v, i, p);
        context->Present();
    }

    // RGBA of pixel (x, y) in a read picture, row 0 at the bottom.
    std::vector<int> At(const std::vector<std::uint8_t>& px, int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * context->Width() + x) * 4;
        return {px[at], px[at + 1], px[at + 2], px[at + 3]};
    }

    std::unique_ptr<engine::gl::EglSurfacelessContext> context;
    std::unique_ptr<engine::gl::GlDevice> device;
};

TEST_P(HeadlessContext, ReadsWhatWasDrawnBeforeAndAfterAReadAndAResize) {
    const std::vector<int> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    Paint(0, 32, Color::red);
    auto px = context->ReadPixels();
    ASSERT_EQ(px.size(), 64u * 32u * 4u);
    EXPECT_EQ(At(px, 10, 10), red);
    EXPECT_EQ(At(px, 50, 10), blue);

    // Drawing after a read still lands in the screen, and a second read sees it.
    Paint(32, 64, Color::green, false);
    px = context->ReadPixels();
    EXPECT_EQ(At(px, 10, 10), red);
    EXPECT_EQ(At(px, 50, 10), green);

    ASSERT_TRUE(context->Resize(40, 20));
    Paint(20, 40, Color::red);
    px = context->ReadPixels();
    ASSERT_EQ(px.size(), 40u * 20u * 4u);
    EXPECT_EQ(At(px, 5, 5), blue);
    EXPECT_EQ(At(px, 35, 15), red);
}

INSTANTIATE_TEST_SUITE_P(Samples, HeadlessContext, ::testing::Values(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? "Multisampled" : "SingleSampled";
                         });

}  // namespace
