// A content package from the patch service or the disk: the whole file is
// checked on load, then every asset is read as bytes, text and JSON and
// decoded as JSON; nothing an archive holds may crash the reader.
#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/packages/ContentPackage.h"
#include "engine/packages/PackageFormat.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    std::span<const std::uint8_t> bytes(data, size);
    engine::PackageIndex index;
    std::string error;
    const bool parsed = engine::PackageFormat::Parse(bytes, index, error);
    auto package = engine::ContentPackage::LoadFromMemory(bytes, &error);
    FUZZ_CHECK(!package || parsed, fuzz::Text(data, size));
    if (!package) return 0;
    for (const std::string& name : package->GetAllAssetNames()) {
        (void)package->LoadBytes(name);
        (void)package->LoadText(name);
        if (auto json = package->LoadJson(name)) (void)json->dump();
        (void)package->LoadAsset<nlohmann::json>(name);
    }
    engine::ContentPackage::UnloadAllPackages(true);
    return 0;
}
