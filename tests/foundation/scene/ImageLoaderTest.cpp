/*
 * Drives the image loader against a simulated HTTP server and a temporary directory, checking what
 * ends up on an image component and in the cache. The loader is a process-wide singleton, so the
 * fixture lends it an HTTP client and empties its cache before each test, then takes both back
 * afterwards. Loads complete on later frames: a test issues a load, steps the loop until a sprite
 * appears or a quiet period has passed, then compares sprite widths, cache entries and the count
 * of requests served. Widths act as labels that tell one reply from another.
 */
#include "foundation/ImageLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "devicesim/Server.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/http/HttpClient.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"

using namespace std::chrono_literals;
using qorvi::Util::ImageLoader;

namespace {

// Encodes a blank picture of the given size. The tests vary the width, so a decoded sprite shows
// which reply or file it came from.
std::string Png(int w, int h) {
    engine::Texture2D t(w, h);
    const auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

// Gives -1 for a missing sprite, which matches no real width, so comparisons fail cleanly instead
// of dereferencing null.
float Width(const std::shared_ptr<engine::Sprite>& s) { return s ? s->rect().width : -1; }

class ImageLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // The loader keeps using this client until it is told otherwise, so the pointer must be
        // withdrawn before the fixture's client is destroyed.
        loader().SetHttpClient(&client);
        loader().ClearAll();
        // The process id keeps test processes running at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("gs-imageloader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Side and delay are read when the request arrives, so a delayed reply keeps the side that
        // was set at that moment. The counter goes up last: once a test sees it change, it may
        // alter both settings without touching that reply.
        server.Handle("GET", "/a.png", [this](const devicesim::RecordedRequest&) {
            devicesim::HttpReply r;
            r.body = Png(nextSide.load(), 1);
            r.contentType = "image/png";
            r.delay = std::chrono::milliseconds(delayMs.load());
            ++served;
            return r;
        });
        // A successful reply whose body cannot be decoded as a picture, as opposed to the 404
        // below.
        server.Handle("GET", "/text", [](const devicesim::RecordedRequest&) { return devicesim::HttpReply::Text("no picture"); });
        server.Handle("GET", "/missing.png", [](const devicesim::RecordedRequest&) { return devicesim::HttpReply::Text("", 404); });
        image = engine::SceneObject::Create("pic")->AddComponent<engine::Image>();
    }
    void TearDown() override {
        // Clearing comes first, then the client is detached; both must happen while the client
        // member still exists.
        loader().ClearAll();
        loader().SetHttpClient(nullptr);
        std::filesystem::remove_all(dir);
        engine::Log::SetStderr(true);
    }
    static ImageLoader& loader() { return ImageLoader::Instance(); }
    // Frames until `done` or 5 s of real time.
    bool StepUntil(const std::function<bool()>& done) { return loop.StepUntilReal(done, 0.02f, 5.0); }
    // Frames for a while, so that a reply that should not come has had its chance.
    void Settle() {
        // Twenty steps with 5 ms sleeps give at least 100 ms of real time for network or file
        // work, and 0.4 s of loop time.
        for (int i = 0; i < 20; ++i) {
            loop.Step(0.02f);
            std::this_thread::sleep_for(5ms);
        }
    }
    std::string File(const std::string& name, int side) {
        const auto p = (dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to the loader.
        std::ofstream(p, std::ios::binary) << Png(side, 1);
        return p;
    }

    engine::Loop loop{engine::ManualClock{}};
    engine::HttpClient client;
    devicesim::Server server;
    // Shared between the tests and the request handler, hence atomic, like the two settings below.
    std::atomic<int> served{0};
    std::atomic<int> nextSide{4};
    std::atomic<int> delayMs{0};
    std::filesystem::path dir;
    // Owned by its scene object. A test that destroys that object must not use this pointer
    // afterwards.
    engine::Image* image = nullptr;
};

TEST_F(ImageLoaderTest, ASecondLoadIsServedFromTheCacheUnlessForced) {
    const std::string url = server.HttpUrl("/a.png");
    loader().LoadImage(url, image);
    ASSERT_TRUE(StepUntil([&] { return image->sprite() != nullptr; }));
    EXPECT_EQ(Width(image->sprite()), 4);
    EXPECT_EQ(image->sprite()->pivot(), engine::Vector2(0, 0));
    EXPECT_EQ(image->sprite(), loader().Cached(url));

    // Emptying the image first proves that the next load really sets the sprite; no frame is
    // stepped in between.
    image->SetSprite(nullptr);
    loader().LoadImage(url, image);
    EXPECT_EQ(Width(image->sprite()), 4) << "set at once, no transfer";
    EXPECT_EQ(served.load(), 1);

    // A new side makes the second transfer distinguishable: 4 would mean the old entry was used, 6
    // means the forced reply arrived.
    nextSide = 6;
    loader().LoadImage(url, image, true);
    ASSERT_TRUE(StepUntil([&] { return Width(image->sprite()) == 6; }));
    EXPECT_EQ(served.load(), 2);
    EXPECT_EQ(Width(loader().Cached(url)), 6) << "the forced reload replaced the entry";
}

TEST_F(ImageLoaderTest, TwoLoadsBeforeTheFirstCompletedBothTransferAndTheLaterWins) {
    const std::string url = server.HttpUrl("/a.png");
    delayMs = 200;
    nextSide = 2;
    loader().LoadImage(url, image);
    // The first request must have reached the handler before the settings change, otherwise it
    // could be answered with side 3 and no delay.
    ASSERT_TRUE(server.WaitFor([&] { return served.load() == 1; }, 2s));
    delayMs = 0;
    nextSide = 3;
    auto* second = engine::SceneObject::Create("pic2")->AddComponent<engine::Image>();
    loader().LoadImage(url, second);
    // The second reply has no delay and finishes first with width 3; the first follows after 200
    // ms with width 2 and overwrites the cache entry. Each image keeps the sprite of its own
    // request.
    ASSERT_TRUE(StepUntil([&] { return image->sprite() && second->sprite(); }));
    EXPECT_EQ(served.load(), 2);
    EXPECT_EQ(Width(second->sprite()), 3);
    EXPECT_EQ(Width(image->sprite()), 2);
    EXPECT_EQ(Width(loader().Cached(url)), 2) << "the slow reply completed last";
}

TEST_F(ImageLoaderTest, FailuresLeaveTheImageAndTheCacheAlone) {
    const auto shown = engine::Sprite::Create(std::make_shared<engine::Texture2D>(1, 1), {0, 0, 1, 1}, {0, 0});
    image->SetSprite(shown);
    engine::LogCapture log;
    // Three kinds of failure: an error status, a body that is no picture, and a connection to a
    // port where no server is expected.
    for (const std::string& url : {server.HttpUrl("/missing.png"), server.HttpUrl("/text"), std::string("http://127.0.0.1:1/x.png")})
        loader().LoadImage(url, image);
    loader().FetchImage(server.HttpUrl("/text"));
    Settle();
    // A refused connection may take longer than the first quiet period, so this waits for the
    // client to run dry; the second quiet period then lets late completions reach the loader.
    ASSERT_TRUE(StepUntil([&] { return client.InFlight() == 0; }));
    Settle();
    EXPECT_EQ(image->sprite(), shown);
    EXPECT_EQ(loader().CacheCount(), 0u);
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST_F(ImageLoaderTest, AnImageDestroyedDuringTheTransferIsWarnedAboutAndNotCached) {
    const std::string url = server.HttpUrl("/a.png");
    delayMs = 100;
    loader().LoadImage(url, image);
    // The 100 ms delay keeps the transfer open while the target goes away. Nothing below touches
    // the image again.
    engine::Object::DestroyImmediate(image->Owner());
    engine::LogCapture log;
    ASSERT_TRUE(StepUntil([&] { return log.Contains("ImageDownloaded_______image NULL " + url); }));
    EXPECT_EQ(loader().Cached(url), nullptr);
}

TEST_F(ImageLoaderTest, LocalFilesMustExistUnlessAFetchIsForced) {
    const std::string missing = (dir / "none.png").string();
    loader().LoadImage(missing, image);
    loader().FetchImage(missing);
    Settle();
    EXPECT_EQ(loader().CacheCount(), 0u);
    loader().FetchImage(missing, true);  // sent anyway; the read fails and is ignored
    Settle();
    EXPECT_EQ(loader().CacheCount(), 0u);

    // the remote test is case-sensitive: "HTTP://" is a file name, and there is none
    loader().LoadImage("HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/a.png", image);
    Settle();
    EXPECT_EQ(served.load(), 0);
    EXPECT_EQ(image->sprite(), nullptr);

    const std::string local = File("b.png", 5);
    loader().LoadImage(local, image);
    ASSERT_TRUE(StepUntil([&] { return image->sprite() != nullptr; }));
    EXPECT_EQ(Width(loader().Cached(local)), 5);
    loader().FetchImage(local);  // cached: nothing to do
    // The count stays at one because the fetch uses the same path as its key and finds the entry
    // already there.
    EXPECT_EQ(loader().CacheCount(), 1u);
}

TEST_F(ImageLoaderTest, ClearingTheCacheDropsLocalFilesOnly) {
    const std::string remote = server.HttpUrl("/a.png");
    const std::string local = File("c.png", 7);
    loader().FetchImage(remote);
    loader().FetchImage(local);
    // Both fetches run without a target image, so the cache count is the sign that they have
    // finished.
    ASSERT_TRUE(StepUntil([&] { return loader().CacheCount() == 2; }));
    loader().ClearMemoryCache();
    EXPECT_NE(loader().Cached(remote), nullptr);
    EXPECT_EQ(loader().Cached(local), nullptr);

    // Remote entries outlive the clearing, so this sets the sprite at once and the server count
    // stays at one.
    loader().LoadImage(remote, image);
    EXPECT_EQ(Width(image->sprite()), 4) << "still served from the cache";
    EXPECT_EQ(served.load(), 1);
    auto* other = engine::SceneObject::Create("pic3")->AddComponent<engine::Image>();
    loader().LoadImage(local, other);
    EXPECT_EQ(other->sprite(), nullptr) << "read again, on a later frame";
    ASSERT_TRUE(StepUntil([&] { return other->sprite() != nullptr; }));
    EXPECT_EQ(Width(other->sprite()), 7);
}

TEST_F(ImageLoaderTest, NothingHappensWithoutAnAddressOrAnImage) {
    loader().LoadImage("", image);
    // The address is valid here, so a served count of zero shows that a null image stops the
    // request before it is sent.
    loader().LoadImage(server.HttpUrl("/a.png"), nullptr);
    loader().FetchImage("");
    Settle();
    EXPECT_EQ(served.load(), 0);
    EXPECT_EQ(loader().CacheCount(), 0u);
}

}  // namespace
