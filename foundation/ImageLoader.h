#pragma once
// Loads pictures from web addresses or local files into UI images and keeps
// every sprite it made in a memory cache keyed by the address text as the
// caller wrote it, so a second request for an address is served at once.
// "http..." addresses (case-sensitive prefix) go through the HTTP client;
// anything else is a local file, read on the main thread's next frame.
// Completions run on the main thread, like all of the loader's work.
// Failed transfers, error replies and bodies that are not PNG or JPEG are
// ignored: no sprite, no cache entry, the image keeps what it showed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "foundation/Singleton.h"

namespace engine {
class HttpClient;
}

namespace qorvi::Util {

class ImageLoader : public qorvi::Common::Singleton<ImageLoader> {
public:
    // What a completion is told about its request and the reply.
    struct Request {
        std::string url;                   // as the caller wrote it
        bool finished = false;             // the transfer ran to its end
        engine::Handle<engine::Image> image;  // the tag of LoadImage's requests
    };
    struct Response {
        bool isSuccess = false;
        std::string body;
    };

    void LoadImage(const std::string& url, engine::Image* image, bool forceNoUseCache = false);
    // Into the cache only (a prefetch).
    void FetchImage(const std::string& url, bool forceNoUseCache = false);
    void ImageDownloaded(const Request& req, const Response& resp);
    void ImageFetched(const Request& req, const Response& resp);
    // Drops the sprites of local files; remote ones stay.
    void ClearMemoryCache();
    // Drops every entry, remote ones too (shutdown, tests).
    void ClearAll() { _imageMemoryCacheDic.clear(); }

    std::shared_ptr<engine::Sprite> Cached(const std::string& url) const;
    std::size_t CacheCount() const { return _imageMemoryCacheDic.size(); }
    // The client for remote addresses (default: HttpClient::Shared()); null restores the default.
    void SetHttpClient(engine::HttpClient* client) { client_ = client; }

private:
    friend class qorvi::Common::Singleton<ImageLoader>;
    ImageLoader() = default;

    using Completion = void (ImageLoader::*)(const Request&, const Response&);
    void Send(const std::string& url, engine::Handle<engine::Image> tag, Completion done);
    // The whole texture, pivot bottom-left; null when the bytes are no picture.
    static std::shared_ptr<engine::Sprite> MakeSprite(const std::string& body);

    std::map<std::string, std::shared_ptr<engine::Sprite>> _imageMemoryCacheDic;
    engine::HttpClient* client_ = nullptr;
};

}  // namespace qorvi::Util
