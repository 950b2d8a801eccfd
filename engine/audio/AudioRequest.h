#pragma once
// Turns a local path, a "file://" URL or (through the HTTP seam) an http(s)
// URL into a clip. Wait for it in a routine with `co_await request;`.
//
//   auto req = engine::AudioRequest::GetAudioClip("file://" + path, engine::AudioType::Wav);
//   req->Send();
//   co_await req;
//   if (!req->error().empty()) { ... } else use(req->clip(), req->data());
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/AsyncOperation.h"

namespace engine {

enum class AudioType { Unknown, Wav, OggVorbis, Mpeg };

// By the path's lower-cased ending: "wav", "ogg", "mp3"/"mp2"/"mpeg"; else Unknown.
AudioType AudioTypeFromPath(const std::string& path);

class AudioRequest : public AsyncOperation {
public:
    // Called with the received bytes and an error text (empty on success);
    // it must call `done` on the main thread.
    using Done = std::function<void(std::vector<std::uint8_t> bytes, std::string error)>;
    using RemoteFetcher = std::function<void(const std::string& url, Done done)>;

    // Unknown decodes by the ending of the path.
    static std::shared_ptr<AudioRequest> GetAudioClip(std::string url, AudioType type = AudioType::Unknown);

    // Main thread. A local file completes before Send returns; an http(s)
    // URL completes when the remote fetcher answers. Sending twice does nothing.
    void Send();

    const std::string& url() const { return url_; }
    AudioType type() const { return type_; }
    // Empty on success; otherwise names the step: "read: ...", "decode: ...".
    const std::string& error() const { return error_; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    // The decoded clip, named after the file; null on error.
    const AudioClipPtr& clip() const { return clip_; }

    // The HTTP client installs the fetcher that serves http(s) URLs; until
    // then such requests fail with "no HTTP client".
    static void SetRemoteFetcher(RemoteFetcher fetcher);

    // Decodes bytes as the given type (Unknown: by the name's ending).
    static AudioClipPtr Decode(const std::vector<std::uint8_t>& bytes, AudioType type, const std::string& name,
                               std::string* error);

private:
    void Finish(std::vector<std::uint8_t> bytes, std::string error);
    std::string url_;
    AudioType type_ = AudioType::Unknown;
    bool sent_ = false;
    std::string error_;
    std::vector<std::uint8_t> data_;
    AudioClipPtr clip_;
};

}  // namespace engine
