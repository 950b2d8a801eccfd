/*
 * Loads the bytes of an audio URL or path and decodes them into a clip. Send picks the source:
 * http(s) goes to the one process-wide fetcher, whose answer arrives through a callback, and
 * everything else is read from disk on the spot. Both routes end in Finish, which keeps the bytes,
 * settles the type, calls Decode and then completes the operation.
 */
#include "engine/audio/AudioRequest.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/audio/Mp3Decoder.h"
#include "engine/audio/VorbisDecoder.h"
#include "engine/audio/WaveFile.h"

namespace engine {
namespace {

// Guards gFetcher. Send copies the function under the lock and calls it after letting go, so a
// fetcher that answers at once or installs another one cannot deadlock.
std::mutex gFetcherMutex;
AudioRequest::RemoteFetcher gFetcher;

bool StartsWith(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Turns "a%20b" into "a b". A '%' without two hex digits after it is copied as it stands, which
// also keeps std::stoi from throwing.
std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string FileName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

AudioType AudioTypeFromPath(const std::string& path) {
    // The query goes first, since its dots would win otherwise: "a.ogg?v=1.2" would end in "2".
    std::string p = path.substr(0, path.find_first_of("?#"));
    auto dot = p.find_last_of('.');
    if (dot == std::string::npos) return AudioType::Unknown;
    std::string ext = p.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "wav" || ext == "wave") return AudioType::Wav;
    if (ext == "ogg" || ext == "oga") return AudioType::OggVorbis;
    if (ext == "mp3" || ext == "mp2" || ext == "mpeg" || ext == "mpga") return AudioType::Mpeg;
    return AudioType::Unknown;
}

std::shared_ptr<AudioRequest> AudioRequest::GetAudioClip(std::string url, AudioType type) {
    auto r = std::make_shared<AudioRequest>();
    r->url_ = std::move(url);
    r->type_ = type;
    return r;
}

void AudioRequest::SetRemoteFetcher(RemoteFetcher fetcher) {
    std::lock_guard lock(gFetcherMutex);
    gFetcher = std::move(fetcher);
}

void AudioRequest::Send() {
    if (sent_) return;
    sent_ = true;
    if (StartsWith(url_, "http://") || StartsWith(url_, "https://")) {
        RemoteFetcher fetcher;
        {
            std::lock_guard lock(gFetcherMutex);
            fetcher = gFetcher;
        }
        if (!fetcher) {
            Finish({}, "no HTTP client for " + url_);
            return;
        }
        // The callback holds a shared pointer, so the request outlives a caller that lets go of it
        // before the answer comes. This needs an object owned by a shared_ptr, as GetAudioClip
        // makes it.
        auto self = std::static_pointer_cast<AudioRequest>(shared_from_this());
        fetcher(url_, [self](std::vector<std::uint8_t> bytes, std::string error) {
            self->Finish(std::move(bytes), std::move(error));
        });
        return;
    }
    std::string path = url_;
    if (StartsWith(path, "file://")) path = path.substr(7);  // "file:///a/b" -> "/a/b"
    std::error_code ec;
    // The literal path wins, so a file whose name really contains "%20" is still found. The
    // decoded form is used only when it names an existing file; otherwise the error shows the path
    // as given.
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::string decoded = PercentDecoded(path);
        if (decoded != path && std::filesystem::is_regular_file(decoded, ec)) path = decoded;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Finish({}, "read: cannot open " + path);
        return;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Finish({}, "read: " + path);
        return;
    }
    Finish(std::move(bytes), {});
}

AudioClipPtr AudioRequest::Decode(const std::vector<std::uint8_t>& bytes, AudioType type, const std::string& name,
                                  std::string* error) {
    std::string why;
    AudioClipPtr clip;
    if (type == AudioType::Unknown) type = AudioTypeFromPath(name);
    switch (type) {
        case AudioType::Wav: {
            auto w = WaveFile::Read(bytes, &why);
            if (w) clip = w->ToClip(name);
            break;
        }
        case AudioType::OggVorbis: clip = VorbisDecoder::DecodeToClip(bytes, name, &why); break;
        case AudioType::Mpeg: clip = Mp3Decoder::DecodeToClip(bytes, name, &why); break;
        case AudioType::Unknown: why = "unknown audio type"; break;
    }
    // A decoder may give no clip and no reason; "no samples" then stands in. On success `error` is
    // left untouched.
    if (!clip && error) *error = why.empty() ? "no samples" : why;
    return clip;
}

void AudioRequest::Finish(std::vector<std::uint8_t> bytes, std::string error) {
    data_ = std::move(bytes);
    if (error.empty()) {
        // The type is worked out from the URL here because FileName cuts off the ending that
        // Decode would look at.
        AudioType type = type_ == AudioType::Unknown ? AudioTypeFromPath(url_) : type_;
        std::string why;
        clip_ = Decode(data_, type, FileName(url_), &why);
        if (!clip_) error = "decode: " + why;
    }
    error_ = std::move(error);
    // Comes last, so that whoever waits finds the data, clip and error already set.
    Complete();
}

}  // namespace engine
