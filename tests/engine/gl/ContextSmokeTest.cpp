/*
 * Creates a 64 by 32 headless context, clears it to opaque red and checks the byte count and first
 * red value read back.
 */
#include <gtest/gtest.h>
#include "engine/gl/EglSurfacelessContext.h"
#include "engine/gl/GlDevice.h"
TEST(Smoke, Ctx) {
    std::string err;
    auto ctx = engine::gl::EglSurfacelessContext::Create(64, 32, &err);
    ASSERT_TRUE(ctx) << err;
    engine::gl::GlDevice dev(*ctx);
    ASSERT_TRUE(dev.ok());
    dev.Clear(true, engine::Color(1, 0, 0, 1), true);
    auto px = ctx->ReadPixels();
    ASSERT_EQ(px.size(), 64u * 32 * 4);
    EXPECT_EQ(px[0], 255);
}
