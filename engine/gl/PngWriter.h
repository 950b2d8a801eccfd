#pragma once
// Encodes and writes PNG files on worker threads, so a frame sequence costs
// the frame loop only its pixel read. At most `capacity` pictures wait in
// the queue (a 3840x2160 picture is 33 MB) besides the one each worker
// writes: when the writers fall behind,
// Submit waits for a free place, so the loop slows down instead of memory
// growing or frames going missing. A failed write is kept (the first one's
// path) for the caller to act on; later pictures are still tried.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace engine::gl {

class PngWriter {
public:
    // Writes `path` from RGBA rows, top row first; false when it could not.
    using Encoder = std::function<bool(const std::string& path, int width, int height,
                                       std::span<const std::uint8_t> topRowFirst)>;
    // zlib level and row filter of the files: about half the time of stb's
    // default (level 8, every filter tried per row) for a few percent more bytes.
    static constexpr int kCompressionLevel = 2;
    static constexpr int kRowFilter = 2;  // "up"
    static constexpr std::size_t kDefaultCapacity = 3;
    static constexpr int kDefaultWorkers = 2;

    // The PNG encoder at kCompressionLevel and kRowFilter (any thread).
    static bool Encode(const std::string& path, int width, int height, std::span<const std::uint8_t> topRowFirst);

    // Empty encoder: Encode. Pictures are written in parallel by `workers`
    // threads (files may finish out of order).
    explicit PngWriter(std::size_t capacity = kDefaultCapacity, Encoder encoder = {}, int workers = kDefaultWorkers);
    // Writes what is queued, then stops the worker.
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // RGBA bytes, bottom row first (as GL reads them); written top row first
    // and opaque. Makes parent folders.
    void Submit(std::string path, int width, int height, std::vector<std::uint8_t> rgba);
    // Waits until everything submitted so far is written (or failed).
    void Flush();

    int written() const;
    // Times Submit waited for the writer.
    int waits() const;
    // The first path that could not be written.
    std::optional<std::string> failure() const;
    // Pictures queued or being written.
    std::size_t pending() const;
    std::size_t capacity() const { return capacity_; }

private:
    struct Job {
        std::string path;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
    };
    void Run();

    const std::size_t capacity_;
    Encoder encoder_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    int busy_ = 0;
    bool stopping_ = false;
    int written_ = 0;
    int waits_ = 0;
    std::optional<std::string> failure_;
    std::vector<std::thread> workers_;  // last: start once the rest is set
};

}  // namespace engine::gl
