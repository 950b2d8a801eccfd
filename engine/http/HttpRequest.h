#pragma once
// What to send: method, URL (query already in it), headers in the order they
// go on the wire, body or form, time-outs, download target and pinning.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The client's numbering; callers above rely on these values.
enum class HttpMethod { Get = 0, Head = 1, Post = 2, Put = 3, Delete = 4, Patch = 5 };

std::string_view HttpMethodName(HttpMethod method);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One form entry. A text field has no file name; a binary part carries one
// (and a content type) and turns the whole form into multipart/form-data.
struct HttpFormField {
    std::string name;
    std::string value;         // bytes for a binary part
    std::string fileName;      // empty: plain field
    std::string contentType;   // binary parts only; empty: application/octet-stream
    bool binary = false;
};

struct HttpDownloadProgress {
    std::int64_t received = 0;
    std::int64_t total = -1;   // -1 while no content length is known
};

// Streams a 2xx reply body into a file instead of memory.
struct HttpDownload {
    std::string path;
    // Truncate what the file holds before the first fragment; otherwise
    // fragments are appended to it.
    bool forced = true;
    // Main thread; coalesced (at most one pending at a time). Not called
    // after the request was aborted.
    std::function<void(const HttpDownloadProgress&)> onProgress;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    HttpHeaders headers;                 // sent in this order
    std::string body;                    // raw body (POST/PUT/PATCH)
    std::vector<HttpFormField> form;     // form fields, in order; used when body is empty
    std::optional<double> timeoutSeconds;         // whole request; unset: the client's default
    std::optional<double> connectTimeoutSeconds;  // connect phase; unset: the client's default
    // Abort when fewer than lowSpeedBytesPerSecond arrive for lowSpeedSeconds
    // in a row (both above 0; a "timeout:" failure). Off by default.
    long lowSpeedBytesPerSecond = 0;
    long lowSpeedSeconds = 0;
    bool followRedirects = true;         // only ever to http/https
    // Read a "file://" URL or a path without a scheme from the local disk
    // (a GET, body in memory). Off: only http and https, as for every
    // address that comes from elsewhere.
    bool localFiles = false;
    std::optional<HttpDownload> download;
    // "host:port:address" entries (CURLOPT_RESOLVE): the URL text stays as it is.
    std::vector<std::string> resolve;
    std::string caFile;                  // extra trust anchor; empty: client default
    // When set, the completion is dropped once this owner is gone.
    std::optional<std::weak_ptr<const void>> owner;

    static HttpRequest Get(std::string url);
    static HttpRequest Head(std::string url);
    static HttpRequest PostJson(std::string url, std::string json);
    static HttpRequest PostForm(std::string url, std::vector<HttpFormField> fields);

    HttpRequest& Header(std::string name, std::string value);
    HttpRequest& Field(std::string name, std::string value);
    HttpRequest& Part(std::string name, std::string bytes, std::string fileName, std::string contentType);
    HttpRequest& Timeout(double seconds);
    HttpRequest& ConnectTimeout(double seconds);
};

}  // namespace engine
