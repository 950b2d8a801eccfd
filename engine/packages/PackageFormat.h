#pragma once
// The content-package archive: a fixed little-endian header, the asset bytes
// back to back, then a JSON manifest. Every byte of a valid file is covered
// by a check (header fields, manifest digest, per-asset digest, exact
// tiling), so a flipped or missing byte is always refused.
//
//   0  8  magic  'G' 'S' 'P' 'K' 0D 0A 1A 0A
//   8  4  format version (1)
//  12  4  flags (0)
//  16  8  manifest offset
//  24  8  manifest length
//  32  8  total file length
//  40 16  MD5 of the manifest
//  56 ..  asset bytes, in manifest order, no gaps; manifest last
//
// Manifest: {"format":1,"name":"...","assets":[{"name","type","offset",
// "length","md5"}...]} with assets in name order (see CompareNames).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Asset type names. A package holds data only; none of these is code.
struct AssetType {
    static constexpr std::string_view Text = "text";
    static constexpr std::string_view Bytes = "bytes";
    static constexpr std::string_view Json = "json";
    static constexpr std::string_view Scene = "scene";
    static constexpr std::string_view Template = "template";
    static constexpr std::string_view Mesh = "mesh";
    static constexpr std::string_view Material = "material";
    static constexpr std::string_view Texture = "texture";
    static constexpr std::string_view Audio = "audio";
    static constexpr std::string_view Glb = "glb";  // a glTF 2.0 binary mesh

    static bool IsKnown(std::string_view type);
    // Types whose bytes are a JSON document.
    static bool IsJson(std::string_view type);
};

struct PackageEntry {
    std::string name;
    std::string type;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string md5;  // 32 lower-case hex digits
};

struct PackageIndex {
    std::string name;
    std::vector<PackageEntry> entries;  // name order
};

class PackageFormat {
public:
    static constexpr std::array<std::uint8_t, 8> kMagic{'G', 'S', 'P', 'K', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 56;
    static constexpr std::uint64_t kMaxManifestLength = 64ull * 1024 * 1024;
    static constexpr std::size_t kMaxNameLength = 1024;

    // Validates the whole file (header, manifest, every asset digest).
    // On failure returns false and says what was wrong in `error`.
    static bool Parse(std::span<const std::uint8_t> bytes, PackageIndex& out, std::string& error);

    struct Input {
        std::string name;
        std::string type;
        std::span<const std::uint8_t> bytes;
    };
    // Lays out a package; inputs are sorted into name order here. Fails on an
    // invalid or duplicate name or an unknown type.
    static bool Write(std::string_view packageName, std::vector<Input> inputs,
                      std::vector<std::uint8_t>& out, std::string& error);

    // Stable asset order: ASCII case-insensitive, then byte-wise.
    static bool NameLess(std::string_view a, std::string_view b);
    static std::string LowerAscii(std::string_view text);
    // Empty when valid, else why not. Names are relative '/'-separated paths.
    static std::string CheckAssetName(std::string_view name);
    static std::string CheckPackageName(std::string_view name);

    static std::string Md5Hex(std::span<const std::uint8_t> bytes);
};

}  // namespace engine
