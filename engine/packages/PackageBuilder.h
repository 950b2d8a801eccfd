#pragma once
// Builds content packages from files, folders or bytes.
//
// A file's asset type comes from its name (ASCII case-insensitive):
//   .mesh.json mesh · .mat.json material · .scene.json scene ·
//   .prefab.json / .template.json template ·
//   other .json: the top-level "type" key when it is "scene", "template",
//     "mesh" or "material", else json ·
//   .png .jpg .jpeg texture · .wav .mp3 .ogg audio · .txt text · .bytes .bin bytes.
// Anything else is refused, so no code or stray file ends up in a package.
// JSON must parse and images/audio must carry their format's signature.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PackageBuilder {
public:
    explicit PackageBuilder(std::string packageName);

    const std::string& packageName() const { return name_; }
    std::size_t assetCount() const { return assets_.size(); }

    // The asset type for a file name and its content; empty with `error` when
    // the file cannot go into a package.
    static std::string TypeForFile(std::string_view fileName, std::span<const std::uint8_t> bytes,
                                   std::string& error);

    // Each returns false with `error` set and leaves the builder unchanged.
    bool AddBytes(std::string name, std::string type, std::vector<std::uint8_t> bytes, std::string& error);
    bool AddText(std::string name, std::string_view text, std::string& error, std::string type = "text");
    // `assetName` empty: the file's name.
    bool AddFile(const std::string& path, std::string& error, std::string assetName = {});
    // Every regular file below `dir` (hidden files and folders skipped), named
    // by its '/'-separated path relative to `dir`; `skip` (e.g. the output
    // file itself) is left out. All or nothing.
    bool AddFolder(const std::string& dir, std::string& error, const std::string& skip = {});

    bool Build(std::vector<std::uint8_t>& out, std::string& error) const;
    // Written to a temporary file beside `path`, then renamed into place.
    bool WriteToFile(const std::string& path, std::string& error) const;

private:
    struct Asset {
        std::string name;
        std::string type;
        std::vector<std::uint8_t> bytes;
    };
    std::string name_;
    std::vector<Asset> assets_;
};

}  // namespace engine
