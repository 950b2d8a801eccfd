/*
 * Builds, sends and finishes one HTTP request per object. Each public send turns the path into a
 * full URL, applies DNS pinning and hands the request to Start, which keeps the object alive
 * through self_ until the completion arrives. Form, upload and raw sends finish in OnResponse,
 * while HEAD and download sends bring their own completion code. Header tables, the HTTP-DNS
 * switch and the test-server switch are static, so a change made through one object shows in the
 * later requests of the others.
 */
#include "net/NetworkManager.h"

#include "net/HttpDoor.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Preferences.h"
#include "engine/app/SystemInfo.h"
#include "engine/http/UrlEncode.h"
#include "net/LogRedaction.h"
#include "net/NetSettings.h"

namespace qorvi::Manager {

// These two are the fallbacks handed to NetSettings::Get when Create receives an empty base.
std::string NetworkManager::KApiBaseUrl = NetSettings::kDefaultBaseHomeFormal;
std::string NetworkManager::TestUrl = NetSettings::kDefaultBaseHomeTest;
// Null until the first Create call that passes a header table.
std::shared_ptr<TextTable> NetworkManager::AdditionHeadersDict;

namespace {

// The size test must come first, since the subtraction is unsigned and would wrap for a string
// shorter than the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Removes every ".tmp" in the path, in folder names too, and not just the one at the end. Each
// pass erases four characters and searches again from the start, so "a.zip.tmp.tmp" becomes
// "a.zip".
std::string WithoutTmp(std::string path) {
    for (std::size_t pos; (pos = path.find(".tmp")) != std::string::npos;) path.erase(pos, 4);
    return path;
}

// host and port of an http(s) URL; empty host when it has none.
}  // namespace

std::string NetworkQuery(const std::optional<TextTable>& params) {
    // Returning here for an empty table also keeps pop_back below from removing the "?" itself.
    if (!params || params->Empty()) return {};
    std::string query = "?";
    for (const auto& [k, v] : *params) query += engine::UrlEncode(k) + "=" + engine::UrlEncode(v) + "&";
    // Drops the "&" left by the last pair: "?a=1&b=2&" becomes "?a=1&b=2".
    query.pop_back();
    return query;
}

TextTable& NetworkManager::DefaultHeaderDict() {
    // Built on the first call and then shared by all requests, so the device id, version and time
    // are read once per process. The caller gets a reference and can change the table for
    // everyone.
    static TextTable table = [] {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000;
        std::string id = engine::SystemInfo::deviceUniqueIdentifier();
        return TextTable{{"Accept", "application/json"},
                         {"Content-Type", "application/json"},
                         {"hos", "Windows"},
                         {"hosver", "Linux"},
                         {"hdeviceid", id},
                         {"himei", id},
                         {"happver", engine::Application::version()},
                         {"htime", std::to_string(ms)},
                         // The screen runs on a wired or Wi-Fi network.
                         {"net", "1"},
                         {"hlon", "1"},
                         {"hlat", "2"}};
    }();
    return table;
}

NetworkManager::Ptr NetworkManager::Create(const std::string& baseUrl, const std::shared_ptr<TextTable>& headerDict) {
    // Unlike the one-argument Create, an empty base is an error here and does not select a
    // built-in one.
    if (baseUrl.empty()) throw std::invalid_argument("baseUrl");
    if (headerDict) {
        if (!AdditionHeadersDict) {
            // The pointer is shared, not the contents, so later changes the caller makes to this
            // table reach the following requests.
            AdditionHeadersDict = headerDict;
        } else if (AdditionHeadersDict != headerDict) {
            // A different table is merged into the first one, which alters the table the first
            // caller passed in. Passing the same table again is skipped, because it would be
            // written to while being iterated.
            for (const auto& [k, v] : *headerDict) AdditionHeadersDict->Set(k, v);
        }
    }
    return Create(baseUrl);
}

NetworkManager::Ptr NetworkManager::Create(const std::string& baseUrl) {
    LogRedaction::Install();
    std::string base = baseUrl;
    // An empty base is resolved at creation, so switching BeUseTestServer later does not move
    // objects that already exist.
    if (base.empty()) {
        base = BeUseTestServer ? NetSettings::Get(NetSettings::kTestUrl, TestUrl.c_str())
                               : NetSettings::Get(NetSettings::kApiBaseUrl, KApiBaseUrl.c_str());
    }
    return std::make_shared<NetworkManager>(base);
}

NetworkManager::NetworkManager(std::string base) : baseUrl(std::move(base)) {
    requestTimeOut = 30;
    downloadContentLength = -1;
    // The switch is static, so each new object reloads it from the preference for all of them.
    // Only the value 1 turns pinning on.
    BeUseHttpDns = engine::Preferences::GetInt("BUSEHTTPDNS", 0) == 1;
}


// Takes effect for sends started afterwards, and returns the object so that calls can be chained.
NetworkManager::Ptr NetworkManager::SetTimeOut(double seconds) {
    requestTimeOut = seconds;
    return shared_from_this();
}

// Anything starting with "http", and so "https" too, is taken as complete. Other text is appended
// to the base with no slash added, so one of the two must supply it.
std::string NetworkManager::Absolute(const std::string& url) const {
    return url.compare(0, 4, "http") == 0 ? url : baseUrl + url;
}

// Called once the URL is complete, as the lookup goes by the host of the request.
void NetworkManager::PinHost(engine::HttpRequest& request, bool /*setHostHeader*/) {
    if (!BeUseHttpDns) return;
    net::HttpDoor::Pin(request, httpDnsLookup);
}

void NetworkManager::ApplyHeaders(engine::HttpRequest& request) {
    // The extra headers are written into the shared defaults, not just into this request. A key
    // once copied therefore stays for later requests, even if AdditionHeadersDict is replaced.
    TextTable& defaults = DefaultHeaderDict();
    if (AdditionHeadersDict)
        for (const auto& [k, v] : *AdditionHeadersDict) defaults.Set(k, v);
    for (const auto& [k, v] : defaults) request.Header(k, v);
    // Set on the request alone and never stored in the table, so clearing _shareChannel drops the
    // header from the next request.
    if (_shareChannel) request.Header("share-channel", *_shareChannel);
}

// Common last step of the sends. The object owns itself through self_ while the request runs, so
// callers may drop the returned pointer. The completion holds only a weak pointer, which lets
// Cancel end that ownership.
void NetworkManager::Start(engine::HttpRequest request, std::function<void(const engine::HttpResult&)> done) {
    // Copied before the request is moved away below; the log lines and tracker lines read it
    // later.
    url_ = request.url;
    aborted_ = false;
    self_ = shared_from_this();
    std::weak_ptr<NetworkManager> weak = self_;
    handle_ = net::HttpDoor::Send(std::move(request), [weak, done = std::move(done)](const engine::HttpResult& r) {
        Ptr self = weak.lock();
        if (!self) return;
        // self_ is emptied before done runs, because a callback may start another request on this
        // object and set self_ again. Clearing it afterwards would drop that new ownership. The
        // local pointers keep the object alive until done returns.
        Ptr keep = std::move(self->self_);
        done(r);
    }, client);
}

// Turns a result into one success flag and one text. Timeout is tested first, so it wins even if
// part of a response came in. A 404 counts as responded: the callback gets false with the response
// body.
void NetworkManager::OnResponse(const engine::HttpResult& r) {
    bool success = false;
    std::string text;
    if (r.failure == engine::HttpFailure::Timeout) {
        text = "Timed Out!";
    } else if (r.responded) {
        success = r.ok;
        text = r.body;
    } else {
        text = r.error.empty() ? "Error without Exception" : r.error;
    }
    if (onResponseCallback) onResponseCallback(*this, success, text);
    // Runs after the callback, with a line such as "404 - body - url".
    if (!success && logTracker) logTracker("NetworkError", std::to_string(r.status) + " - " + text + " - " + url_);
}

NetworkManager::Ptr NetworkManager::Send(int method, const std::string& url, const std::optional<TextTable>& paramsDict,
                                         ApiResponseCallback callback, const std::string& uploadImagePath) {
    std::vector<std::string> paths;
    // An empty path gives an empty list, so a plain request takes the same route as an upload with
    // no file part.
    if (!uploadImagePath.empty()) paths.push_back(uploadImagePath);
    return SendUpload(method, url, paramsDict, std::move(callback), paths, true);
}

NetworkManager::Ptr NetworkManager::SendUpload(int method, const std::string& url,
                                               const std::optional<TextTable>& paramsDict, ApiResponseCallback callback,
                                               const std::vector<std::string>& uploadImagePaths, bool isAvatar) {
    onResponseCallback = std::move(callback);
    engine::HttpRequest request;
    // The number is cast unchanged, so the KHttpMethod constants must keep the same values as
    // engine::HttpMethod.
    request.method = static_cast<engine::HttpMethod>(method);
    request.url = Absolute(url);
    // GET carries its parameters in the URL; the other methods send them as form fields further
    // down. The query has to be added before PinHost and Start see the URL.
    if (method == KHttpMethodGet) request.url += NetworkQuery(paramsDict);
    PinHost(request, false);
    ApplyHeaders(request);
    if (method != KHttpMethodGet && paramsDict)
        for (const auto& [k, v] : *paramsDict) request.Field(k, v);
    // Adds one file as a multipart part, reading it whole into memory. A path that is missing, not
    // a regular file or cannot be opened is skipped, and the request still goes out without it.
    auto addFile = [&](const std::string& path, const std::string& name, const std::string& fileName,
                       const std::string& type) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return;
        std::string bytes;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[65536];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
            std::fclose(f);
            request.Part(name, std::move(bytes), fileName, type);
        }
    };
    // An avatar upload uses just the first path, under a fixed field and file name. Otherwise each
    // path becomes its own "images" part and keeps its file name.
    if (isAvatar) {
        if (!uploadImagePaths.empty()) addFile(uploadImagePaths.front(), "avatar_file", "avatar.jpg", "image/jpeg");
    } else {
        for (const auto& path : uploadImagePaths)
            addFile(path, "images", std::filesystem::path(path).filename().string(), "image/jpeg");
    }
    request.Timeout(requestTimeOut);
    // Capturing the bare this is valid because Start holds a strong pointer while the completion
    // runs.
    Start(std::move(request), [this](const engine::HttpResult& r) { OnResponse(r); });
    return shared_from_this();
}

// Posts the text unchanged as the body. Its content type comes from the header table, which starts
// out as application/json.
NetworkManager::Ptr NetworkManager::SendRawData(const std::string& url, const std::string& rawData,
                                                ApiResponseCallback callback) {
    onResponseCallback = std::move(callback);
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = Absolute(url);
    PinHost(request, false);
    ApplyHeaders(request);
    request.body = rawData;
    engine::Log::Info("NetworkManager POST " + request.url + " \n rawData: " + rawData);
    Start(std::move(request), [this](const engine::HttpResult& r) { OnResponse(r); });
    return shared_from_this();
}

// Sends no header table, only what the HEAD request itself carries.
NetworkManager::Ptr NetworkManager::RequestContentSize(const std::string& url, ApiResponseCallback callback) {
    onResponseCallback = std::move(callback);
    engine::HttpRequest request = engine::HttpRequest::Head(Absolute(url));
    PinHost(request, true);
    Start(std::move(request), [this](const engine::HttpResult& r) {
        if (r.responded) {
            // A negative length means the server gave none and is reported as "0". An empty
            // resource gives "0" as well, so the text alone cannot tell the two apart.
            std::int64_t length = r.contentLength < 0 ? 0 : r.contentLength;
            if (r.contentLength >= 0)
                engine::Log::Info("RequestContentSize [" + std::to_string(r.status) + "] " + url_ +
                                  " , Content-Length = " + std::to_string(length));
            if (onResponseCallback) onResponseCallback(*this, r.ok, std::to_string(length));
        } else if (onResponseCallback) {
            onResponseCallback(*this, false, "0");
        }
    });
    return shared_from_this();
}

// Unless forced, looks for an earlier result first and may finish without a request. In that case
// the complete callback runs before this method returns.
NetworkManager::Ptr NetworkManager::DownloadFile(const std::string& url, const std::string& savePath,
                                                 ApiDownloadProgressCallback progressCallback,
                                                 ApiDownloadCompleteCallback completeCallback, bool forceDownload) {
    downloadSavePath = savePath;
    onDownloadProgressCallback = std::move(progressCallback);
    onDownloadCompleteCallback = std::move(completeCallback);
    std::string target = Absolute(url);
    std::error_code ec;
    if (!forceDownload) {
        if (std::filesystem::exists(savePath, ec)) {
            engine::Log::Info("VarnokDownloadFile Tips： exists " + savePath);
            // A file under its final name counts as done and is reported with code 200. One ending
            // in ".tmp" is taken as a partial download and deleted, so the transfer starts over.
            if (!EndsWith(savePath, ".tmp")) {
                if (onDownloadCompleteCallback) onDownloadCompleteCallback(*this, true, 200, savePath);
                return shared_from_this();
            }
            std::filesystem::remove(savePath, ec);
            // For "a.zip.tmp" this branch looks for a finished "a.zip" and, if it is there, skips
            // the request.
            engine::Log::Info("VarnokDownloadFile TIps: Delete exists File " + savePath);
        } else if (EndsWith(savePath, ".tmp") && std::filesystem::exists(WithoutTmp(savePath), ec)) {
            if (onDownloadCompleteCallback) onDownloadCompleteCallback(*this, true, 200, savePath);
            return shared_from_this();
        }
    }
    engine::HttpRequest request = engine::HttpRequest::Get(target);
    PinHost(request, true);
    engine::Log::Info("DownloadFile " + target + " to " + savePath);
    request.Timeout(requestTimeOut).ConnectTimeout(requestTimeOut);
    std::weak_ptr<NetworkManager> weak = shared_from_this();
    // Always truncate: a forced download replaces the old file before the
    // first fragment, and an unforced one only gets here without a file.
    request.download = engine::HttpDownload{savePath, true, [weak](const engine::HttpDownloadProgress& p) {
                                                // Progress arriving after the object is gone is
                                                // dropped.
                                                Ptr self = weak.lock();
                                                if (!self) return;
                                                // Keeps the first total that is known; -1 stands for
                                                // not known yet.
                                                if (self->downloadContentLength == -1 && p.total >= 0) {
                                                    self->downloadContentLength = p.total;
                                                    engine::Log::Info("GetFirstHeaderValue content-length = " +
                                                                      std::to_string(p.total));
                                                }
                                                self->donwloadedLength = p.received;
                                                // Guards the division against an unknown or zero
                                                // total, in which case the callback gets the
                                                // previous progress value. With 250 of 1000 bytes it
                                                // gets 0.25.
                                                if (self->downloadContentLength > 0)
                                                    self->downloadProgress =
                                                        static_cast<float>(static_cast<double>(p.received) /
                                                                           static_cast<double>(self->downloadContentLength));
                                                if (self->onDownloadProgressCallback)
                                                    self->onDownloadProgressCallback(*self, self->downloadProgress);
                                            }};
    Start(std::move(request), [this](const engine::HttpResult& r) {
        if (r.ok) {
            donwloadedLength = r.downloaded;
            if (downloadContentLength == -1) downloadContentLength = r.contentLength;
            // A good status is not enough: 900 bytes of an announced 1000 is reported as a
            // failure. Without an announced length there is nothing to compare, and the download
            // is accepted.
            if (r.contentLength >= 0 && r.downloaded < r.contentLength) {
                if (onDownloadCompleteCallback)
                    onDownloadCompleteCallback(*this, false, r.status, "Finished but Is not StreamingFinished");
                return;
            }
            // Reports 1 here even when no total was known and progress had stayed at its old
            // value.
            downloadProgress = 1;
            if (onDownloadProgressCallback) onDownloadProgressCallback(*this, 1);
            engine::Log::Info("Download Complete [" + std::to_string(r.status) + "] " + url_ + " to " +
                              downloadSavePath + " , data = " + std::to_string(r.downloaded) + " bytes");
            if (onDownloadCompleteCallback) onDownloadCompleteCallback(*this, true, r.status, downloadSavePath);
        } else if (r.responded) {
            std::string line = std::to_string(r.status) + " - " + r.body + " - " + url_;
            if (logTracker) logTracker("DownloadError", line);
            // On failure the last callback argument carries error text in place of the save path.
            if (onDownloadCompleteCallback) onDownloadCompleteCallback(*this, false, r.status, "Finished Error" + r.body);
        } else {
            std::string text = std::string(engine::HttpFailureStep(r.failure)) + " - " + r.error + " - " + url_;
            if (logTracker) logTracker("DownloadError", text);
            // Code -1 marks a failure without any response, so there is no HTTP status to give.
            if (onDownloadCompleteCallback) onDownloadCompleteCallback(*this, false, -1, text);
        }
    });
    return shared_from_this();
}

// Does nothing without a pending request or after an earlier abort; Start resets aborted_.
void NetworkManager::Cancel() {
    if (!handle_ || aborted_ || !handle_.Pending()) return;
    handle_.Abort();
    aborted_ = true;
    // Ends the self-ownership but keeps the object alive through the callback below, even if
    // nobody else holds it.
    Ptr keep = std::move(self_);
    if (onResponseCallback) onResponseCallback(*this, false, "Aborted");
}

}  // namespace qorvi::Manager
