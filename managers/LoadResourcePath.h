#pragma once
// Which root folder the package loader reads "ABResources/" from: None and
// PersistentDataPath the persistent data folder, StreamingAssets the
// packaged read-only data folder.
namespace ABFw {

enum class LoadResourcePath { None = 0, StreamingAssets = 1, PersistentDataPath = 2 };

}  // namespace ABFw
