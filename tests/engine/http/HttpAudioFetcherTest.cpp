/*
 * A WAV clip built in memory is served over loopback HTTP and fetched through AudioRequest, once
 * successfully and once with a missing path. InstallHttpAudioFetcher connects the process-wide
 * AudioRequest to a local HttpClient, so each test removes the fetcher again before that client is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "devicesim/Pump.h"
#include "devicesim/Server.h"
#include "engine/app/Log.h"
#include "engine/audio/AudioRequest.h"
#include "engine/audio/WaveFile.h"
#include "engine/http/HttpAudioFetcher.h"

using namespace std::chrono_literals;

namespace {

std::string OneSecondTone() {
    engine::WaveFormat format;
    format.sampleRate = 8000;
    // 8000 samples at 8000 Hz last exactly one second, the clip length checked below.
    std::vector<float> samples(8000, 0.25f);
    auto bytes = engine::WaveFile::WriteSamples(format, samples);
    return std::string(bytes.begin(), bytes.end());
}

std::shared_ptr<engine::AudioRequest> Fetch(const std::string& url) {
    auto request = engine::AudioRequest::GetAudioClip(url);
    request->Send();
    // The request finishes only while this thread is pumped, hence the loop instead of a plain
    // wait.
    EXPECT_TRUE(devicesim::PumpUntil([&] { return request->IsDone(); }, 5000ms));
    return request;
}

}  // namespace

TEST(HttpAudioFetcher, DecodesAServedClipByItsEnding) {
    engine::Log::SetStderr(false);
    devicesim::Server sim;
    std::string wav = OneSecondTone();
    sim.Handle("GET", "/voice/a.wav", [&](const devicesim::RecordedRequest&) {
        devicesim::HttpReply reply;
        reply.body = wav;
        reply.contentType = "audio/wav";
        return reply;
    });
    engine::HttpClient client;
    engine::InstallHttpAudioFetcher(client);

    auto request = Fetch(sim.HttpUrl() + "/voice/a.wav");
    ASSERT_TRUE(request->error().empty()) << request->error();
    ASSERT_TRUE(request->clip());
    EXPECT_NEAR(request->clip()->length(), 1.0f, 1e-3f);
    engine::AudioRequest::SetRemoteFetcher(nullptr);
}

TEST(HttpAudioFetcher, AnErrorStatusIsAFailureWithoutAClip) {
    engine::Log::SetStderr(false);
    devicesim::Server sim;
    engine::HttpClient client;
    engine::InstallHttpAudioFetcher(client);

    auto request = Fetch(sim.HttpUrl() + "/voice/missing.wav");
    EXPECT_FALSE(request->clip());
    // No handler exists for this path, so the simulator's 404 must show up in the error text.
    EXPECT_NE(request->error().find("404"), std::string::npos) << request->error();
    engine::AudioRequest::SetRemoteFetcher(nullptr);
}
