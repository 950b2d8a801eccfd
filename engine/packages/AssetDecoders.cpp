/*
 * Keeps a process-wide table of functions that turn asset bytes into objects, keyed by asset type
 * and C++ type. The first call to any public method installs the built-in and standard decoders,
 * so later registrations override them. Find prefers an exact asset type over the AnyType entry.
 */
#include "engine/packages/AssetDecoders.h"

#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JsonDepth.h"
#include "engine/packages/PackageFormat.h"

namespace engine {

// Filled by the layers above (render, audio, core) — see StandardDecoders.cpp.
void RegisterStandardDecoders();

namespace {

using Key = std::pair<std::string, std::type_index>;

// A function-local static is built on first use, so registrations made during static
// initialization still find a live table.
std::map<Key, AssetDecoders::Decoder>& Table() {
    static std::map<Key, AssetDecoders::Decoder> table;
    return table;
}

void RegisterBuiltIns() {
    AssetDecoders::Register<std::string>(AssetDecoders::AnyType, [](const AssetData& a, std::string&) {
        return std::make_shared<std::string>(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size());
    });
    AssetDecoders::Register<std::vector<std::uint8_t>>(AssetDecoders::AnyType, [](const AssetData& a, std::string&) {
        return std::make_shared<std::vector<std::uint8_t>>(a.bytes.begin(), a.bytes.end());
    });
    for (auto type : {AssetType::Json, AssetType::Scene, AssetType::Template, AssetType::Mesh, AssetType::Material}) {
        AssetDecoders::Register<nlohmann::json>(type, [](const AssetData& a, std::string& error) {
            auto j = engine::ParseBoundedJson(
                std::string_view(reinterpret_cast<const char*>(a.bytes.data()), a.bytes.size()), error);
            // A failed parse becomes a null pointer, with the error string having been passed to
            // the parser.
            return j ? std::make_shared<nlohmann::json>(std::move(*j)) : std::shared_ptr<nlohmann::json>();
        });
    }
}

void EnsureInitialised() {
    static bool done = false;
    if (done) return;
    // Must be set before registering: Register calls back into this function and would otherwise
    // recurse without end.
    done = true;
    RegisterBuiltIns();
    RegisterStandardDecoders();
}

}  // namespace

void AssetDecoders::EnsureInstalled() { EnsureInitialised(); }

void AssetDecoders::Register(std::string_view assetType, std::type_index objectType, Decoder decoder) {
    EnsureInitialised();
    // A second registration for the same pair replaces the first.
    Table().insert_or_assign(Key{std::string(assetType), objectType}, std::move(decoder));
}

void AssetDecoders::Unregister(std::string_view assetType, std::type_index objectType) {
    EnsureInitialised();
    // Removing a built-in is lasting, because installation runs only once.
    Table().erase(Key{std::string(assetType), objectType});
}

AssetDecoders::Decoder AssetDecoders::Find(std::string_view assetType, std::type_index objectType) {
    EnsureInitialised();
    auto& table = Table();
    if (auto it = table.find(Key{std::string(assetType), objectType}); it != table.end()) return it->second;
    // Lets one AnyType entry, such as raw bytes, serve every asset type lacking its own decoder
    // for that object type.
    if (auto it = table.find(Key{std::string(AnyType), objectType}); it != table.end()) return it->second;
    return {};
}

}  // namespace engine
