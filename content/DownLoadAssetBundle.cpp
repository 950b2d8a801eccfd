/*
 * Streams one URL into a ".part" file and renames it to the final name once the transfer has
 * succeeded. Download is a frame-resumed routine that polls a shared Request, which the HTTP
 * callbacks fill with byte counts and the result. GetProcess and GetCurLength read that same
 * Request, and Destory drops it, which tells the routine to stop. A failed download leaves log
 * lines and runs no callback.
 */
#include "content/DownLoadAssetBundle.h"

#include <filesystem>
#include <system_error>

#include "content/HotSetting.h"
#include "engine/app/Log.h"
#include "engine/core/Time.h"
#include "net/HttpDoor.h"

// State shared by the routine and the HTTP callbacks. The callbacks hold it weakly, so a late one
// finds nothing and does nothing. A total of -1 means no size has been reported yet.
struct DownLoadAssetBundle::Request {
    engine::HttpRequestHandle handle;
    bool done = false;
    engine::HttpResult result;
    std::int64_t received = 0;
    std::int64_t total = -1;
};

DownLoadAssetBundle::DownLoadAssetBundle(const std::string& url, const std::string& path, Patch patch,
                                         engine::HttpClient* client)
    : DownLoadItem(url, path), m_Patch(std::move(patch)), m_Client(client) {}

DownLoadAssetBundle::~DownLoadAssetBundle() { Destory(); }

engine::Routine DownLoadAssetBundle::Download(std::function<void()> callback) {
    if (m_SaveFilePath.empty()) {
        engine::Log::Error("Download Error:unsafe file name in the URL");
        engine::Log::Error("m_Url:" + m_Url);
        co_return;
    }
    const std::string part = m_SaveFilePath + ".part";
    std::error_code ec;
    std::filesystem::create_directories(m_SavePath, ec);

    auto request = std::make_shared<Request>();
    m_WebRequest = request;
    engine::HttpRequest http = engine::HttpRequest::Get(m_Url);
    http.ConnectTimeout(HotSetting::ConnectTimeout());
    http.caFile = HotSetting::CaFile();
    std::weak_ptr<Request> weak = request;
    http.download = engine::HttpDownload{part, true, [weak](const engine::HttpDownloadProgress& p) {
                                             if (auto r = weak.lock()) {
                                                 r->received = p.received;
                                                 r->total = p.total;
                                             }
                                         }};
    m_StartDownLoad = true;
    request->handle = net::HttpDoor::Send(std::move(http), [weak](const engine::HttpResult& r) {
        if (auto req = weak.lock()) {
            req->result = r;
            req->done = true;
        }
    }, m_Client);

    // Low-speed guard: no byte for LowSpeedTime seconds gives the download up.
    const double lowSpeed = HotSetting::LowSpeedTime();
    std::int64_t lastReceived = 0;
    // The clock starts before the first byte, so a slow start counts too. With a limit of 5 and
    // the last change at 10.0, the first frame past 15.0 gives up; a limit of 0 or less turns the
    // guard off.
    double lastChange = engine::Time::UnscaledTime();
    while (!request->done) {
        co_await engine::NextFrame();
        // The pointers differ after Destory, and also when a second Download has installed its own
        // request; either way this run must not go on to rename or report.
        if (m_WebRequest != request) co_return;  // disposed meanwhile
        if (request->received != lastReceived) {
            lastReceived = request->received;
            lastChange = engine::Time::UnscaledTime();
        } else if (lowSpeed > 0 && engine::Time::UnscaledTime() - lastChange > lowSpeed) {
            request->handle.Abort();
            request->result.ok = false;
            request->result.error = "timeout: no data for " + std::to_string(lowSpeed) + " s";
            // Set here so that the loop ends without waiting for the abort to be reported.
            request->done = true;
        }
    }
    m_StartDownLoad = false;
    if (!request->result.ok) {
        std::filesystem::remove(part, ec);
        engine::Log::Error("Download Error:" + request->result.error);
        engine::Log::Error("m_Url:" + m_Url);
        co_return;
    }
    m_CurLength = request->result.downloaded;
    std::filesystem::rename(part, m_SaveFilePath, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        engine::Log::Error("Download Error:write: " + ec.message());
        engine::Log::Error("m_Url:" + m_Url);
        co_return;
    }
    if (callback) callback();
}

// While the total is unknown the answer stays 0; 300 of 1200 bytes gives 0.25. A failed request
// falls back to 0.
float DownLoadAssetBundle::GetProcess() {
    if (!m_WebRequest) return 0.0f;
    if (m_WebRequest->done) return m_WebRequest->result.ok ? 1.0f : 0.0f;
    if (m_WebRequest->total <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(m_WebRequest->received) / static_cast<double>(m_WebRequest->total));
}

std::int64_t DownLoadAssetBundle::GetCurLength() { return m_WebRequest ? m_WebRequest->received : 0; }

void DownLoadAssetBundle::Destory() {
    if (m_WebRequest) {
        m_WebRequest->handle.Abort();
        m_WebRequest.reset();
    }
}
