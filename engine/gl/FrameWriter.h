#pragma once
// Writes drawn frames as PNG files: every Nth frame into a folder
// ("frame_000123.png", the number is the frame index) and/or one screenshot
// of the last frame at exit. The frame loop only reads the pixels; encoding
// and writing happen on a PngWriter's worker thread (see there for what
// happens when it falls behind).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/gl/GlContext.h"
#include "engine/gl/PngWriter.h"

namespace engine::gl {

class FrameWriter {
public:
    // RGBA bytes, bottom row first (as GL reads them); the file is top row
    // first. Makes parent folders. False (logged) when it can't write. On the
    // calling thread.
    static bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);
    // The context's default target, opaque (as a screen shows it).
    static bool WritePng(const std::string& path, GlContext& context);

    // Empty folder: no frames; every < 1 counts as 1.
    FrameWriter(std::string framesDir = {}, int every = 1, std::string screenshotPath = {},
                std::size_t queueCapacity = PngWriter::kDefaultCapacity);

    bool writesFrames() const { return !framesDir_.empty(); }
    const std::string& framesDir() const { return framesDir_; }
    const std::string& screenshotPath() const { return screenshot_; }
    // After a frame was drawn; queues it when its index is a multiple of `every`.
    void OnFrame(GlContext& context, std::int64_t frameIndex);
    // The screenshot (when a path was given) from the context's current
    // picture; waits until it and every queued frame are written. True when
    // the screenshot was.
    bool WriteScreenshot(GlContext& context);
    // Waits for every queued frame.
    void Flush() { png_.Flush(); }
    // Files written so far (frames and screenshot).
    int framesWritten() const { return png_.written(); }
    // The first file that could not be written.
    std::optional<std::string> failure() const { return png_.failure(); }
    const PngWriter& png() const { return png_; }

private:
    std::string framesDir_;
    int every_;
    std::string screenshot_;
    PngWriter png_;
};

}  // namespace engine::gl
