/*
 * Answers speech requests on a simulator server with JSON that names an audio URL, and serves the
 * audio behind that URL from the same server. The handlers and the public methods meet in one
 * State behind a mutex, so a setter changes what the next request gets. The handlers hold that
 * State by shared pointer instead of pointing at the SpeechService, so they can still run once the
 * object is gone. New audio gets a new GET path, and the handlers of earlier paths stay registered
 * but stop serving bytes.
 */
#include "devicesim/SpeechService.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

#include <nlohmann/json.hpp>

#include "devicesim/Server.h"
#include "engine/audio/WaveFile.h"

namespace devicesim {

struct SpeechService::State {
    mutable std::mutex mutex;
    // Written once in the constructor, before a handler is registered, which is why BaseUrl can
    // read it without the lock.
    std::string base;
    std::string audioPath;   // path of the file replies name
    std::string audioBytes;
    std::string audioUrl;    // replaces the served file's URL when set
    std::string msg = "OK";
    int audioStatus = 200;
    int version = 0;
    // texts and queries get one entry each per request under the same lock, so equal indexes
    // belong to the same request.
    std::vector<std::string> texts;
    std::vector<std::string> queries;
    // Counts refused fetches too, since the handler adds to it before checking the status.
    std::size_t fetches = 0;
};

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escape that is cut short or has a bad digit is copied as it stands: "%41+b" becomes "A b",
// while "%4" and "%zz" stay unchanged.
std::string Decode(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out.push_back(' ');
        } else if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

}  // namespace

SpeechService::SpeechService(Server& server) : server_(server), state_(std::make_shared<State>()) {
    state_->base = server.HttpUrl();
    std::shared_ptr<State> state = state_;
    server.Handle("POST", kPath, [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // Recorded before the outcome is chosen, so requests answered with a failure are listed as
        // well.
        state->queries.push_back(request.query);
        state->texts.push_back(QueryValue(request.query, "speechText"));
        nlohmann::json reply;
        if (state->msg != "OK") {
            reply["code"] = 1;
            reply["msg"] = state->msg;
            reply["result"] = nullptr;
        } else {
            reply["code"] = 0;
            reply["msg"] = "OK";
            reply["result"]["speechAudio"] =
                state->audioUrl.empty() ? state->base + state->audioPath : state->audioUrl;
        }
        return HttpReply::Json(reply.dump());
    });
    // Moves version from 0 to 1, so the default file is "/speech/prompt-1.wav".
    SetAudio(ToneWav(), "wav");
}

void SpeechService::SetAudio(std::string bytes, const std::string& extension) {
    std::string path;
    {
        std::lock_guard lock(state_->mutex);
        path = std::string(kAudioPrefix) + "prompt-" + std::to_string(++state_->version) + "." + extension;
        state_->audioPath = path;
        state_->audioBytes = std::move(bytes);
    }
    // The state lock is released by now, so the server is not called with it held.
    std::shared_ptr<State> state = state_;
    server_.Handle("GET", path, [state, path](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        ++state->fetches;
        // A status set by SetAudioStatus wins over the path check: with 503 set, old and new paths
        // answer 503; with 200, an old path answers 404.
        if (state->audioStatus != 200 || path != state->audioPath)
            return HttpReply::Text("no such audio", state->audioStatus != 200 ? state->audioStatus : 404);
        HttpReply reply;
        reply.body = state->audioBytes;
        reply.contentType = "application/octet-stream";
        return reply;
    });
}

void SpeechService::SetReplyMsg(std::string msg) {
    std::lock_guard lock(state_->mutex);
    state_->msg = msg.empty() ? "OK" : std::move(msg);
}

void SpeechService::SetAudioUrl(std::string url) {
    std::lock_guard lock(state_->mutex);
    state_->audioUrl = std::move(url);
}

void SpeechService::SetAudioStatus(int status) {
    std::lock_guard lock(state_->mutex);
    state_->audioStatus = status;
}

std::string SpeechService::BaseUrl() const { return state_->base; }

std::string SpeechService::AudioUrl() const {
    std::lock_guard lock(state_->mutex);
    return state_->audioUrl.empty() ? state_->base + state_->audioPath : state_->audioUrl;
}

std::vector<std::string> SpeechService::SpokenTexts() const {
    std::lock_guard lock(state_->mutex);
    return state_->texts;
}

std::vector<std::string> SpeechService::Queries() const {
    std::lock_guard lock(state_->mutex);
    return state_->queries;
}

std::size_t SpeechService::AudioFetches() const {
    std::lock_guard lock(state_->mutex);
    return state_->fetches;
}

std::string SpeechService::ToneWav(double seconds, int sampleRate) {
    engine::WaveFormat format;
    format.formatCode = engine::WaveFormat::Pcm;
    format.channels = 1;
    format.sampleRate = sampleRate;
    format.bitsPerSample = 16;
    // The defaults give 0.3 * 16000 = 4800 samples. A negative duration gives a negative count,
    // which becomes an empty vector and no loop passes.
    const int count = static_cast<int>(std::lround(seconds * sampleRate));
    std::vector<float> samples(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / sampleRate));
    auto bytes = engine::WaveFile::WriteSamples(format, samples);
    return std::string(bytes.begin(), bytes.end());
}

// The first matching key wins. A missing key and a key without "=" both give an empty string.
std::string SpeechService::QueryValue(const std::string& query, const std::string& key) {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        // Splitting comes before decoding, so an encoded "%26" or "%3D" inside a value does not
        // cut it. Without "=", eq is npos and substr takes the whole pair as the key.
        if (Decode(pair.substr(0, eq)) == key) return eq == std::string::npos ? "" : Decode(pair.substr(eq + 1));
        // Steps past the "&", or past the end after the last pair: for "a=1&b=2" at goes 0, 4, 8,
        // and 8 exceeds the size of 7, which ends the loop.
        at = end + 1;
    }
    return "";
}

}  // namespace devicesim
