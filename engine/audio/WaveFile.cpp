/*
 * Converts between RIFF WAVE bytes and float samples. Read validates the header, walks the chunks
 * and keeps the format with a copy of the raw sample bytes; Samples decodes those to floats and
 * ToClip passes them to an AudioClip. The other way, FromClip goes through WriteSamples, which
 * quantises, and Write, which adds the headers. Rewrite joins Read and Write without decoding, so
 * the sample bytes stay as they were. Numbers are put together byte by byte, lowest first,
 * whatever the host's byte order.
 */
#include "engine/audio/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// The caller must have checked that four bytes exist at this offset. The casts keep the shifts
// unsigned, as a byte of 128 or more shifted by 24 does not fit an int. Bytes 44 AC 00 00 give 68
// + 172 * 256 = 44100.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::optional<WaveFile> Refuse(std::string* error, std::string why) {
    if (error) *error = "wav: " + std::move(why);
    return std::nullopt;
}

// Each accepted depth is 1 to 4 whole bytes, so BlockAlign is above zero once the channel count is
// checked, and Read can divide by it.
bool Supported(const WaveFormat& f) {
    if (f.formatCode == WaveFormat::Pcm)
        return f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32;
    if (f.formatCode == WaveFormat::IeeeFloat) return f.bitsPerSample == 32;
    return false;
}

}  // namespace

std::optional<WaveFile> WaveFile::Read(std::span<const std::uint8_t> b, std::string* error) {
    if (b.size() < 12) return Refuse(error, "shorter than a RIFF header");
    if (!Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) return Refuse(error, "not a RIFF WAVE stream");
    // The size field leaves out the first 8 bytes. 64-bit arithmetic keeps a size near 2^32 from
    // wrapping to a small value that would pass the check.
    std::uint64_t riffEnd = std::uint64_t(U32(b, 4)) + 8;
    if (riffEnd > b.size()) return Refuse(error, "truncated: RIFF size " + std::to_string(riffEnd) +
                                                     " beyond the " + std::to_string(b.size()) + " bytes given");
    const std::size_t end = static_cast<std::size_t>(riffEnd);

    std::optional<WaveFormat> fmt;
    std::optional<std::span<const std::uint8_t>> samples;
    std::size_t at = 12;
    // The walk stops at the first "data" chunk and ignores bytes beyond riffEnd.
    while (at < end && !samples) {
        if (end - at < 8) return Refuse(error, "truncated chunk header at " + std::to_string(at));
        std::uint32_t size = U32(b, at + 4);
        std::size_t body = at + 8;
        // Compared by subtraction, since body + size could wrap where size_t has 32 bits. The
        // header check above keeps end - body from going below zero.
        if (size > end - body)
            return Refuse(error, "chunk at " + std::to_string(at) + " runs past the end");
        if (Tag(b, at, "fmt ")) {
            if (size < 16) return Refuse(error, "\"fmt \" chunk shorter than 16 bytes");
            WaveFormat f;
            f.formatCode = U16(b, body);
            f.channels = U16(b, body + 2);
            f.sampleRate = static_cast<int>(std::min<std::uint32_t>(U32(b, body + 4), INT32_MAX));
            std::uint16_t blockAlign = U16(b, body + 12);
            f.bitsPerSample = U16(b, body + 14);
            if (f.formatCode == WaveFormat::Extensible) {
                if (size < 40) return Refuse(error, "extensible \"fmt \" chunk shorter than 40 bytes");
                f.formatCode = U16(b, body + 24);  // first two bytes of the sub-format GUID
            }
            if (f.channels < 1) return Refuse(error, "no channels");
            if (f.sampleRate <= 0) return Refuse(error, "sample rate 0");
            if (!Supported(f))
                return Refuse(error, "format code " + std::to_string(f.formatCode) + " with " +
                                         std::to_string(f.bitsPerSample) + " bits is not supported");
            // Two channels of 16 bits must state 2 * 2 = 4. Samples steps by bit depth alone, so
            // it would misread frames with padding.
            if (blockAlign != f.BlockAlign())
                return Refuse(error, "block align " + std::to_string(blockAlign) + " does not match " +
                                         std::to_string(f.channels) + " channels of " +
                                         std::to_string(f.bitsPerSample) + " bits");
            fmt = f;
        } else if (Tag(b, at, "data")) {
            if (!fmt) return Refuse(error, "\"data\" chunk before \"fmt \"");
            samples = b.subspan(body, size);
        }
        // A chunk of size 5 with its body at 20 leads on to 26. A last chunk without its pad byte
        // can put at one past end, which simply ends the loop.
        at = body + size + (size & 1u);  // chunks are padded to even sizes
    }
    if (!fmt) return Refuse(error, "no \"fmt \" chunk");
    if (!samples) return Refuse(error, "no \"data\" chunk");
    if (samples->size() % fmt->BlockAlign() != 0)
        return Refuse(error, "data size " + std::to_string(samples->size()) + " is not a whole number of frames");
    WaveFile w;
    w.format = *fmt;
    w.data.assign(samples->begin(), samples->end());
    return w;
}

std::vector<std::uint8_t> WaveFile::Write(const WaveFormat& f, std::span<const std::uint8_t> sampleBytes) {
    std::vector<std::uint8_t> out;
    out.reserve(44 + sampleBytes.size() + 1);
    const bool pad = sampleBytes.size() & 1u;
    PutTag(out, "RIFF");
    // 36 is 4 bytes for "WAVE", 24 for the whole "fmt " chunk and 8 for the data header. Three
    // sample bytes give 36 + 3 + 1 = 40 here, while the data size below still says 3, as it leaves
    // out the pad byte.
    Put32(out, static_cast<std::uint32_t>(36 + sampleBytes.size() + (pad ? 1 : 0)));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, static_cast<unsigned>(f.formatCode));
    Put16(out, static_cast<unsigned>(f.channels));
    Put32(out, static_cast<std::uint32_t>(f.sampleRate));
    Put32(out, static_cast<std::uint32_t>(f.sampleRate) * f.BlockAlign());
    Put16(out, static_cast<unsigned>(f.BlockAlign()));
    Put16(out, static_cast<unsigned>(f.bitsPerSample));
    PutTag(out, "data");
    Put32(out, static_cast<std::uint32_t>(sampleBytes.size()));
    out.insert(out.end(), sampleBytes.begin(), sampleBytes.end());
    if (pad) out.push_back(0);
    return out;
}

std::vector<std::uint8_t> WaveFile::WriteSamples(const WaveFormat& f, std::span<const float> samples) {
    std::vector<std::uint8_t> bytes;
    const int width = f.bitsPerSample / 8;
    bytes.reserve(samples.size() * width);
    for (float s : samples) {
        // NaN becomes silence first, because clamp would let it through and it has no integer
        // value to round to.
        float v = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        if (f.formatCode == WaveFormat::IeeeFloat) {
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            for (int i = 0; i < 4; ++i) bytes.push_back((u >> (8 * i)) & 0xFF);
            continue;
        }
        if (width == 1) {
            // 8-bit samples are unsigned around 128: 0.5 gives 64 + 128 = 192, and 1.0 gives 256,
            // which is cut to 255.
            long q = std::lround(v * 128.0f) + 128;
            bytes.push_back(static_cast<std::uint8_t>(std::clamp(q, 0L, 255L)));
            continue;
        }
        const double scale = std::ldexp(1.0, f.bitsPerSample - 1);
        long long q = std::llround(static_cast<double>(v) * scale);
        // The positive side has one step fewer: at 16 bits -1.0 gives -32768, but 1.0 is cut from
        // 32768 to 32767. The work is done in double because a float cannot hold the 32-bit
        // maximum, 2147483647.
        q = std::clamp(q, static_cast<long long>(-scale), static_cast<long long>(scale) - 1);
        auto u = static_cast<std::uint64_t>(q);
        // The low bytes of the two's complement value are the sample: -2 at 16 bits becomes FE FF.
        for (int i = 0; i < width; ++i) bytes.push_back((u >> (8 * i)) & 0xFF);
    }
    return Write(f, bytes);
}

std::vector<std::uint8_t> WaveFile::Rewrite(std::span<const std::uint8_t> bytes, std::string* error) {
    auto w = Read(bytes, error);
    if (!w) return {};
    return Write(w->format, w->data);
}

std::vector<float> WaveFile::Samples() const {
    std::vector<float> out;
    const int width = format.bitsPerSample / 8;
    // A depth under 8 bits gives width 0, which the next line would divide by.
    if (width <= 0) return out;
    const std::size_t n = data.size() / width;
    out.reserve(n);
    const std::uint8_t* p = data.data();
    for (std::size_t i = 0; i < n; ++i, p += width) {
        if (format.formatCode == WaveFormat::IeeeFloat) {
            std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                              std::uint32_t(p[3]) << 24;
            float f;
            std::memcpy(&f, &u, 4);
            out.push_back(f);
        } else if (width == 1) {
            out.push_back((static_cast<int>(p[0]) - 128) / 128.0f);
        } else {
            // Place the sample in the top bytes of 32 bits and sign-extend.
            std::uint32_t u = 0;
            // At 24 bits the shifts are 8, 16 and 24, so bytes 00 00 C0 become 0xC0000000, which
            // is -0.5 after the division. One divisor thus serves 16, 24 and 32 bits.
            for (int k = 0; k < width; ++k) u |= std::uint32_t(p[k]) << (8 * (4 - width + k));
            out.push_back(static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0));
        }
    }
    return out;
}

std::shared_ptr<AudioClip> WaveFile::ToClip(const std::string& name) const {
    return AudioClip::FromSamples(name, Samples(), format.channels, format.sampleRate);
}

std::vector<std::uint8_t> WaveFile::FromClip(const AudioClip& clip, int bitsPerSample) {
    WaveFormat f;
    f.formatCode = WaveFormat::Pcm;
    f.channels = clip.channels();
    f.sampleRate = clip.frequency();
    f.bitsPerSample = bitsPerSample;
    return WriteSamples(f, clip.data());
}

}  // namespace engine
