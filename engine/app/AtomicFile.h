#pragma once
// Whole-file replacement that a crash can never leave half written: the
// bytes go to a temporary file in the same folder, are flushed to disk, and
// the temporary is renamed over the target. Readers see the old file or the
// new one, nothing in between.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class AtomicFile {
public:
    // Creates missing parent folders. On failure returns false and, when
    // error is given, says which step failed ("open temporary: ...").
    static bool Write(const std::string& path, std::string_view bytes, std::string* error = nullptr);

    // Whole file, or nothing when it cannot be read.
    static std::optional<std::string> Read(const std::string& path);
};

}  // namespace engine
