/*
 * Writes through a temporary in the target's folder, in a fixed order: write, flush, close,
 * rename, then flush the folder. A failure up to the rename removes the temporary and leaves the
 * target as it was. errno carries the cause to the error text, so it is saved around the cleanup
 * calls.
 */
#include "engine/app/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

bool Fail(std::string* error, const std::string& step) {
    if (error) *error = step + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool AtomicFile::Write(const std::string& path, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path dir = target.parent_path();
    // A bare name such as "a.json" has no parent path.
    if (dir.empty()) dir = ".";
    std::error_code ec;
    // The result is not checked here; if the folder is missing, mkstemp fails and reports it.
    fs::create_directories(dir, ec);

    // rename works only within one file system, hence the same folder. mkstemp fills in the X
    // characters in place.
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return Fail(error, "open temporary");
    ::fchmod(fd, 0644);

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // May take fewer bytes than asked, so the loop continues from where it stopped.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            errno = saved;
            return Fail(error, "write temporary");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Must precede the rename, or a crash could leave the new name on data not yet on disk.
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        errno = saved;
        return Fail(error, "flush temporary");
    }
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return Fail(error, "close temporary");
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return Fail(error, "rename into place");
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::optional<std::string> AtomicFile::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file sets a fail bit on ss, not on in, so it reads as an empty string.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

}  // namespace engine
