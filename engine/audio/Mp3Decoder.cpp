/*
 * Decodes MPEG audio held in memory with mpg123's feed interface. Decode hands over all the bytes
 * in one call, then keeps calling without input to drain the output in blocks. DecodeToWav and
 * DecodeToClip both build on its 16-bit samples, the first packing them as WAVE bytes, the second
 * scaling them to floats.
 */
#include "engine/audio/Mp3Decoder.h"

#include <mutex>

#include <mpg123.h>

#include "engine/audio/WaveFile.h"

namespace engine {
namespace {

// call_once makes concurrent first decodes wait until the library is set up.
void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Frees the decoder on every way out of Decode, including the early failures.
struct Handle {
    mpg123_handle* h = nullptr;
    ~Handle() {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

std::optional<Pcm16> Fail(std::string* error, const std::string& why) {
    if (error) *error = "mp3: " + why;
    return std::nullopt;
}

}  // namespace

std::optional<Pcm16> Mp3Decoder::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    InitOnce();
    if (bytes.empty()) return Fail(error, "no bytes");
    int err = MPG123_OK;
    Handle mh;
    mh.h = mpg123_new(nullptr, &err);
    if (!mh.h) return Fail(error, std::string("decoder: ") + mpg123_plain_strerror(err));
    // GAPLESS trims the encoder's padding from the ends when the stream carries the details; QUIET
    // keeps the library from printing.
    mpg123_param(mh.h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Always 16-bit signed, at whatever rate and channel count the stream has.
    mpg123_format_none(mh.h);
    // The accepted list is now empty, so each supported rate is added back with this one encoding.
    // The cast to int16_t below relies on that.
    const long* rates = nullptr;
    size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    for (size_t i = 0; i < nrates; ++i)
        mpg123_format(mh.h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh.h) != MPG123_OK) return Fail(error, mpg123_strerror(mh.h));

    Pcm16 out;
    std::vector<unsigned char> buf(32768);
    size_t done = 0;
    int ret = mpg123_decode(mh.h, bytes.data(), bytes.size(), buf.data(), buf.size(), &done);
    while (true) {
        if (ret == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, enc = 0;
            mpg123_getformat(mh.h, &rate, &channels, &enc);
            // channels is 0 until the first format arrives, so only later ones are compared. The
            // same format again is fine; 44100 Hz followed by 48000 Hz fails, as the result has
            // room for one rate.
            if (out.channels && (channels != out.channels || rate != out.frequency))
                return Fail(error, "format changes inside the stream");
            out.channels = channels;
            out.frequency = static_cast<int>(rate);
        }
        if (done > 0) {
            auto* s = reinterpret_cast<const std::int16_t*>(buf.data());
            // `done` counts bytes: 4608 bytes are 2304 samples, or 1152 stereo frames.
            out.samples.insert(out.samples.end(), s, s + done / 2);
        }
        if (ret == MPG123_ERR) return Fail(error, mpg123_strerror(mh.h));
        // All input went in with the first call, so a request for more means the end.
        if (ret == MPG123_NEED_MORE || ret == MPG123_DONE) break;
        done = 0;
        ret = mpg123_decode(mh.h, nullptr, 0, buf.data(), buf.size(), &done);
    }
    // Bytes without any audio frame can end the loop without an error, so that case is caught
    // here. It also keeps the remainder below from dividing by 0.
    if (out.channels == 0 || out.samples.empty()) return Fail(error, "no MPEG audio frames found");
    // Drops an incomplete last frame: 7 stereo samples become 6.
    out.samples.resize(out.samples.size() - out.samples.size() % out.channels);
    return out;
}

std::vector<std::uint8_t> Mp3Decoder::DecodeToWav(std::span<const std::uint8_t> bytes, std::string* error) {
    auto pcm = Decode(bytes, error);
    if (!pcm) return {};
    WaveFormat f;
    f.channels = pcm->channels;
    f.sampleRate = pcm->frequency;
    f.bitsPerSample = 16;
    std::vector<std::uint8_t> raw(pcm->samples.size() * 2);
    for (std::size_t i = 0; i < pcm->samples.size(); ++i) {
        // Low byte first whatever the machine's own order, as WAVE requires: -2 is 0xFFFE and is
        // stored as FE FF.
        auto u = static_cast<std::uint16_t>(pcm->samples[i]);
        raw[2 * i] = u & 0xFF;
        raw[2 * i + 1] = u >> 8;
    }
    return WaveFile::Write(f, raw);
}

std::shared_ptr<AudioClip> Mp3Decoder::DecodeToClip(std::span<const std::uint8_t> bytes, const std::string& name,
                                                    std::string* error) {
    auto pcm = Decode(bytes, error);
    if (!pcm) return nullptr;
    std::vector<float> samples(pcm->samples.size());
    // Maps -32768 to -1.0 and 32767 to just under 1.0.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = pcm->samples[i] / 32768.0f;
    return AudioClip::FromSamples(name, std::move(samples), pcm->channels, pcm->frequency);
}

}  // namespace engine
