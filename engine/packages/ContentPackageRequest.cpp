/*
 * Loads a package in two stages: a detached worker thread reads and parses, then a task posted to
 * the main thread adopts the result and completes the request. Both public calls go through Start
 * and differ only in where the bytes come from. The stages share nothing but the request, as bytes
 * and index are moved along.
 */
#include "engine/packages/ContentPackageRequest.h"

#include <thread>

#include "engine/core/MainThread.h"

namespace engine {

std::shared_ptr<ContentPackageRequest> ContentPackageRequest::LoadFromFileAsync(std::string path) {
    return Start(std::move(path), {}, true);
}

std::shared_ptr<ContentPackageRequest> ContentPackageRequest::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    return Start("memory", std::move(bytes), false);
}

std::shared_ptr<ContentPackageRequest> ContentPackageRequest::Start(std::string source, std::vector<std::uint8_t> bytes,
                                                                    bool fromFile) {
    auto request = std::make_shared<ContentPackageRequest>();
    // The thread holds its own reference, so the request survives even if the caller drops it.
    std::thread([request, source = std::move(source), bytes = std::move(bytes), fromFile]() mutable {
        std::string error;
        PackageIndex index;
        bool ok = !fromFile || ContentPackage::ReadFile(source, bytes, error);
        if (ok) {
            std::string why;
            ok = PackageFormat::Parse(bytes, index, why);
            if (!ok)
                error = (source == "memory" ? std::string("content package (memory)")
                                            : "content package '" + source + "'") + ": " + why;
        }
        request->SetProgress(0.9f);
        // Registration touches the registry: main thread only.
        MainThread::Post([request, ok, error = std::move(error), bytes = std::move(bytes), index = std::move(index),
                          source = std::move(source)]() mutable {
            // A failed load is posted too, so completion happens on the main thread either way.
            // Result and error are stored before Complete.
            if (ok) {
                request->package_ = ContentPackage::Adopt(std::move(bytes), std::move(index), source, &error);
            }
            request->error_ = std::move(error);
            request->Complete();
        });
    }).detach();
    return request;
}

}  // namespace engine
