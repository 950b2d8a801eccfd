/*
 * Takes a log line through the level check, the filter and the shortening, then hands it to
 * stderr, the log file and the registered sinks. One mutex covers the settings and the whole of
 * Write, so lines do not mix and a setting cannot change halfway through a line. The filter and
 * the sinks run with that mutex held and therefore must not call Log themselves. LogCapture is
 * such a sink, which collects lines in memory under a mutex of its own.
 */
#include "engine/app/Log.h"
#include "engine/app/LogText.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <spdlog/common.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "engine/app/LogLine.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    Log::Filter filter;
    LogLevel minLevel = LogLevel::Debug;
    bool toStderr = true;
    // The lines come formatted; the sink only writes, rotates and flushes.
    std::shared_ptr<spdlog::sinks::sink> file;
};

LogState& State() {
    static LogState* state = new LogState();  // lives until exit; logging from static dtors stays safe
    return *state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text, Where where) {
    // Taken before the lock, so the line carries the time of the call and not the end of a wait.
    const auto now = std::chrono::system_clock::now();
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (level < s.minLevel) return;
    // The filter sees the full text and the length limit is applied to its result, so a pattern is
    // not missed because the text was cut through it.
    std::string line = ShownText(s.filter ? s.filter(text) : std::string(text), MaxShownTextBytes());
    if (s.toStderr || s.file) {
        // The time, level and subsystem go only to stderr and the file; sinks get the bare line.
        const std::string full = LogLine::Format(now, level, LogLine::Subsystem(where ? where : ""), line);
        if (s.toStderr) std::fprintf(stderr, "%s\n", full.c_str());
        if (s.file) {
            try {
                // The info level is a fixed filler: the real level is already part of the
                // formatted text.
                s.file->log(spdlog::details::log_msg(spdlog::source_loc{}, "", spdlog::level::info, full));
                s.file->flush();
            } catch (const std::exception& e) {
                // A full disk or a removed folder must not stop the screen.
                std::fprintf(stderr, "log: cannot write the log file: %s\n", e.what());
            }
        }
    }
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids are not reused, so removing an old id twice cannot hit a newer sink.
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::SetFilter(Filter filter) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.filter = std::move(filter);
}

void Log::SetMinLevel(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.minLevel = level;
}

LogLevel Log::MinLevel() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.minLevel;
}

void Log::SetStderr(bool on) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

bool Log::SetFile(const std::string& path, std::size_t maxBytes, std::size_t keep) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The old file is let go first, so a failed open leaves no log file at all. An empty path just
    // turns the file off and counts as success.
    s.file.reset();
    if (path.empty()) return true;
    try {
        std::shared_ptr<spdlog::sinks::sink> sink;
        // The "_st" sinks do no locking; the state mutex, held here and in Write, does it for
        // them. With maxBytes 0 one file grows without rotation.
        if (maxBytes > 0) sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, maxBytes, keep);
        else sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path);
        sink->set_pattern("%v");
        s.file = std::move(sink);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

LogCapture::LogCapture(LogLevel min) : min_(min) {
    // The sink keeps a pointer to this object, so the capture has to stay at its address until the
    // destructor removes it. The level check comes on top of Log's own minimum.
    id_ = Log::AddSink([this](LogLevel level, const std::string& text) {
        if (level < min_) return;
        std::lock_guard lock(mutex_);
        lines_.push_back({level, text});
    });
}

// Waits for a Write in progress, so no call into this object is running once the id is gone.
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts lines, not occurrences: a line "a a" counts once for "a".
std::size_t LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

std::string LogCapture::All() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (auto& l : lines_) { out += l.text; out += '\n'; }
    return out;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
