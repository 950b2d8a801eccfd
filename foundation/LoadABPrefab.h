#pragma once
// One object template from a content package in the packaged-data folder's
// "Android" folder: the package file and the template both carry `name`.
// Main thread only.
#include <string_view>

#include "engine/core/SceneObject.h"

class LoadABPrefab {
public:
    // A new instance, or null: for an empty name, a name holding "/", "\\" or
    // ".." (it must stay inside the folder), a missing or unreadable package,
    // or a package without that template (it is then unloaded again).
    static engine::SceneObject* LoadABPrefabs(std::string_view name);
};
