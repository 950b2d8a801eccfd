#pragma once
// Loading a package without holding up the frame: the file is read and
// checked on a worker thread, then registered on the main thread, where the
// request completes. Wait in a routine with `co_await request;`.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/packages/ContentPackage.h"

namespace engine {

class ContentPackageRequest : public AsyncOperation {
public:
    static std::shared_ptr<ContentPackageRequest> LoadFromFileAsync(std::string path);
    static std::shared_ptr<ContentPackageRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);

    // Valid once done: the package, or null with the reason in error().
    const std::shared_ptr<ContentPackage>& package() const { return package_; }
    const std::string& error() const { return error_; }

private:
    static std::shared_ptr<ContentPackageRequest> Start(std::string path, std::vector<std::uint8_t> bytes, bool fromFile);
    std::shared_ptr<ContentPackage> package_;
    std::string error_;
};

}  // namespace engine
