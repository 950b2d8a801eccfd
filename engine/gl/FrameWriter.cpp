#include "engine/gl/FrameWriter.h"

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
    // Bottom row first in memory, top row first in the file.
    std::vector<std::uint8_t> flipped(stride * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + stride * (height - 1 - y), stride, flipped.data() + stride * y);
    if (!PngWriter::Encode(path, width, height, flipped)) {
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

FrameWriter::FrameWriter(std::string framesDir, int every, std::string screenshotPath, std::size_t queueCapacity)
    : framesDir_(std::move(framesDir)),
      every_(every < 1 ? 1 : every),
      screenshot_(std::move(screenshotPath)),
      png_(queueCapacity) {}

void FrameWriter::OnFrame(GlContext& context, std::int64_t frameIndex) {
    if (framesDir_.empty() || frameIndex % every_ != 0) return;
    char name[48];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frameIndex));
    png_.Submit((std::filesystem::path(framesDir_) / name).string(), context.Width(), context.Height(),
                context.ReadPixels());
}

bool FrameWriter::WriteScreenshot(GlContext& context) {
    if (screenshot_.empty()) return false;
    std::vector<std::uint8_t> px = context.ReadPixels();
    png_.Flush();  // the frames before it first, so the count below is the screenshot's alone
    const int before = png_.written();
    png_.Submit(screenshot_, context.Width(), context.Height(), std::move(px));
    png_.Flush();
    return png_.written() > before;
}

}  // namespace engine::gl
