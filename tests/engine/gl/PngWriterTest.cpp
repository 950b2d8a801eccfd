// PNGs are encoded on the writer's own thread, at most a few pictures wait,
// and a file that cannot be written is reported, not lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app/Log.h"
#include "engine/gl/PngWriter.h"
#include "engine/render/Texture2D.h"

namespace {

using engine::gl::PngWriter;

// An encoder that holds every write until opened, and records where it ran.
class Gate {
public:
    // The returned encoder keeps a pointer to this gate, so the gate must outlive the writer. The
    // tests declare it first, which makes the writer's destructor run before the gate's.
    PngWriter::Encoder Encoder() {
        return [this](const std::string& path, int, int, std::span<const std::uint8_t> rows) {
            std::unique_lock lock(mutex_);
            thread_ = std::this_thread::get_id();
            // Counted and announced before the wait, so a test can learn that a write has begun
            // while it is still held.
            ++entered_;
            changed_.notify_all();
            // Waiting gives up the mutex, which lets a second worker enter and be counted while
            // the first is held. Once opened the gate stays open, and later writes pass straight
            // through.
            changed_.wait(lock, [&] { return open_; });
            firstByte_ = rows.empty() ? 0 : rows[0];
            // A path containing "bad" plays the file that cannot be written.
            return path.find("bad") == std::string::npos;
        };
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (generously) until the encoder has been entered n times.
    bool Entered(int n) {
        // The predicate is tested before sleeping, so an entry that came earlier is not missed. If
        // the count is not reached, the result is false instead of a test that hangs.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entered_ >= n; });
    }
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }
    int firstByte() {
        std::lock_guard lock(mutex_);
        return firstByte_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int entered_ = 0;
    // -1 is no byte value, so it means that no write has passed the gate yet.
    int firstByte_ = -1;
    std::thread::id thread_;
};

// Fills all rows with `bottom` and then the last w * 4 bytes with `top`. At 2 by 2, bytes 0 to 7
// are bottom and 8 to 15 top; a picture of one row is all `top`.
std::vector<std::uint8_t> Picture(int w, int h, std::uint8_t bottom, std::uint8_t top) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, bottom);
    std::fill(px.end() - w * 4, px.end(), top);  // the last row in memory is the top one
    return px;
}

TEST(PngWriter, WritesOnItsOwnThreadWhileTheCallerGoesOn) {
    Gate gate;
    PngWriter writer(3, gate.Encoder(), 1);
    writer.Submit("a.png", 2, 2, Picture(2, 2, 10, 200));  // returns with the encoder still held
    ASSERT_TRUE(gate.Entered(1));
    EXPECT_NE(gate.thread(), std::this_thread::get_id());
    EXPECT_EQ(writer.written(), 0);
    // A picture counts as pending until its write has ended, not just while it is queued.
    EXPECT_EQ(writer.pending(), 1u);
    gate.Open();
    writer.Flush();
    EXPECT_EQ(writer.written(), 1);
    EXPECT_EQ(writer.pending(), 0u);
    // The picture was submitted bottom row first, with 10 there and 200 on top, so 200 shows that
    // the rows were turned over before encoding.
    EXPECT_EQ(gate.firstByte(), 200) << "the file starts with the picture's top row";
}

TEST(PngWriter, TwoWorkersWriteTwoPicturesAtOnce) {
    Gate gate;
    PngWriter writer(3, gate.Encoder(), 2);
    writer.Submit("a.png", 1, 1, Picture(1, 1, 0, 0));
    writer.Submit("b.png", 1, 1, Picture(1, 1, 0, 0));
    // The gate is still shut, so a single worker would be stuck in the first picture and the count
    // would stay at 1.
    EXPECT_TRUE(gate.Entered(2)) << "the second picture waits for no one";
    EXPECT_EQ(writer.pending(), 2u);
    gate.Open();
    writer.Flush();
    EXPECT_EQ(writer.written(), 2);
}

TEST(PngWriter, ABehindWriterHoldsTheCallerInsteadOfQueueingWithoutBound) {
    engine::Log::SetStderr(false);
    engine::LogCapture log;
    Gate gate;
    {
        // Capacity 2 and one worker. The worker's picture does not take up a place in the queue,
        // so three submits fit before the fourth has to wait.
        PngWriter writer(2, gate.Encoder(), 1);
        writer.Submit("0.png", 1, 1, Picture(1, 1, 0, 0));
        ASSERT_TRUE(gate.Entered(1));  // the worker holds picture 0; two places remain
        writer.Submit("1.png", 1, 1, Picture(1, 1, 0, 0));
        writer.Submit("2.png", 1, 1, Picture(1, 1, 0, 0));
        EXPECT_EQ(writer.pending(), 3u);
        EXPECT_EQ(writer.waits(), 0);

        // Atomic because the caller thread sets it while the test thread reads it.
        std::atomic<bool> returned{false};
        std::thread caller([&] {
            writer.Submit("3.png", 1, 1, Picture(1, 1, 0, 0));
            returned = true;
        });
        // Gives the other thread time to reach its Submit and block there.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(returned) << "a full queue makes the caller wait";
        EXPECT_LE(writer.pending(), 3u) << "never more than capacity + the one being written";
        // Must come before the join: the caller returns only when the worker frees a place, and
        // the worker is held by the gate.
        gate.Open();
        caller.join();
        EXPECT_TRUE(returned);
        writer.Flush();
        EXPECT_EQ(writer.written(), 4) << "no frame dropped";
        // Of the four submits only the last found the queue full.
        EXPECT_EQ(writer.waits(), 1);
    }
    EXPECT_EQ(log.Count("PNG: the writer is behind; the frame loop waits for it (2 pictures queued)"), 1u);
    engine::Log::SetStderr(true);
}

TEST(PngWriter, TheFirstFailedFileIsKeptAndLaterOnesStillWritten) {
    engine::Log::SetStderr(false);
    engine::LogCapture log;
    Gate gate;
    // Opened in advance, as this test is about results and nothing needs to be held.
    gate.Open();
    PngWriter writer(3, gate.Encoder(), 1);  // one worker: the first failure is the first file
    writer.Submit("out/bad-1.png", 1, 1, Picture(1, 1, 0, 0));
    writer.Submit("out/bad-2.png", 1, 1, Picture(1, 1, 0, 0));
    writer.Submit("out/good.png", 1, 1, Picture(1, 1, 0, 0));
    // A 4 by 4 picture needs 64 bytes and gets 8. Its path has no "bad" in it, so the failure
    // comes from the size and not from the encoder.
    writer.Submit("out/short.png", 4, 4, std::vector<std::uint8_t>(8));  // fewer bytes than the size needs
    writer.Flush();
    ASSERT_TRUE(writer.failure());
    EXPECT_EQ(*writer.failure(), "out/bad-1.png");
    // Only good.png counts; the three failures do not stop the worker and are not counted as
    // written.
    EXPECT_EQ(writer.written(), 1);
    EXPECT_TRUE(log.Contains("PNG: could not write out/bad-2.png"));
    EXPECT_TRUE(log.Contains("PNG: could not write out/short.png"));
    engine::Log::SetStderr(true);
}

TEST(PngWriter, TheDestructorWritesWhatIsQueued) {
    // The process id keeps test runs at the same time out of each other's directory, and
    // remove_all clears what an earlier run may have left. The test does not create the directory,
    // so the writer has to.
    const auto dir = std::filesystem::temp_directory_path() / ("gs-png-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // Uses the writer's own encoder and no Flush. The inner scope ends the writer's life, so
        // the files read below depend on its destructor finishing the queue.
        PngWriter writer;
        for (int i = 0; i < 5; ++i)
            writer.Submit((dir / ("f" + std::to_string(i) + ".png")).string(), 64, 32, Picture(64, 32, 30, 220));
    }
    for (int i = 0; i < 5; ++i) {
        std::ifstream in(dir / ("f" + std::to_string(i) + ".png"), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        engine::Texture2D picture(1, 1);
        ASSERT_TRUE(picture.LoadImage(bytes)) << i;
        EXPECT_EQ(picture.width(), 64);
        EXPECT_EQ(picture.height(), 32);
        // The submitted alpha bytes are 30 and 220, so 255 cannot have come from the picture.
        EXPECT_EQ(picture.GetPixels32()[0].a, 255) << "written opaque";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
