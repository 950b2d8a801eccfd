/*
 * Hands pictures from the submitting thread through a bounded queue to worker threads, each of
 * which flips a picture, makes it opaque and encodes it with the lock released. One mutex guards
 * the queue, the busy count and the results. One condition variable serves three kinds of waiter
 * (workers short of work, Submit short of a place, Flush), so changes are announced with
 * notify_all: a single wake-up could reach the wrong one.
 */
#include "engine/gl/PngWriter.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <filesystem>

#include "engine/app/Log.h"

namespace engine::gl {
namespace {

// stb reads its level and filter from file-wide variables: set once, before any thread writes.
const bool gLevelSet = [] {
    stbi_write_png_compression_level = PngWriter::kCompressionLevel;
    stbi_write_force_png_filter = PngWriter::kRowFilter;
    return true;
}();

}  // namespace

bool PngWriter::Encode(const std::string& path, int width, int height, std::span<const std::uint8_t> rows) {
    (void)gLevelSet;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // A negative width has wrapped to a huge stride by now, but the width test comes first and
    // returns before that stride is used.
    if (width <= 0 || height <= 0 || rows.size() < stride * static_cast<std::size_t>(height)) return false;
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // The error code is not looked at: if the folder is missing afterwards, the file cannot be
    // opened and the write itself returns false.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return stbi_write_png(path.c_str(), width, height, 4, rows.data(), static_cast<int>(stride)) != 0;
}

PngWriter::PngWriter(std::size_t capacity, Encoder encoder, int workers)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      encoder_(encoder ? std::move(encoder) : Encoder(&PngWriter::Encode)) {
    // At least one worker, because with none a queued picture would never leave and Flush would
    // wait forever.
    for (int i = 0; i < std::max(workers, 1); ++i) workers_.emplace_back([this] { Run(); });
}

PngWriter::~PngWriter() {
    {
        // Set under the lock, or a worker that has just tested its condition but is not yet asleep
        // could miss the wake-up and never be joined.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void PngWriter::Submit(std::string path, int width, int height, std::vector<std::uint8_t> rgba) {
    std::unique_lock lock(mutex_);
    if (queue_.size() >= capacity_) {
        if (waits_++ == 0)
            Log::Warning("PNG: the writer is behind; the frame loop waits for it (" + std::to_string(capacity_) +
                         " pictures queued)");
        changed_.wait(lock, [&] { return queue_.size() < capacity_; });
    }
    queue_.push_back(Job{std::move(path), width, height, std::move(rgba)});
    changed_.notify_all();
}

void PngWriter::Flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: a picture leaves it before it is encoded.
    changed_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

int PngWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

int PngWriter::waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

std::optional<std::string> PngWriter::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

std::size_t PngWriter::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + static_cast<std::size_t>(busy_);
}

void PngWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything is written
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock as the removal, so Flush cannot find the queue empty and
        // nobody busy while this picture is still unwritten.
        ++busy_;
        changed_.notify_all();  // a place is free
        lock.unlock();

        bool ok = false;
        const std::size_t stride = static_cast<std::size_t>(std::max(job.width, 0)) * 4;
        if (job.width > 0 && job.height > 0 && job.rgba.size() >= stride * static_cast<std::size_t>(job.height)) {
            // Bottom row first in memory, top row first in the file; a screen
            // shows no alpha, so clear colours with alpha 0 are no holes.
            std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(job.height));
            // With a height of 3, file row 0 comes from memory row 2 and file row 2 from memory
            // row 0.
            for (int y = 0; y < job.height; ++y)
                std::copy_n(job.rgba.data() + stride * static_cast<std::size_t>(job.height - 1 - y), stride,
                            rows.data() + stride * static_cast<std::size_t>(y));
            for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
            ok = encoder_(job.path, job.width, job.height, rows);
        }
        if (!ok) Log::Error("PNG: could not write " + job.path);

        lock.lock();
        --busy_;
        if (ok) ++written_;
        else if (!failure_) failure_ = job.path;
        changed_.notify_all();
    }
}

}  // namespace engine::gl
