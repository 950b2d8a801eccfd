/*
 * Fetches picture bytes from the web or disk, decodes them into sprites and remembers each sprite
 * by its address. LoadImage and FetchImage pass Send a member function as the completion; Send
 * wraps either source's outcome in the same Request and Response pair before calling it. The cache
 * map has no lock, so requests and completions must stay on one thread.
 */
#include "foundation/ImageLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "engine/app/Log.h"
#include "engine/core/MainThread.h"
#include "engine/http/HttpClient.h"
#include "engine/render/Texture2D.h"

namespace qorvi::Util {
namespace {

bool IsRemote(const std::string& url) { return url.rfind("http", 0) == 0; }

// The error_code overload reports a failed lookup as false instead of throwing; a directory is
// false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A local path, or a "file://" address of one.
std::string LocalPath(const std::string& url) {
    constexpr std::string_view kFile = "file://";
    return url.rfind(kFile, 0) == 0 ? url.substr(kFile.size()) : url;
}

ImageLoader::Response ReadLocal(const std::string& url) {
    ImageLoader::Response r;
    std::ifstream in(LocalPath(url), std::ios::binary);
    // A file that cannot be opened leaves isSuccess false, which both completions ignore.
    if (!in) return r;
    r.body.assign(std::istreambuf_iterator<char>(in), {});
    r.isSuccess = !in.bad();
    return r;
}

}  // namespace

std::shared_ptr<engine::Sprite> ImageLoader::MakeSprite(const std::string& body) {
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    if (body.empty() || !texture->LoadImage(std::span<const std::uint8_t>(bytes, body.size()))) return nullptr;
    // The size is taken after LoadImage, so the rectangle follows the decoded picture rather than
    // the 2 by 2 texture constructed above.
    return engine::Sprite::Create(texture,
                                  engine::Rect(0, 0, static_cast<float>(texture->width()),
                                               static_cast<float>(texture->height())),
                                  engine::Vector2(0, 0));
}

std::shared_ptr<engine::Sprite> ImageLoader::Cached(const std::string& url) const {
    auto it = _imageMemoryCacheDic.find(url);
    return it == _imageMemoryCacheDic.end() ? nullptr : it->second;
}

void ImageLoader::LoadImage(const std::string& url, engine::Image* image, bool forceNoUseCache) {
    if (url.empty() || !image) return;
    // The flag skips only the lookup; a successful load still replaces the cached entry.
    if (!forceNoUseCache) {
        if (auto sprite = Cached(url)) {
            image->SetSprite(sprite);
            return;
        }
    }
    if (!IsRemote(url) && !FileExists(LocalPath(url))) return;
    Send(url, image, &ImageLoader::ImageDownloaded);
}

void ImageLoader::FetchImage(const std::string& url, bool forceNoUseCache) {
    if (url.empty()) return;
    if (!forceNoUseCache && _imageMemoryCacheDic.count(url)) return;
    // Unlike LoadImage, a forced fetch passes this check even for a missing file, and then ends as
    // a failed Response from ReadLocal.
    if (!IsRemote(url) && !FileExists(LocalPath(url)) && !forceNoUseCache) return;
    Send(url, nullptr, &ImageLoader::ImageFetched);
}

void ImageLoader::Send(const std::string& url, engine::Handle<engine::Image> tag, Completion done) {
    if (!IsRemote(url)) {
        // Both callbacks run later, so they copy the address and handle but hold a bare this: the
        // loader must outlive its pending requests. Local requests always count as finished;
        // isSuccess alone tells whether the read worked.
        engine::MainThread::Post([this, url, tag, done] {
            Request req{url, true, tag};
            (this->*done)(req, ReadLocal(url));
        });
        return;
    }
    engine::HttpClient& client = client_ ? *client_ : engine::HttpClient::Shared();
    client.Send(engine::HttpRequest::Get(url), [this, url, tag, done](const engine::HttpResult& r) {
        // `responded` without `ok` is an error status; no reply at all is an unfinished transfer.
        Request req{url, r.responded, tag};
        (this->*done)(req, Response{r.ok, r.body});
    });
}

void ImageLoader::ImageDownloaded(const Request& req, const Response& resp) {
    if (!req.finished || !resp.isSuccess) return;
    auto sprite = MakeSprite(resp.body);
    if (!sprite) return;
    // The handle is resolved only now, after the wait. When it yields null the sprite is dropped
    // without being cached.
    engine::Image* image = req.image.Get();
    if (!image) {
        engine::Log::Warning("ImageDownloaded_______image NULL " + req.url);
        return;
    }
    image->SetSprite(sprite);
    // Requests in flight for one address are not merged; the last to complete owns the entry.
    _imageMemoryCacheDic[req.url] = sprite;
}

void ImageLoader::ImageFetched(const Request& req, const Response& resp) {
    if (!req.finished || !resp.isSuccess) return;
    if (auto sprite = MakeSprite(resp.body)) _imageMemoryCacheDic[req.url] = sprite;
}

void ImageLoader::ClearMemoryCache() {
    // A sprite still shown by an image lives on in that image; the cache lets go of it.
    std::vector<std::string> local;
    // Addresses are collected first because erasing the current entry inside this loop would
    // invalidate its iterator.
    for (const auto& [url, sprite] : _imageMemoryCacheDic)
        if (!IsRemote(url)) local.push_back(url);
    for (const auto& url : local) _imageMemoryCacheDic.erase(url);
}

}  // namespace qorvi::Util
