#pragma once
// Thread-safe levelled log sink. Every line passes the redaction filter
// before any sink sees it, so secrets never reach stderr, a file or a test.
// Standard error and the file show each line with its time, level and
// subsystem (LogLine.h); the subsystem is the calling source file's folder.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <mutex>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    using Filter = std::function<std::string(std::string_view)>;

    // The calling source file, filled in where the call is written. The
    // builtin rather than std::source_location: clang 14 (the sanitizer and
    // fuzz builds) cannot build libstdc++'s <source_location>.
    using Where = const char*;
    static void Write(LogLevel level, std::string_view text, Where where = __builtin_FILE());
    static void Debug(std::string_view text, Where where = __builtin_FILE()) { Write(LogLevel::Debug, text, where); }
    static void Info(std::string_view text, Where where = __builtin_FILE()) { Write(LogLevel::Info, text, where); }
    static void Warning(std::string_view text, Where where = __builtin_FILE()) { Write(LogLevel::Warning, text, where); }
    static void Error(std::string_view text, Where where = __builtin_FILE()) { Write(LogLevel::Error, text, where); }

    // Sinks are called under the log's lock, in the order they were added.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // The one redaction filter applied to every line (empty: none).
    static void SetFilter(Filter filter);
    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();

    // Standard error sink, on by default; tests switch it off to keep output quiet.
    static void SetStderr(bool on);
    // Appends every line to this file (empty path: stop). With maxBytes > 0
    // the file is rotated when it would grow past maxBytes, keeping `keep`
    // older files (path.1 ... path.keep). False when it cannot be opened.
    static bool SetFile(const std::string& path, std::size_t maxBytes = 0, std::size_t keep = 0);
};

// Captures lines for a test while in scope.
class LogCapture {
public:
    explicit LogCapture(LogLevel min = LogLevel::Debug);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line { LogLevel level; std::string text; };
    std::vector<Line> Lines() const;
    bool Contains(std::string_view fragment) const;
    std::size_t Count(std::string_view fragment) const;
    std::string All() const;
    void Clear();

private:
    int id_ = -1;
    LogLevel min_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace engine
