/*
 * Runs HTTP requests on libcurl, either on the calling thread (PerformBlocking) or on a client's
 * worker thread (Send). Both fill a Transfer, let Configure turn it into an easy handle and let
 * Finish read the outcome into the HttpResult. For Send, the Transfer goes through Core's queue to
 * Run, which owns it until it is done, and Deliver then posts the completion to the main thread.
 * Core's mutex guards that queue; each request's HttpCall mutex orders its callbacks against an
 * abort. The resolver, tracker and shared options are process-wide, in Hooks.
 */
#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/MainThread.h"
#include "engine/http/HttpCall.h"
#include "engine/http/UrlEncode.h"

namespace engine {
namespace {

// Reached from the constructor and from Configure, because PerformBlocking works without any
// client.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The mutex guards the other fields. Readers copy what they need under it and call the copy after
// releasing it, so a hook may itself set hooks.
struct Hooks {
    std::mutex mutex;
    HttpClient::Resolver resolver;
    HttpClient::Tracker tracker;
    HttpClientOptions sharedOptions;
};

// Never destroyed, so threads and callbacks still running at exit can use it.
Hooks& TheHooks() {
    static Hooks* hooks = new Hooks();
    return *hooks;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Lets a caller's header take the place of a default one, whatever its letter case.
bool HasHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& h : headers)
        if (EqualsNoCase(h.first, name)) return true;
    return false;
}

// curl takes 0 as "not set", so a tiny positive time must not be cut to 0: 0.0004 s gives 1 ms,
// 1.5 s gives 1500 ms.
long ToMillis(double seconds) {
    if (seconds <= 0) return 0;
    double ms = seconds * 1000.0;
    return ms < 1.0 ? 1L : static_cast<long>(ms);
}

// One request with everything curl points into while it runs. curl holds the address of this
// object and of errorBuffer, so it must stay in place in memory: Send keeps it behind a
// unique_ptr, and PerformBlocking on its stack.
struct Transfer {
    std::uint64_t id = 0;
    HttpRequest request;
    HttpClient::Completion completion;
    std::shared_ptr<detail::HttpCall> call;  // empty for blocking requests
    bool blocking = false;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    curl_mime* mime = nullptr;
    CURLSH* share = nullptr;  // private DNS cache of a pinned request
    // curl does not copy POSTFIELDS, so the encoded form has to live as long as the handle.
    std::string formBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The times in force, kept for the error text in Finish.
    double timeout = 0;
    double connectTimeout = 0;
    std::int64_t maxBody = 0;
    bool tooLarge = false;

    HttpResult result;
    std::FILE* file = nullptr;
    bool fileFailed = false;
    std::string fileError;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle goes first: it still refers to the share, the mime parts and the lists, and
    // curl refuses to free a share that is in use.
    ~Transfer() {
        if (file) std::fclose(file);
        if (easy) curl_easy_cleanup(easy);
        if (share) curl_share_cleanup(share);
        if (mime) curl_mime_free(mime);
        if (headerList) curl_slist_free_all(headerList);
        if (resolveList) curl_slist_free_all(resolveList);
    }

    bool Aborted() const { return call && call->aborted.load(); }

    // True when bytes past this length would go to memory, not to the download file.
    bool PastCap(std::int64_t length) {
        // The limit itself is allowed: with maxBody 1000, a length of 1000 passes and 1001 is
        // refused. A 2xx reply to a download goes to the file and has no cap, but its error
        // replies go to memory and do.
        if (length <= maxBody) return false;
        if (request.download) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200 && status < 300) return false;
        }
        tooLarge = true;
        return true;
    }

    // A forced download starts the file anew; otherwise new bytes are appended to what is there.
    // The error text is taken at once, before another call can change errno.
    bool OpenFile() {
        const auto& d = *request.download;
        file = std::fopen(d.path.c_str(), d.forced ? "wb" : "ab");
        if (!file) {
            fileFailed = true;
            fileError = "open " + d.path + ": " + std::strerror(errno);
        }
        return file != nullptr;
    }

    // Merges progress reports: at most one post is waiting at a time, and it reads the newest
    // counters when it runs. Ten chunks that arrive before the main thread gets to it give one
    // callback with the sum of all ten. A blocking request has no HttpCall, so it reports directly
    // on its own thread.
    void ReportProgress() {
        const auto& d = *request.download;
        if (!d.onProgress) return;
        if (blocking) {
            d.onProgress(HttpDownloadProgress{result.downloaded, result.contentLength});
            return;
        }
        // Stored before the flag is tested: if a post is already waiting, it will see these
        // values.
        call->received = result.downloaded;
        call->total = result.contentLength;
        if (call->progressPending.exchange(true)) return;
        MainThread::Post([c = call, cb = d.onProgress] {
            std::lock_guard lock(c->mutex);
            // completed is set under the same mutex, so no progress follows the completion.
            if (c->aborted || c->completed) return;
            // Cleared before the counters are read, so a chunk that arrives from here on posts
            // again and is not lost.
            c->progressPending = false;
            cb(HttpDownloadProgress{c->received.load(), c->total.load()});
        });
    }
};

// curl calls this once per header line. Returning anything but len makes curl stop with a write
// error, which Finish replaces with the real reason.
size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * count;
    std::string_view line = Trim(std::string_view(buffer, len));
    if (line.substr(0, 5) == "HTTP/") {
        // A new status line (after a redirect or "100 Continue"): only the final reply's headers count.
        t->result.headers.clear();
        t->result.contentLength = -1;
        t->result.responded = true;
        return len;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return len;
    std::string_view name = Trim(line.substr(0, colon));
    std::string_view value = Trim(line.substr(colon + 1));
    t->result.headers.emplace_back(std::string(name), std::string(value));
    // The first valid length of a reply counts. The number must fill the whole value: "12x" leaves
    // the length at -1, unknown.
    if (t->result.contentLength < 0 && EqualsNoCase(name, "content-length")) {
        std::int64_t n = -1;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec == std::errc() && end == value.data() + value.size() && n >= 0) t->result.contentLength = n;
        // Refused before the body arrives (a HEAD reply announces a body it never sends).
        if (t->result.contentLength >= 0 && t->request.method != HttpMethod::Head && t->PastCap(t->result.contentLength))
            return 0;
    }
    return len;
}

// Sorts body bytes by status: a 2xx reply to a download goes to the file, anything else to
// result.body under the cap. So an error page never ends up in the download file. A return of 0
// makes curl end the transfer.
size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * count;
    if (t->Aborted()) return 0;
    if (t->request.download) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status < 300) {
            // Opened at the first byte, so a failed request leaves an existing file untouched.
            if (!t->file && !t->OpenFile()) return 0;
            if (std::fwrite(data, 1, len, t->file) != len) {
                t->fileFailed = true;
                t->fileError = "write " + t->request.download->path + ": " + std::strerror(errno);
                return 0;
            }
            t->result.downloaded += static_cast<std::int64_t>(len);
            t->ReportProgress();
            return len;
        }
    }
    // Checked before appending. This catches replies that announce no length, or whose data grows
    // beyond it.
    if (t->PastCap(static_cast<std::int64_t>(t->result.body.size() + len))) return 0;
    t->result.body.append(data, len);
    return len;
}

// Asks the resolver for a fixed address and builds curl's host:port:address entry. Host "cdn" over
// https gives "cdn:443:" and then the address. No resolver, no answer, an empty answer or a URL
// that does not parse means no pin, and the request goes on without one. The host of the request's
// own URL is looked up, not the hosts of later redirects.
std::optional<std::string> PinFor(const std::string& url) {
    HttpClient::Resolver resolver;
    {
        auto& h = TheHooks();
        std::lock_guard lock(h.mutex);
        resolver = h.resolver;
    }
    if (!resolver) return std::nullopt;
    CURLU* u = curl_url();
    std::optional<std::string> entry;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        char* port = nullptr;
        // The flag fills in the scheme's usual port when the URL names none.
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            if (auto address = resolver(host); address && !address->empty())
                entry = std::string(host) + ":" + port + ":" + *address;
        }
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return entry;
}

// Sets every option of the easy handle. False (with result filled) when the
// request cannot even be set up.
bool Configure(Transfer& t, const HttpClientOptions& options) {
    GlobalInit();
    t.easy = curl_easy_init();
    if (!t.easy) {
        t.result.failure = HttpFailure::Other;
        t.result.error = "transfer: cannot create a handle";
        return false;
    }
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // Limits the first URL and, with the next option, redirects too: a reply cannot lead the
    // client to a file or another protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which does not work with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The request's file wins over the client's; if both are empty, curl's default certificates
    // apply.
    const std::string& ca = !r.caFile.empty() ? r.caFile : options.caFile;
    if (!ca.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    t.timeout = r.timeoutSeconds.value_or(options.timeoutSeconds);
    t.connectTimeout = r.connectTimeoutSeconds.value_or(options.connectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ToMillis(t.timeout));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ToMillis(t.connectTimeout));
    // The client's option wins over the setting.
    t.maxBody = options.maxReplyBytes.value_or(
        Settings::Main().GetInt64("http.maxReplyBytes", HttpClientOptions::kDefaultMaxReplyBytes));
    // curl needs both values: it gives up when the speed stays below the limit for that many
    // seconds.
    if (r.lowSpeedBytesPerSecond > 0 && r.lowSpeedSeconds > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, r.lowSpeedBytesPerSecond);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, r.lowSpeedSeconds);
    }
    // Finish reads this text after the transfer, so the buffer belongs to the Transfer.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // Run uses this pointer to get from a finished handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (!options.userAgent.empty() && !HasHeader(r.headers, "User-Agent"))
        curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());

    // Headers added here, not by the caller; they join the list after the caller's own.
    HttpHeaders extra;
    switch (r.method) {
        case HttpMethod::Get:
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::Head:
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
            break;
        case HttpMethod::Post:
        case HttpMethod::Put:
        case HttpMethod::Delete:
        case HttpMethod::Patch: {
            // CUSTOMREQUEST replaces just the method word; the body options below make curl send
            // the data.
            if (r.method == HttpMethod::Post) curl_easy_setopt(e, CURLOPT_POST, 1L);
            else curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, std::string(HttpMethodName(r.method)).c_str());
            bool multipart = false;
            // A single binary field turns the whole form into multipart. A body that is not empty
            // takes precedence over any form.
            for (const auto& f : r.form) multipart = multipart || f.binary;
            if (r.body.empty() && multipart) {
                t.mime = curl_mime_init(e);
                for (const auto& f : r.form) {
                    curl_mimepart* part = curl_mime_addpart(t.mime);
                    curl_mime_name(part, f.name.c_str());
                    // The explicit size lets a value contain zero bytes; curl makes its own copy.
                    curl_mime_data(part, f.value.data(), f.value.size());
                    if (f.binary) {
                        // A binary field without a file name is sent under its field name.
                        curl_mime_filename(part, f.fileName.empty() ? f.name.c_str() : f.fileName.c_str());
                        curl_mime_type(part, f.contentType.empty() ? "application/octet-stream" : f.contentType.c_str());
                    }
                }
                curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
            } else if (r.body.empty() && !r.form.empty()) {
                // Fields a=1 and b=2 give "a=1&b=2".
                for (const auto& f : r.form) {
                    if (!t.formBody.empty()) t.formBody += '&';
                    t.formBody += UrlEncode(f.name) + "=" + UrlEncode(f.value);
                }
                // formBody must be complete by now, since curl keeps the pointer and growing the
                // string could move it.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.formBody.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.formBody.c_str());
                if (!HasHeader(r.headers, "Content-Type"))
                    extra.emplace_back("Content-Type", "application/x-www-form-urlencoded");
            } else if (r.method != HttpMethod::Delete || !r.body.empty()) {
                // Set even for an empty body: without POSTFIELDS, curl would ask its read callback
                // for data, by default from standard input. A DELETE without a body skips this and
                // sends none. The size is explicit because the body may hold zero bytes.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            }
            break;
        }
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    if (!HasHeader(r.headers, "Expect")) extra.emplace_back("Expect", "");
    for (const HttpHeaders* list : std::initializer_list<const HttpHeaders*>{&r.headers, &extra}) {
        for (const auto& [name, value] : *list) {
            // "Name;" sends a header with an empty value; "Name:" would remove it.
            std::string line = value.empty() ? name + (name == "Expect" ? ":" : ";") : name + ": " + value;
            // curl copies the line, so the temporary string may go.
            t.headerList = curl_slist_append(t.headerList, line.c_str());
        }
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    for (const auto& entry : r.resolve) t.resolveList = curl_slist_append(t.resolveList, entry.c_str());
    if (auto pin = PinFor(r.url)) t.resolveList = curl_slist_append(t.resolveList, pin->c_str());
    if (t.resolveList) {
        // A pin holds for this request only: its own DNS cache and its own
        // connection, so neither leaks into later requests to the same host.
        t.share = curl_share_init();
        // Only this handle uses the share, so it needs no lock callbacks.
        curl_share_setopt(t.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_easy_setopt(e, CURLOPT_SHARE, t.share);
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(e, CURLOPT_RESOLVE, t.resolveList);
    }
    return true;
}

// Groups curl's codes by the step that failed. A write error comes from our own callbacks
// returning 0; Finish looks at tooLarge and fileFailed before it gets here. A reply that is empty
// or cut short counts as Receive.
HttpFailure FailureOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::Scheme;
        case CURLE_URL_MALFORMAT: return HttpFailure::Url;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::Resolve;
        case CURLE_COULDNT_CONNECT: return HttpFailure::Connect;
        case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Timeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED: return HttpFailure::Tls;
        case CURLE_SEND_ERROR: return HttpFailure::Send;
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return HttpFailure::Receive;
        case CURLE_WRITE_ERROR: return HttpFailure::Write;
        default: return HttpFailure::Other;
    }
}

// Drops trailing zeros: 30.0 gives "30 s", 2.5 gives "2.5 s".
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

// Fills the result from the finished handle.
void Finish(Transfer& t, CURLcode code) {
    HttpResult& res = t.result;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    res.status = static_cast<int>(status);
    res.responded = res.responded || status > 0;
    curl_off_t totalUs = 0;
    curl_easy_getinfo(t.easy, CURLINFO_TOTAL_TIME_T, &totalUs);
    res.elapsedSeconds = static_cast<double>(totalUs) / 1e6;
    char* effective = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) res.effectiveUrl = effective;
    // Falls back on curl's figure when OnHeader found no usable length; -1 stays when curl has
    // none either.
    if (res.contentLength < 0) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            res.contentLength = static_cast<std::int64_t>(length);
    }
    bool success = status >= 200 && status < 300;
    if (t.request.download && code == CURLE_OK && success && !t.file) t.OpenFile();  // empty body: the file still exists
    if (t.file) {
        // fclose writes out what is still buffered, so a full disk may show up only here. Closing
        // before the result is delivered also lets the completion open the finished file.
        if (std::fclose(t.file) != 0 && !t.fileFailed) {
            t.fileFailed = true;
            t.fileError = "close " + t.request.download->path + ": " + std::strerror(errno);
        }
        t.file = nullptr;
    }

    // The order matters: our own refusals end in a plain write error from curl, so they are tested
    // before the code.
    if (t.fileFailed) {
        res.failure = HttpFailure::Write;
        res.error = "write: " + t.fileError;
    } else if (t.tooLarge) {
        res.failure = HttpFailure::TooLarge;
        // The part already received is released, so nobody takes it for a whole reply.
        res.body.clear();
        res.body.shrink_to_fit();
        res.error = "reply too large: more than " + std::to_string(t.maxBody) + " bytes; refused";
        Log::Warning("http: " + t.request.url + ": reply refused, larger than " + std::to_string(t.maxBody) +
                     " bytes (http.maxReplyBytes)");
    } else if (code != CURLE_OK) {
        res.failure = FailureOf(code);
        // curl leaves the buffer empty when it has no details; the general text for the code then
        // serves.
        std::string detail = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        if (res.failure == HttpFailure::Timeout) {
            // A reused keep-alive connection reports a connect time of 0 too:
            // only a request that was never sent timed out connecting.
            curl_off_t connectUs = 0;
            long requestBytes = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectUs);
            curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &requestBytes);
            if (connectUs == 0 && requestBytes == 0)
                res.error = "timeout: connect did not finish within " + Seconds(t.connectTimeout) + " (" + detail + ")";
            else
                res.error = "timeout: no complete reply within " + Seconds(t.timeout) + " (" + detail + ")";
        } else {
            res.error = std::string(HttpFailureStep(res.failure)) + ": " + detail;
        }
    } else if (!success) {
        // The body stays in the result, so the caller can read the server's explanation. With
        // redirects off, a 3xx reply ends here too.
        res.failure = HttpFailure::HttpStatus;
        res.error = "http status: " + std::to_string(status);
    }
    res.ok = res.failure == HttpFailure::None;
}

// A request for a local file: its path, when the request allows local files
// and the URL is "file://" + path or has no scheme at all.
std::optional<std::string> LocalPath(const HttpRequest& r) {
    if (!r.localFiles || r.url.empty()) return std::nullopt;
    constexpr std::string_view kFile = "file://";
    if (r.url.size() >= kFile.size()) {
        bool file = true;
        for (std::size_t i = 0; i < kFile.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(r.url[i])) != kFile[i]) file = false;
        if (file) return r.url.substr(kFile.size());
    }
    // Another scheme belongs to curl, which accepts http and https.
    if (r.url.find("://") != std::string::npos) return std::nullopt;
    return r.url;
}

// Reads the file into the result; a read counts as a 200 reply.
void ReadLocalFile(const std::string& path, HttpResult& res) {
    // With ec, a missing path or a directory gives false instead of an exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        res.failure = HttpFailure::Other;
        res.error = "file: not a readable file: " + path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a file that exists but could not be opened: the stream has failed without reaching
    // an end.
    if (!in && !in.eof()) {
        res.failure = HttpFailure::Other;
        res.error = "file: read " + path;
        return;
    }
    res.ok = true;
    res.responded = true;
    res.status = 200;
    res.contentLength = static_cast<std::int64_t>(body.size());
    res.body = std::move(body);
    res.effectiveUrl = "file://" + path;
}

// Takes the finished Transfer and destroys it, with its curl handle, on the calling thread. The
// post carries only the result, the callback and the few request fields it needs. It stays silent
// if the request was aborted, checked here and again when the post runs, since an abort may come
// in between.
void Deliver(std::unique_ptr<Transfer> t, std::shared_ptr<std::atomic<bool>> alive) {
    if (t->Aborted()) return;
    // Shared, so copying the posted function does not copy the body.
    auto result = std::make_shared<HttpResult>(std::move(t->result));
    MainThread::Post([call = t->call, alive = std::move(alive), completion = std::move(t->completion),
                      owner = t->request.owner, result, method = t->request.method, url = t->request.url] {
        // Held while the callbacks run, so an abort from another thread waits for them to end.
        std::lock_guard lock(call->mutex);
        // alive turns false when the client is destroyed; replies still queued are then dropped,
        // for the tracker as well.
        if (call->aborted || !alive->load()) return;
        // Set before any callback, so a progress post still waiting does nothing.
        call->completed = true;
        HttpClient::Tracker tracker;
        {
            auto& h = TheHooks();
            std::lock_guard hooksLock(h.mutex);
            tracker = h.tracker;
        }
        if (tracker)
            tracker(HttpRecord{method, url, result->status, result->ok, result->failure, result->error, result->elapsedSeconds});
        // The tracker has already been told: it also sees requests whose owner is gone, while
        // their completion is skipped.
        if (owner && owner->expired()) return;
        if (completion) completion(*result);
    });
}

}  // namespace

// What the client and its worker thread share. The mutex guards toAdd, toRemove and stop; other
// threads leave their wishes there and call Wake. While the worker runs, it alone works on the
// multi handle, apart from the wakeup.
struct HttpClient::Core {
    HttpClientOptions options;
    CURLM* multi = nullptr;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> toAdd;
    std::vector<std::uint64_t> toRemove;
    bool stop = false;

    std::atomic<int> inFlight{0};
    // Cancelling goes by id, not by address: an id is not used again, so a late cancel cannot hit
    // a newer transfer.
    std::atomic<std::uint64_t> nextId{1};
    std::thread thread;

    // The one multi call that curl allows from another thread while the worker is using the
    // handle.
    void Wake() { curl_multi_wakeup(multi); }

    // The worker loop: take the queues, add, remove, let curl work, collect what is done, then
    // sleep. Transfers in active are owned by this thread alone, so no lock is needed past the
    // swap.
    void Run() {
        std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> active;
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> adds;
            std::vector<std::uint64_t> removes;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                adds.swap(toAdd);
                removes.swap(toRemove);
            }
            for (auto& t : adds) {
                // Aborted before it started. Its cancel may still be in toRemove, but it finds
                // nothing there, so the request is counted out once.
                if (t->Aborted()) {
                    --inFlight;
                    continue;
                }
                if (CURLMcode rc = curl_multi_add_handle(multi, t->easy); rc != CURLM_OK) {
                    t->result.failure = HttpFailure::Other;
                    t->result.error = std::string("transfer: ") + curl_multi_strerror(rc);
                    --inFlight;
                    Deliver(std::move(t), alive);
                    continue;
                }
                // Read first, since t is empty after the move.
                auto id = t->id;
                active.emplace(id, std::move(t));
            }
            // Comes after the adds, so a request sent and cancelled within one round is found. An
            // id that is unknown by now belongs to a request that has already ended.
            for (auto id : removes) {
                auto it = active.find(id);
                if (it == active.end()) continue;
                curl_multi_remove_handle(multi, it->second->easy);
                active.erase(it);
                --inFlight;
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                // Read before the handle is removed, because removal makes msg invalid.
                CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, msg->easy_handle);
                if (!raw) continue;
                auto it = active.find(raw->id);
                if (it == active.end()) continue;
                auto t = std::move(it->second);
                active.erase(it);
                Finish(*t, code);
                // Counted out before the completion is posted, so a completion does not see its
                // own request in InFlight.
                --inFlight;
                Deliver(std::move(t), alive);
            }
            // Sleeps until a socket is ready, curl has a timer due, Wake is called or a second has
            // passed. A Wake that comes before the sleep is remembered and ends it at once.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // curl wants handles detached from the multi handle before they are cleaned up. Requests
        // stopped this way get no completion.
        for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
        active.clear();
    }
};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)), core_(std::make_shared<Core>()) {
    GlobalInit();
    core_->options = options_;
    core_->multi = curl_multi_init();
    // Started last, when the multi handle is in place. The plain pointer is enough because the
    // destructor joins the thread before it lets go of Core.
    core_->thread = std::thread([core = core_.get()] { core->Run(); });
}

HttpClient::~HttpClient() {
    // First, so completions already posted are dropped from here on.
    core_->alive->store(false);
    {
        std::lock_guard lock(core_->mutex);
        core_->stop = true;
    }
    core_->Wake();
    if (core_->thread.joinable()) core_->thread.join();
    // These never reached the multi handle, so destroying them is enough. The multi handle goes
    // last, when no transfer is left in it.
    core_->toAdd.clear();
    curl_multi_cleanup(core_->multi);
    core_->multi = nullptr;
}

// Reports each failure through the completion, also when the request could not be set up. A local
// file is read right here on the calling thread, and its result is posted like any other. In both
// cases the handle has no cancel; an abort then works through the flag alone.
HttpRequestHandle HttpClient::Send(HttpRequest request, Completion completion) {
    auto call = std::make_shared<detail::HttpCall>();
    auto t = std::make_unique<Transfer>();
    t->id = core_->nextId++;
    t->request = std::move(request);
    t->completion = std::move(completion);
    t->call = call;
    if (auto path = LocalPath(t->request)) {
        ReadLocalFile(*path, t->result);
        Deliver(std::move(t), core_->alive);
        return HttpRequestHandle(call);
    }
    if (!Configure(*t, options_)) {
        Deliver(std::move(t), core_->alive);
        return HttpRequestHandle(call);
    }
    // Weak, so a handle kept after the client is gone does not hold Core, and its cancel does
    // nothing.
    std::weak_ptr<Core> weak = core_;
    call->cancel = [weak, id = t->id] {
        if (auto core = weak.lock()) {
            {
                std::lock_guard lock(core->mutex);
                core->toRemove.push_back(id);
            }
            core->Wake();
        }
    };
    // Counted before it is queued: the worker might otherwise finish it first and take the count
    // below zero.
    ++core_->inFlight;
    {
        std::lock_guard lock(core_->mutex);
        core_->toAdd.push_back(std::move(t));
    }
    core_->Wake();
    return HttpRequestHandle(call);
}

int HttpClient::InFlight() const { return core_->inFlight.load(); }

// Runs on the calling thread without Core or the main thread, so neither the tracker nor a
// completion is called. The Transfer has no HttpCall and cannot be aborted.
HttpResult HttpClient::PerformBlocking(const HttpRequest& request, const HttpClientOptions& options) {
    Transfer t;
    t.request = request;
    t.blocking = true;
    if (auto path = LocalPath(request)) {
        ReadLocalFile(*path, t.result);
        return t.result;
    }
    if (!Configure(t, options)) return t.result;
    CURLcode code = curl_easy_perform(t.easy);
    Finish(t, code);
    return std::move(t.result);
}

// The options are read at the first call, when the client is made; SetSharedOptions has no effect
// on it afterwards.
HttpClient& HttpClient::Shared() {
    static HttpClient* client = [] {
        auto& h = TheHooks();
        HttpClientOptions options;
        {
            std::lock_guard lock(h.mutex);
            options = h.sharedOptions;
        }
        return new HttpClient(std::move(options));  // lives until exit
    }();
    return *client;
}

void HttpClient::SetSharedOptions(HttpClientOptions options) {
    auto& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.sharedOptions = std::move(options);
}

// Called on the thread that sends the request, while it is being configured. An empty function
// turns pinning off.
void HttpClient::SetResolver(Resolver resolver) {
    auto& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.resolver = std::move(resolver);
}

// Called on the main thread just before the completion, for successes and failures alike.
void HttpClient::SetTracker(Tracker tracker) {
    auto& h = TheHooks();
    std::lock_guard lock(h.mutex);
    h.tracker = std::move(tracker);
}

}  // namespace engine
