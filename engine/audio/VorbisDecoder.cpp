/*
 * Decodes a whole Ogg Vorbis stream held in memory into one clip of interleaved floats.
 * DecodeToClip puts the bytes behind a Memory cursor on its stack, and libvorbisfile pulls from
 * that cursor through the three callbacks while decoded frames are appended to a vector. Errors go
 * through Fail, which returns null and writes the reason when the caller gave a string.
 */
#include "engine/audio/VorbisDecoder.h"

#include <cstring>

#include <vorbis/vorbisfile.h>

namespace engine {
namespace {

// Borrowed bytes and a read position. at stays within 0..bytes.size(), so the subtraction in
// ReadCb cannot wrap.
struct Memory {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

size_t ReadCb(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    std::size_t want = size * nmemb;
    std::size_t left = m->bytes.size() - m->at;
    std::size_t n = want < left ? want : left;
    // Only whole items are handed out: with size 4, nmemb 10 and 10 bytes left, n drops from 10 to
    // 8 and the result is 2.
    n -= n % size;
    if (n > 0) std::memcpy(ptr, m->bytes.data() + m->at, n);
    m->at += n;
    return n / size;
}

int SeekCb(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                                   : static_cast<ogg_int64_t>(m->bytes.size());
    ogg_int64_t to = base + offset;
    // The end itself is a valid position. A refused seek leaves at unchanged.
    if (to < 0 || to > static_cast<ogg_int64_t>(m->bytes.size())) return -1;
    m->at = static_cast<std::size_t>(to);
    return 0;
}

long TellCb(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

std::shared_ptr<AudioClip> Fail(std::string* error, const std::string& why) {
    if (error) *error = "ogg: " + why;
    return nullptr;
}

}  // namespace

std::shared_ptr<AudioClip> VorbisDecoder::DecodeToClip(std::span<const std::uint8_t> bytes, const std::string& name,
                                                       std::string* error) {
    Memory mem{bytes, 0};
    // No close callback, since the bytes belong to the caller.
    ov_callbacks cb{ReadCb, SeekCb, nullptr, TellCb};
    OggVorbis_File vf;
    int rc = ov_open_callbacks(&mem, &vf, nullptr, 0, cb);
    if (rc < 0) return Fail(error, "not an Ogg Vorbis stream (" + std::to_string(rc) + ")");
    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1) {
        ov_clear(&vf);
        return Fail(error, "no stream information");
    }
    const int channels = info->channels;
    const int rate = static_cast<int>(info->rate);
    std::vector<float> samples;
    int section = 0;
    while (true) {
        float** pcm = nullptr;
        long frames = ov_read_float(&vf, &pcm, 4096, &section);
        if (frames == 0) break;
        if (frames == OV_HOLE) continue;  // a gap in the data; decoding goes on
        if (frames < 0) {
            ov_clear(&vf);
            return Fail(error, "corrupt stream (" + std::to_string(frames) + ")");
        }
        // Chained streams may switch format between sections, but a clip has one channel count and
        // one rate.
        vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != channels || now->rate != rate) {
            ov_clear(&vf);
            return Fail(error, "format changes inside the stream");
        }
        // The library gives one array per channel; two channels are stored as frame 0 left, right,
        // then frame 1 left, right.
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) samples.push_back(pcm[c][f]);
    }
    ov_clear(&vf);
    if (samples.empty()) return Fail(error, "no samples");
    return AudioClip::FromSamples(name, std::move(samples), channels, rate);
}

}  // namespace engine
