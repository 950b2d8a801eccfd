/*
 * Turns a name into a package path, makes one instance of the prefab of that name and unloads the
 * package on both the success and the no-prefab path.
 */
#include "foundation/LoadABPrefab.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/packages/ContentPackage.h"

engine::SceneObject* LoadABPrefab::LoadABPrefabs(std::string_view name) {
    if (name.empty()) return nullptr;
    // The test for ".." is on the text, so a harmless name such as "a..b" is refused too.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        engine::Log::Error("LoadABPrefabs: refused package name " + std::string(name));
        return nullptr;
    }
    const std::string path = engine::Application::packagedDataPath() + "/Android/" + std::string(name);
    auto package = engine::ContentPackage::LoadFromFile(path);
    if (!package) return nullptr;
    auto prefab = package->LoadAsset<engine::Prefab>(name);
    if (!prefab || !*prefab) {
        package->Unload(true);
        return nullptr;
    }
    // Instantiated while the package is still loaded, since the prefab comes from it.
    engine::SceneObject* instance = engine::Instantiate(*prefab);
    package->Unload(false);
    return instance;
}
