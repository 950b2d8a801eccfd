#pragma once
// One object per typed request: header tables, optional HTTP-DNS pinning,
// time-out, and raw, form, upload, HEAD and streamed-download sends over the
// system library's HTTP door (net/HttpDoor.h). Completions run on the main thread. The object keeps
// itself alive until its request completes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/HttpClient.h"
#include "net/TextTable.h"

namespace qorvi::Manager {

class NetworkManager : public std::enable_shared_from_this<NetworkManager> {
public:
    using Ptr = std::shared_ptr<NetworkManager>;
    using ApiResponseCallback = std::function<void(NetworkManager& networkManager, bool isSuccess,
                                                   const std::string& responseText)>;
    using ApiDownloadProgressCallback = std::function<void(NetworkManager& networkManager, float progress)>;
    using ApiDownloadCompleteCallback =
        std::function<void(NetworkManager& networkManager, bool isSuccess, int code, const std::string& savePath)>;

    static constexpr int KHttpMethodGet = 0;
    static constexpr int KHttpMethodHead = 1;
    static constexpr int KHttpMethodPost = 2;
    static constexpr int KHttpMethodPut = 3;
    static constexpr int KHttpMethodDelete = 4;
    static constexpr int KHttpMethodPath = 5;
    static constexpr const char* NO_INTERNET = "NO_INTERNET";

    // Built-in bases (settings "net.apiBaseUrl", "net.testUrl") for an empty base.
    static std::string KApiBaseUrl;
    static std::string TestUrl;
    // The extra-header table: the first table passed to Create(base, headers).
    static std::shared_ptr<TextTable> AdditionHeadersDict;
    static TextTable& DefaultHeaderDict();
    static inline bool BeUseHttpDns = false;
    static inline bool BeUseTestServer = false;
    static inline std::optional<std::string> _shareChannel;

    // HTTP-DNS seam: host -> address; empty (finds nothing) until HTTP-DNS plugs in.
    using HostLookup = std::function<std::optional<std::string>(const std::string& host)>;
    static inline HostLookup httpDnsLookup;
    // Remote log tracker seam: (kind "NetworkError"/"DownloadError", line); off until the tracker plugs in.
    using Tracker = std::function<void(const std::string& kind, const std::string& line)>;
    static inline Tracker logTracker;
    // The client sends go through; null: engine::HttpClient::Shared().
    static inline engine::HttpClient* client = nullptr;

    // Shares `headerDict` as the extra-header table (or merges it in).
    static Ptr Create(const std::string& baseUrl, const std::shared_ptr<TextTable>& headerDict);
    static Ptr Create(const std::string& baseUrl = {});

    explicit NetworkManager(std::string baseUrl);

    std::string Url() const { return url_; }
    Ptr SetTimeOut(double seconds);
    Ptr Send(int method, const std::string& url, const std::optional<TextTable>& paramsDict,
             ApiResponseCallback callback, const std::string& uploadImagePath = {});
    Ptr SendUpload(int method, const std::string& url, const std::optional<TextTable>& paramsDict,
                   ApiResponseCallback callback, const std::vector<std::string>& uploadImagePaths, bool isAvatar);
    Ptr SendRawData(const std::string& url, const std::string& rawData, ApiResponseCallback callback);
    // HEAD; the callback gets the content length in decimal (64-bit).
    Ptr RequestContentSize(const std::string& url, ApiResponseCallback callback);
    Ptr DownloadFile(const std::string& url, const std::string& savePath, ApiDownloadProgressCallback progressCallback,
                     ApiDownloadCompleteCallback completeCallback, bool forceDownload);
    // Aborts the request in flight; its response callback gets (false, "Aborted").
    void Cancel();

    ApiResponseCallback onResponseCallback;
    ApiDownloadProgressCallback onDownloadProgressCallback;
    ApiDownloadCompleteCallback onDownloadCompleteCallback;
    std::string baseUrl;
    std::string downloadSavePath;
    std::int64_t downloadContentLength = -1;
    std::int64_t donwloadedLength = 0;
    float downloadProgress = 0;
    double requestTimeOut = 30;

private:
    std::string Absolute(const std::string& url) const;
    void PinHost(engine::HttpRequest& request, bool setHostHeader);
    void ApplyHeaders(engine::HttpRequest& request);
    void Start(engine::HttpRequest request, std::function<void(const engine::HttpResult&)> done);
    void OnResponse(const engine::HttpResult& result);

    std::string url_;
    engine::HttpRequestHandle handle_;
    Ptr self_;   // alive while a request is in flight
    bool aborted_ = false;
};

// "?k=v&k=v" with keys and values percent-encoded; empty for no or an empty table.
std::string NetworkQuery(const std::optional<TextTable>& params);

}  // namespace qorvi::Manager
