#pragma once
// The folders pictures go to must be writable before the run starts, and a
// frame that could not be written ends the run: a frame sequence with holes,
// or no screenshot, is a failed run, not a finished one.
#include <optional>
#include <string>

namespace groundscreen {

// Makes the frames folder and writes a probe file there; the reason when it can't.
std::optional<std::string> CheckFramesFolder(const std::string& dir);
// The same for the screenshot's folder (the current one when the path has none).
std::optional<std::string> CheckScreenshotFolder(const std::string& file);
// The message for a write that failed during the run: it names the frames
// folder, or the screenshot, that `failedPath` belongs to.
std::string PictureWriteFailure(const std::string& framesDir, const std::string& screenshot,
                                const std::string& failedPath);

}  // namespace groundscreen
