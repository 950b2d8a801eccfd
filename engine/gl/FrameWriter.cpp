#include "engine/gl/FrameWriter.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/app/Log.h"

namespace engine::gl {

bool FrameWriter::WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (width <= 0 || height <= 0 || rgba.size() < stride * height) {
        Log::Error("PNG: no picture to write to " + path);
        return false;
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Bottom row first in memory, top row first in the file.
    std::vector<std::uint8_t> flipped(stride * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + stride * (height - 1 - y), stride, flipped.data() + stride * y);
    if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride))) {
        Log::Error("PNG: could not write " + path);
        return false;
    }
    return true;
}

bool FrameWriter::WritePng(const std::string& path, GlContext& context) {
    std::vector<std::uint8_t> px = context.ReadPixels();
    // A screen shows no alpha: clear colours with alpha 0 must not come out
    // as holes in the picture.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return WritePng(path, context.Width(), context.Height(), px);
}

FrameWriter::FrameWriter(std::string framesDir, int every, std::string screenshotPath)
    : framesDir_(std::move(framesDir)), every_(every < 1 ? 1 : every), screenshot_(std::move(screenshotPath)) {}

void FrameWriter::OnFrame(GlContext& context, std::int64_t frameIndex) {
    if (framesDir_.empty() || frameIndex % every_ != 0) return;
    char name[48];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frameIndex));
    if (WritePng((std::filesystem::path(framesDir_) / name).string(), context)) ++written_;
}

bool FrameWriter::WriteScreenshot(GlContext& context) {
    if (screenshot_.empty()) return false;
    return WritePng(screenshot_, context);
}

}  // namespace engine::gl
