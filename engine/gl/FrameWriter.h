#pragma once
// Writes drawn frames as PNG files: every Nth frame into a folder
// ("frame_000123.png", the number is the frame index) and/or one screenshot
// of the last frame at exit.
#include <cstdint>
#include <span>
#include <string>

#include "engine/gl/GlContext.h"

namespace engine::gl {

class FrameWriter {
public:
    // RGBA bytes, bottom row first (as GL reads them); the file is top row
    // first. Makes parent folders. False (logged) when it can't write.
    static bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);
    // The context's default target, opaque (as a screen shows it).
    static bool WritePng(const std::string& path, GlContext& context);

    // Empty folder: no frames; every < 1 counts as 1.
    FrameWriter(std::string framesDir = {}, int every = 1, std::string screenshotPath = {});

    bool writesFrames() const { return !framesDir_.empty(); }
    const std::string& screenshotPath() const { return screenshot_; }
    // After a frame was drawn; writes it when its index is a multiple of `every`.
    void OnFrame(GlContext& context, std::int64_t frameIndex);
    // The screenshot (when a path was given) from the context's current picture.
    bool WriteScreenshot(GlContext& context);
    int framesWritten() const { return written_; }

private:
    std::string framesDir_;
    int every_;
    std::string screenshot_;
    int written_ = 0;
};

}  // namespace engine::gl
