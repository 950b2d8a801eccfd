/*
 * Tests a picture folder by really writing to it, and words the failures. Both checks return
 * nothing on success, and both create missing folders on the way.
 */
#include "app/PictureFolders.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace groundscreen {
namespace {

namespace fs = std::filesystem;

bool Writable(const fs::path& dir) {
    std::error_code ec;
    // Its error is not examined, because is_directory decides.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return false;
    // The process id keeps two runs on one folder from sharing a probe file.
    const fs::path probe = dir / (".groundscreen-write-test-" + std::to_string(::getpid()));
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fputc('x', f) != EOF;
    // fputc may only fill the buffer, so a full disk can first show when fclose flushes it.
    const bool closed = std::fclose(f) == 0;
    fs::remove(probe, ec);
    return ok && closed;
}

}  // namespace

std::optional<std::string> CheckFramesFolder(const std::string& dir) {
    if (Writable(dir)) return std::nullopt;
    return "cannot write frames into the folder " + dir;
}

std::optional<std::string> CheckScreenshotFolder(const std::string& file) {
    fs::path parent = fs::path(file).parent_path();
    if (parent.empty()) parent = ".";
    std::error_code ec;
    // Needed because a folder given as the file can have a perfectly writable parent.
    if (fs::is_directory(file, ec)) return "cannot write the screenshot " + file + ": it is a folder";
    if (Writable(parent)) return std::nullopt;
    return "cannot write the screenshot " + file + ": its folder " + parent.string() + " cannot be written";
}

std::string PictureWriteFailure(const std::string& framesDir, const std::string& screenshot,
                                const std::string& failedPath) {
    // Compared as text, so "./a.png" and "a.png" count as different paths.
    if (!screenshot.empty() && failedPath == screenshot) return "could not write the screenshot " + screenshot;
    return "could not write frame " + failedPath + " into the folder " + framesDir;
}

}  // namespace groundscreen
