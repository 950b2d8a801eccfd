/*
 * Collects named assets in memory and turns them into one content package file. Files enter
 * through AddFolder, which calls AddFile for each path it keeps; AddFile reads the bytes, lets
 * TypeForFile derive a type from name and content, and hands both to AddBytes, the one place that
 * appends to the shared asset list. Build passes that list to PackageFormat::Write, which fixes
 * the final order and layout, and WriteToFile puts the result on disk. Failures come back as false
 * or an empty string with the error text set.
 */
#include "engine/packages/PackageBuilder.h"

#include "engine/packages/GlbMeshReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/packages/GlbMeshReader.h"
#include "engine/packages/PackageFormat.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The signature is a list of int so that calls can mix values like 0x89 with character literals;
// each is cut to a byte for the comparison. The size test covers the offset too, so the WAVE check
// at 8 needs at least 12 bytes.
bool StartsWith(std::span<const std::uint8_t> b, std::initializer_list<int> sig, std::size_t at = 0) {
    if (b.size() < at + sig.size()) return false;
    std::size_t i = at;
    for (int c : sig)
        if (b[i++] != std::uint8_t(c)) return false;
    return true;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Stream buffer iterators copy every byte, whitespace included, where istream_iterator would
    // skip it. An empty file gives an empty vector and still counts as read.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace

PackageBuilder::PackageBuilder(std::string packageName) : name_(std::move(packageName)) {}

std::string PackageBuilder::TypeForFile(std::string_view fileName, std::span<const std::uint8_t> bytes,
                                        std::string& error) {
    const std::string n = PackageFormat::LowerAscii(fileName);
    auto fail = [&](std::string why) {
        error = std::string(fileName) + ": " + why;
        return std::string();
    };
    if (EndsWith(n, ".json")) {
        // With exceptions turned off, a syntax error yields a discarded value, which becomes an
        // ordinary refusal.
        auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (j.is_discarded()) return fail("not valid JSON");
        // The double suffixes win over the content: "door.mat.json" is a material even if its
        // "type" key says "mesh". Only a plain .json name gets as far as the key, and an
        // unrecognised key value falls through to Json without an error.
        if (EndsWith(n, ".mesh.json")) return std::string(AssetType::Mesh);
        if (EndsWith(n, ".mat.json")) return std::string(AssetType::Material);
        if (EndsWith(n, ".scene.json")) return std::string(AssetType::Scene);
        if (EndsWith(n, ".prefab.json") || EndsWith(n, ".template.json")) return std::string(AssetType::Template);
        if (j.is_object()) {
            auto t = j.find("type");
            if (t != j.end() && t->is_string()) {
                const std::string v = t->get<std::string>();
                for (auto known : {AssetType::Scene, AssetType::Template, AssetType::Mesh, AssetType::Material})
                    if (v == known) return v;
            }
        }
        return std::string(AssetType::Json);
    }
    if (EndsWith(n, ".png")) {
        if (!StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return fail("not a PNG image");
        return std::string(AssetType::Texture);
    }
    if (EndsWith(n, ".jpg") || EndsWith(n, ".jpeg")) {
        if (!StartsWith(bytes, {0xFF, 0xD8, 0xFF})) return fail("not a JPEG image");
        return std::string(AssetType::Texture);
    }
    if (EndsWith(n, ".wav")) {
        if (!StartsWith(bytes, {'R', 'I', 'F', 'F'}) || !StartsWith(bytes, {'W', 'A', 'V', 'E'}, 8))
            return fail("not a RIFF WAVE file");
        return std::string(AssetType::Audio);
    }
    if (EndsWith(n, ".mp3")) {
        const bool id3 = StartsWith(bytes, {'I', 'D', '3'});
        // An MPEG frame starts with eleven set bits: 0xFF, then the top three bits of the next
        // byte. FF FB passes because 0xFB & 0xE0 is 0xE0. Files that open with an ID3 tag have no
        // frame at the start, hence the other test.
        const bool sync = bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
        if (!id3 && !sync) return fail("not an MPEG audio file");
        return std::string(AssetType::Audio);
    }
    if (EndsWith(n, ".ogg")) {
        if (!StartsWith(bytes, {'O', 'g', 'g', 'S'})) return fail("not an Ogg file");
        return std::string(AssetType::Audio);
    }
    if (EndsWith(n, ".glb")) {
        // Packed only when it reads: a school learns of a broken model here, not on the screen.
        std::string why;
        // The mesh itself is dropped, since only success matters here; AddFile goes on to store
        // the file's own bytes.
        if (!GlbMeshReader::Read(bytes, why)) return fail(why);
        return std::string(AssetType::Glb);
    }
    if (EndsWith(n, ".txt")) return std::string(AssetType::Text);
    if (EndsWith(n, ".bytes") || EndsWith(n, ".bin")) return std::string(AssetType::Bytes);
    const auto dot = n.rfind('.');
    return fail(dot == std::string::npos ? "no file extension, type unknown"
                                         : "unsupported file type '" + n.substr(dot) + "'");
}

// Checks name, type and uniqueness, but not whether the bytes suit the type; only AddFile gets
// that, through TypeForFile. The scan compares lower-cased names, so "Door.png" and "door.PNG"
// collide.
bool PackageBuilder::AddBytes(std::string name, std::string type, std::vector<std::uint8_t> bytes,
                              std::string& error) {
    if (auto why = PackageFormat::CheckAssetName(name); !why.empty()) {
        error = "asset '" + name + "': " + why;
        return false;
    }
    if (!AssetType::IsKnown(type)) {
        error = "asset '" + name + "': unknown type '" + type + "'";
        return false;
    }
    const std::string lower = PackageFormat::LowerAscii(name);
    for (const auto& a : assets_) {
        if (PackageFormat::LowerAscii(a.name) == lower) {
            error = "duplicate asset name '" + name + "' (names are case-insensitive; first: '" + a.name + "')";
            return false;
        }
    }
    // Moving comes last because the error texts above still need the name and type.
    assets_.push_back(Asset{std::move(name), std::move(type), std::move(bytes)});
    return true;
}

bool PackageBuilder::AddText(std::string name, std::string_view text, std::string& error, std::string type) {
    return AddBytes(std::move(name), std::move(type), std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

bool PackageBuilder::AddFile(const std::string& path, std::string& error, std::string assetName) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes, error)) return false;
    if (assetName.empty()) assetName = fs::path(path).filename().generic_string();
    // The type follows the asset name, not the path on disk: a file "x1" added as "a.png" is
    // checked as a PNG, while "a.png" added as "x1" is refused for having no extension.
    std::string type = TypeForFile(assetName, bytes, error);
    if (type.empty()) return false;
    return AddBytes(std::move(assetName), std::move(type), std::move(bytes), error);
}

bool PackageBuilder::AddFolder(const std::string& dir, std::string& error, const std::string& skip) {
    std::error_code ec;
    // Both sides of the later comparison are made canonical, so different spellings of one path
    // match. The weak form also accepts an output file that does not exist yet.
    const fs::path skipPath = skip.empty() ? fs::path() : fs::weakly_canonical(skip, ec);
    ec.clear();
    if (!fs::is_directory(dir, ec)) {
        error = "'" + dir + "' is not a folder";
        return false;
    }
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) {
        error = "cannot list '" + dir + "': " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "cannot list '" + dir + "': " + ec.message();
            return false;
        }
        const std::string leaf = it->path().filename().string();
        if (!leaf.empty() && leaf[0] == '.') {
            // Without this the iterator would still descend into the hidden folder on its next
            // step, because skipping the entry alone does not skip its children.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        if (!skipPath.empty() && fs::weakly_canonical(it->path(), ec) == skipPath) continue;
        files.push_back(it->path());
    }
    // Directory iteration has no defined order. Sorting makes the order of adding, and so the
    // first bad file reported, the same on each run.
    std::sort(files.begin(), files.end());
    // All or nothing: a bad file leaves the builder as it was.
    std::vector<Asset> before = assets_;
    for (const auto& f : files) {
        const std::string rel = fs::relative(f, dir, ec).generic_string();
        // For the folder "pack", the file "pack/maps/a.png" gets the name "maps/a.png". ec is
        // tested first so that AddFile never runs with a name that could not be worked out.
        if (ec || !AddFile(f.string(), error, rel)) {
            if (ec) error = "cannot name '" + f.string() + "' relative to '" + dir + "'";
            assets_ = std::move(before);
            return false;
        }
    }
    return true;
}

bool PackageBuilder::Build(std::vector<std::uint8_t>& out, std::string& error) const {
    std::vector<PackageFormat::Input> inputs;
    inputs.reserve(assets_.size());
    // The builder is not changed, so more assets can be added and Build called again. An empty
    // list is accepted and gives a package without assets.
    for (const auto& a : assets_) inputs.push_back({a.name, a.type, a.bytes});
    return PackageFormat::Write(name_, std::move(inputs), out, error);
}

bool PackageBuilder::WriteToFile(const std::string& path, std::string& error) const {
    std::vector<std::uint8_t> bytes;
    if (!Build(bytes, error)) return false;
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create '" + tmp + "': " + std::strerror(errno);
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing pushes buffered data out now, so that a full disk shows up in the test below
        // and not unnoticed in the destructor.
        out.flush();
        if (!out) {
            error = "cannot write '" + tmp + "'";
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The stream was closed at the end of the block above, which matters on Windows, where an open
    // file generally cannot be renamed. An existing file at the target is replaced only at this
    // point, after the whole package has been written.
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot rename '" + tmp + "' to '" + path + "': " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
