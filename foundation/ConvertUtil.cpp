/*
 * Converts between number arrays, raw bytes, base64 text and textures. The array writers size
 * their output first and fill it through PutLE; floats are read back through GetLE32, so the byte
 * order does not depend on the machine. The text and file helpers are thin layers over ToBase64
 * and FromBase64. TextureToTexture2D is the one method that touches shared state, the active
 * render target, which it puts back before returning.
 */
#include "foundation/ConvertUtil.h"

#include <cstring>
#include <stdexcept>

#include "engine/app/AtomicFile.h"
#include "engine/math/Rect.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "foundation/FormatError.h"

namespace qorvi::Util {

namespace {

// Writes the lowest byte first. The output must already hold offset + sizeof(T) bytes, since
// nothing is checked or grown here.
template <class T>
void PutLE(std::vector<uint8_t>& out, uint64_t offset, T value) {
    using U = std::make_unsigned_t<T>;
    U u;
    // The bits are copied into an unsigned type so that the shifts below work on the plain bit
    // pattern of negative values too.
    std::memcpy(&u, &value, sizeof u);
    for (uint64_t b = 0; b < sizeof(T); ++b) out[offset + b] = static_cast<uint8_t>(u >> (8 * b));
}

uint32_t GetLE32(std::span<const uint8_t> in, uint64_t offset) {
    if (offset + 4 > in.size()) throw std::out_of_range("read past the end of the bytes");
    // Each byte is widened to uint32_t before shifting; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return uint32_t{in[offset]} | uint32_t{in[offset + 1]} << 8 | uint32_t{in[offset + 2]} << 16 |
           uint32_t{in[offset + 3]} << 24;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::vector<uint8_t> ConvertUtil::FloatArr2ByteArr(std::span<const float> datas) {
    std::vector<uint8_t> out(uint64_t{datas.size()} * 4);
    for (uint64_t i = 0; i < datas.size(); ++i) {
        uint32_t bits;
        // memcpy takes the bits of the float without breaking aliasing rules: 1.0f is 0x3F800000
        // and is stored as 00 00 80 3F.
        std::memcpy(&bits, &datas[i], 4);
        PutLE(out, 4 * i, bits);
    }
    return out;
}

std::vector<uint8_t> ConvertUtil::IntArr2ByteArr(std::span<const int32_t> datas) {
    std::vector<uint8_t> out(uint64_t{datas.size()} * 4);
    for (uint64_t i = 0; i < datas.size(); ++i) PutLE(out, 4 * i, datas[i]);
    return out;
}

std::vector<uint8_t> ConvertUtil::ShortArr2ByteArr(std::span<const int16_t> datas) {
    // The single byte still counts as no samples for a reader that divides the length by 2.
    if (datas.empty()) return std::vector<uint8_t>(1, 0);
    std::vector<uint8_t> out(uint64_t{datas.size()} * 2);
    for (uint64_t i = 0; i < datas.size(); ++i) PutLE(out, 2 * i, datas[i]);
    return out;
}

std::vector<float> ConvertUtil::ByteArr2FloatArr(std::span<const uint8_t> datas) {
    // Rounding down keeps 4 * i + 3 inside the input: 10 bytes give 2 values and the last 2 bytes
    // are not read.
    const uint64_t n = datas.size() / 4;
    std::vector<float> out(n);
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t bits = GetLE32(datas, 4 * i);
        std::memcpy(&out[i], &bits, 4);
    }
    return out;
}

std::vector<int32_t> ConvertUtil::ByteArr2IntArr(std::span<const uint8_t> datas) {
    const uint64_t n = datas.size() / 4;
    std::vector<int32_t> out(n);
    for (uint64_t i = 0; i < n; ++i) {
        const uint16_t raw = static_cast<uint16_t>(datas[4 * i] | datas[4 * i + 1] << 8);
        // Going through int16_t makes the widening keep the sign: FE FF is 0xFFFE and gives -2,
        // not 65534.
        out[i] = static_cast<int16_t>(raw);
    }
    return out;
}

std::vector<int32_t> ConvertUtil::SbyteArr2IntArr(std::span<const int8_t> datas) {
    const uint64_t n = datas.size() / 4;
    std::vector<int32_t> out(n);
    for (uint64_t i = 0; i < n; ++i) out[i] = datas[i];
    return out;
}

std::vector<float> ConvertUtil::Convert32To16K(std::span<const float> bytes) {
    if (bytes.size() % 2 != 0)
        throw std::out_of_range("Convert32To16K: " + std::to_string(bytes.size()) + " samples is an odd count");
    std::vector<float> out(bytes.size() / 2);
    // The kept sample is copied unchanged, not averaged with its neighbour: {a, b, c, d} gives {a,
    // c}.
    for (uint64_t i = 0; i < out.size(); ++i) out[i] = bytes[2 * i];
    return out;
}

std::string ConvertUtil::ToBase64(std::span<const uint8_t> bytes) {
    std::string out;
    // Every started group of 3 bytes takes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint64_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit indexes from the top: "Man" gives "TWFu".
        const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const uint64_t rest = bytes.size() - i;
    // One byte left gives 8 bits, so two characters, the second filled up with four zero bits, and
    // two padding signs: "M" gives "TQ==".
    if (rest == 1) {
        const uint32_t v = uint32_t{bytes[i]} << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        // Two bytes left give 16 bits, so three characters and one padding sign: "Ma" gives
        // "TWE=".
        const uint32_t v = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<uint8_t> ConvertUtil::FromBase64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    // Checked after blanks and line breaks are gone, so wrapped base64 text is accepted. Empty
    // text passes and gives no bytes.
    if (clean.size() % 4 != 0) throw FormatError("base64 text length is not a multiple of 4");
    // At most two closing '=' count as padding; a third one, or one further forward, reaches the
    // loop and is refused as a foreign character.
    std::size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    std::vector<uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < clean.size() - pad; ++i) {
        const char c = clean[i];
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else throw FormatError("base64 text holds a character outside its alphabet");
        // acc holds the bits not yet written and bits says how many. For "TQ==", 19 and 16 make
        // 1232 in 12 bits; the upper 8 give 77, which is "M", and the 4 bits left at the end are
        // dropped.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
            // Clears the bits just written, so acc stays small however long the text is.
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

std::string ConvertUtil::StaringToBase64(std::string_view str) {
    return ToBase64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(str.data()), str.size()));
}

std::string ConvertUtil::Base64ToString(std::string_view str) {
    const auto bytes = FromBase64(str);
    // Built from a byte range, so zero bytes inside the data do not end the text.
    return std::string(bytes.begin(), bytes.end());
}

std::shared_ptr<engine::Texture2D> ConvertUtil::Base64ToTexture2d(std::string_view base64Str, int width, int height) {
    const auto bytes = FromBase64(base64Str);
    auto texture = std::make_shared<engine::Texture2D>(width, height);
    texture->LoadImage(bytes);
    return texture;
}

std::string ConvertUtil::Texture2dToBase64(const std::string& texture2dPath) {
    auto bytes = engine::AtomicFile::Read(texture2dPath);
    if (!bytes) throw std::runtime_error("Could not find file '" + texture2dPath + "'.");
    // The file's bytes are encoded as stored; the image is not decoded, so any file content works.
    return ToBase64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

std::shared_ptr<engine::Texture2D> ConvertUtil::TextureToTexture2D(const engine::Texture& texture) {
    const int w = texture.width(), h = texture.height();
    auto result = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
    // Remembered because the active target is shared by other rendering code.
    engine::RenderTexture* previous = engine::RenderTexture::GetActive();
    auto temporary = engine::RenderTexture::GetTemporary(w, h, 32);
    engine::Graphics::Blit(&texture, temporary.get());
    // ReadPixels is given no source of its own, so the temporary target must be made active after
    // the blit and before the read.
    engine::RenderTexture::SetActive(temporary.get());
    result->ReadPixels(engine::Rect(0, 0, static_cast<float>(temporary->width()), static_cast<float>(temporary->height())), 0, 0);
    result->Apply();
    // The former target is restored before the release, so the temporary one is no longer active
    // when it is handed back.
    engine::RenderTexture::SetActive(previous);
    engine::RenderTexture::ReleaseTemporary(temporary);
    return result;
}

}  // namespace qorvi::Util
