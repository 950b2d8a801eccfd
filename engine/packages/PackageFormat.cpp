/*
 * Defines the binary layout of a content package and both directions of it: Write lays out header,
 * asset bytes and a JSON manifest in that order, and Parse accepts only a file that matches this
 * layout exactly. The header locates the manifest and holds its MD5, and the manifest holds the
 * place and MD5 of each asset, so damage to either is noticed. The two share the name and type
 * checks and the NameLess order, so a change to one side must be matched in the other. Both fill
 * their output only on success.
 */
#include "engine/packages/PackageFormat.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "engine/core/JsonDepth.h"

namespace engine {

namespace {

constexpr std::string_view kKnownTypes[] = {
    AssetType::Text, AssetType::Bytes, AssetType::Json, AssetType::Scene, AssetType::Template,
    AssetType::Mesh, AssetType::Material, AssetType::Texture, AssetType::Audio, AssetType::Glb};

// Assembles the value byte by byte, lowest first, so host byte order and alignment play no part:
// 01 02 00 00 reads as 1 + 2 * 256 = 513. Each byte is widened before its shift because shifting a
// promoted int by 24 could reach the sign bit. The caller must have checked that four bytes exist.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint64_t ReadU64(const std::uint8_t* p) {
    return std::uint64_t(ReadU32(p)) | std::uint64_t(ReadU32(p + 4)) << 32;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

void PutU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// False when OpenSSL cannot supply MD5, as some configurations disable it. The caller's buffer
// must hold 16 bytes.
bool Md5Raw(std::span<const std::uint8_t> bytes, std::uint8_t out[16]) {
    unsigned int len = 0;
    return EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_md5(), nullptr) == 1 && len == 16;
}

// High half first, in lower case: 0xA7 becomes "a7". Parse compares the digests as text, so a
// manifest with upper-case digits would not match.
std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[p[i] >> 4];
        s[2 * i + 1] = digits[p[i] & 15];
    }
    return s;
}

bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

}  // namespace

bool AssetType::IsKnown(std::string_view type) {
    return std::find(std::begin(kKnownTypes), std::end(kKnownTypes), type) != std::end(kKnownTypes);
}

// These are the same five types that PackageBuilder::TypeForFile can return for a .json file.
bool AssetType::IsJson(std::string_view type) {
    return type == Json || type == Scene || type == Template || type == Mesh || type == Material;
}

// Only A to Z change, whatever the locale. Bytes of UTF-8 sequences stay as they are, so names
// that differ only in the case of an accented letter count as different.
std::string PackageFormat::LowerAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Orders by lower-cased name, so "a.txt" comes before "B.txt" although 'B' is the smaller byte.
// The raw comparison only breaks ties between case variants, which therefore end up side by side;
// the duplicate checks in Parse and Write rely on that.
bool PackageFormat::NameLess(std::string_view a, std::string_view b) {
    std::string la = LowerAscii(a), lb = LowerAscii(b);
    if (la != lb) return la < lb;
    return a < b;
}

// Returns the reason for a refusal, or an empty string when the name is accepted.
std::string PackageFormat::CheckAssetName(std::string_view name) {
    if (name.empty()) return "empty asset name";
    if (name.size() > kMaxNameLength) return "asset name longer than 1024 bytes";
    // The byte must be unsigned: where plain char is signed, UTF-8 bytes would be negative and
    // fail the test against 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return "asset name with a control character or backslash";
    if (name.front() == '/' || name.back() == '/') return "asset name starts or ends with '/'";
    std::size_t start = 0;
    // Walks the segments between slashes. "a/b" gives "a", then "b", and start becomes 4, past the
    // size of 3, which ends the loop; "a//b" gives an empty second segment and is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return "asset name with an empty, '.' or '..' segment";
        start = end + 1;
    }
    return {};
}

// Looser than the asset name check: slashes, backslashes and dots are allowed here. The limit
// counts bytes, not characters.
std::string PackageFormat::CheckPackageName(std::string_view name) {
    if (name.empty()) return "empty package name";
    if (name.size() > 256) return "package name longer than 256 bytes";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return "package name with a control character";
    return {};
}

std::string PackageFormat::Md5Hex(std::span<const std::uint8_t> bytes) {
    std::uint8_t d[16];
    if (!Md5Raw(bytes, d)) return {};
    return Hex(d, 16);
}

// Each step relies on the ones before it: the size test allows the header reads, the range test
// allows the manifest slice, and the digest is compared before the JSON is parsed.
bool PackageFormat::Parse(std::span<const std::uint8_t> bytes, PackageIndex& out, std::string& error) {
    const std::uint64_t size = bytes.size();
    if (size < kHeaderSize)
        return Fail(error, "truncated: " + std::to_string(size) + " bytes, the header alone needs " +
                               std::to_string(kHeaderSize));
    const std::uint8_t* h = bytes.data();
    if (std::memcmp(h, kMagic.data(), kMagic.size()) != 0)
        return Fail(error, "not a content package (bad magic)");
    const std::uint32_t version = ReadU32(h + 8);
    if (version != kVersion)
        return Fail(error, "unsupported format version " + std::to_string(version));
    if (ReadU32(h + 12) != 0) return Fail(error, "corrupt header (unknown flags)");
    const std::uint64_t manifestOffset = ReadU64(h + 16);
    const std::uint64_t manifestLength = ReadU64(h + 24);
    const std::uint64_t fileLength = ReadU64(h + 32);
    if (fileLength != size) {
        if (fileLength > size)
            return Fail(error, "truncated: header says " + std::to_string(fileLength) + " bytes, got " +
                                   std::to_string(size));
        return Fail(error, "corrupt header: says " + std::to_string(fileLength) + " bytes, got " +
                               std::to_string(size));
    }
    if (manifestLength == 0 || manifestLength > kMaxManifestLength)
        return Fail(error, "corrupt header (manifest length " + std::to_string(manifestLength) + ")");
    // The manifest must end exactly at the end of the file: with 1000 bytes and offset 900, only
    // length 100 passes. Subtracting after the offset test cannot wrap, whereas adding two values
    // from the header could.
    if (manifestOffset < kHeaderSize || manifestOffset > size || size - manifestOffset != manifestLength)
        return Fail(error, "corrupt header (manifest range " + std::to_string(manifestOffset) + "+" +
                               std::to_string(manifestLength) + " in " + std::to_string(size) + " bytes)");
    auto manifestBytes = bytes.subspan(manifestOffset, manifestLength);
    std::uint8_t digest[16];
    if (!Md5Raw(manifestBytes, digest)) return Fail(error, "MD5 unavailable");
    if (std::memcmp(digest, h + 40, 16) != 0) return Fail(error, "corrupt manifest (digest mismatch)");

    const std::string_view manifestText(reinterpret_cast<const char*>(manifestBytes.data()), manifestBytes.size());
    if (engine::JsonTooDeep(manifestText)) return Fail(error, "manifest: " + engine::JsonTooDeepReason());
    nlohmann::json manifest = nlohmann::json::parse(manifestBytes.begin(), manifestBytes.end(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return Fail(error, "manifest is not a JSON object");
    auto format = manifest.find("format");
    // nlohmann stores a parsed non-negative integer as unsigned, so this test refuses negative
    // numbers and fractions before get could convert them.
    if (format == manifest.end() || !format->is_number_unsigned() || format->get<std::uint64_t>() != kVersion)
        return Fail(error, "manifest: missing or unsupported \"format\"");
    auto name = manifest.find("name");
    if (name == manifest.end() || !name->is_string()) return Fail(error, "manifest: missing \"name\"");
    PackageIndex index;
    index.name = name->get<std::string>();
    if (auto why = CheckPackageName(index.name); !why.empty()) return Fail(error, "manifest: " + why);
    auto assets = manifest.find("assets");
    if (assets == manifest.end() || !assets->is_array()) return Fail(error, "manifest: missing \"assets\" array");

    // The offset at which the next asset must begin. It never exceeds manifestOffset, because the
    // header check sets that at kHeaderSize or more and each length is limited to the space left;
    // the subtraction in the range test depends on this.
    std::uint64_t expected = kHeaderSize;
    for (std::size_t i = 0; i < assets->size(); ++i) {
        const auto& a = (*assets)[i];
        const std::string where = "manifest: asset #" + std::to_string(i);
        if (!a.is_object()) return Fail(error, where + " is not an object");
        auto n = a.find("name"), t = a.find("type"), o = a.find("offset"), l = a.find("length"), m = a.find("md5");
        if (n == a.end() || !n->is_string() || t == a.end() || !t->is_string() || o == a.end() ||
            !o->is_number_unsigned() || l == a.end() || !l->is_number_unsigned() || m == a.end() ||
            !m->is_string())
            return Fail(error, where + ": missing or mistyped name/type/offset/length/md5");
        PackageEntry e;
        e.name = n->get<std::string>();
        e.type = t->get<std::string>();
        e.offset = o->get<std::uint64_t>();
        e.length = l->get<std::uint64_t>();
        e.md5 = m->get<std::string>();
        if (auto why = CheckAssetName(e.name); !why.empty()) return Fail(error, where + ": " + why);
        if (!AssetType::IsKnown(e.type)) return Fail(error, "asset '" + e.name + "': unknown type '" + e.type + "'");
        // Comparing with the previous entry alone is enough, since strict name order puts case
        // variants next to each other.
        if (!index.entries.empty()) {
            const auto& prev = index.entries.back().name;
            if (LowerAscii(prev) == LowerAscii(e.name))
                return Fail(error, "asset '" + e.name + "': duplicate name");
            if (!NameLess(prev, e.name)) return Fail(error, "manifest: assets out of name order at '" + e.name + "'");
        }
        // Assets tile the data area exactly: no gaps, no overlaps, no slack.
        if (e.offset != expected || e.length > manifestOffset - e.offset)
            return Fail(error, "asset '" + e.name + "': range " + std::to_string(e.offset) + "+" +
                                   std::to_string(e.length) + " outside its place in the data area");
        // With lengths 10 and 5, the assets start at kHeaderSize and kHeaderSize + 10, and the
        // manifest must start at kHeaderSize + 15. An empty asset leaves the value unchanged, so
        // the next one has the same offset.
        expected = e.offset + e.length;
        if (Md5Hex(bytes.subspan(e.offset, e.length)) != e.md5)
            return Fail(error, "asset '" + e.name + "': corrupt data (digest mismatch)");
        index.entries.push_back(std::move(e));
    }
    if (expected != manifestOffset)
        return Fail(error, "corrupt package: " + std::to_string(manifestOffset - expected) +
                               " unaccounted bytes before the manifest");
    out = std::move(index);
    return true;
}

bool PackageFormat::Write(std::string_view packageName, std::vector<Input> inputs, std::vector<std::uint8_t>& out,
                          std::string& error) {
    if (auto why = CheckPackageName(packageName); !why.empty()) return Fail(error, why);
    // Sorting has to come before the loop, which finds duplicates by looking only at the
    // neighbour. It also makes the file independent of the order in which assets were added.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return NameLess(a.name, b.name); });
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (auto why = CheckAssetName(inputs[i].name); !why.empty())
            return Fail(error, "asset '" + inputs[i].name + "': " + why);
        if (!AssetType::IsKnown(inputs[i].type))
            return Fail(error, "asset '" + inputs[i].name + "': unknown type '" + inputs[i].type + "'");
        if (i > 0 && LowerAscii(inputs[i - 1].name) == LowerAscii(inputs[i].name))
            return Fail(error, "duplicate asset name '" + inputs[i].name + "' (names are case-insensitive)");
    }
    nlohmann::json list = nlohmann::json::array();
    std::uint64_t offset = kHeaderSize;
    for (const auto& in : inputs) {
        list.push_back({{"name", in.name},
                        {"type", in.type},
                        {"offset", offset},
                        {"length", std::uint64_t(in.bytes.size())},
                        {"md5", Md5Hex(in.bytes)}});
        // After the last asset this is the end of the data area, and so the manifest's own offset
        // in the header.
        offset += in.bytes.size();
    }
    nlohmann::json manifest = {{"format", kVersion}, {"name", std::string(packageName)}, {"assets", list}};
    const std::string text = manifest.dump();
    if (text.size() > kMaxManifestLength) return Fail(error, "manifest larger than 64 MiB");

    // The vector starts zeroed, so header bytes that no step below sets are written as zero.
    std::vector<std::uint8_t> file(offset + text.size());
    std::memcpy(file.data(), kMagic.data(), kMagic.size());
    PutU32(file.data() + 8, kVersion);
    PutU32(file.data() + 12, 0);
    PutU64(file.data() + 16, offset);
    PutU64(file.data() + 24, text.size());
    PutU64(file.data() + 32, file.size());
    std::size_t at = kHeaderSize;
    for (const auto& in : inputs) {
        // An empty asset may have a null data pointer, which memcpy must not be given even for a
        // length of zero.
        if (!in.bytes.empty()) std::memcpy(file.data() + at, in.bytes.data(), in.bytes.size());
        at += in.bytes.size();
    }
    std::memcpy(file.data() + at, text.data(), text.size());
    // Taken over the manifest bytes as they sit in the file and stored at offset 40, where Parse
    // looks for it. It must follow the copy of the text.
    if (!Md5Raw(std::span<const std::uint8_t>(file.data() + at, text.size()), file.data() + 40))
        return Fail(error, "MD5 unavailable");
    out = std::move(file);
    return true;
}

}  // namespace engine
