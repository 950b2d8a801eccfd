/*
 * Supplies the text for method and failure values, builds requests and looks up reply headers. The
 * factories fill a fresh request and return it by value; the chained setters change the request
 * they are called on and return a reference to it, so a chain must start from an object that
 * outlives its use. Nothing is checked or sent at this point.
 */
#include "engine/http/HttpRequest.h"

#include <cctype>

#include "engine/http/HttpResult.h"

namespace engine {

std::string_view HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Head: return "HEAD";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Put: return "PUT";
        case HttpMethod::Delete: return "DELETE";
        case HttpMethod::Patch: return "PATCH";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "GET";
}

std::string_view HttpFailureStep(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::None: return "";
        case HttpFailure::Url: return "url";
        case HttpFailure::Scheme: return "scheme";
        case HttpFailure::Resolve: return "resolve";
        case HttpFailure::Connect: return "connect";
        case HttpFailure::Tls: return "tls";
        case HttpFailure::Timeout: return "timeout";
        case HttpFailure::Send: return "send";
        case HttpFailure::Receive: return "receive";
        case HttpFailure::Write: return "write";
        case HttpFailure::HttpStatus: return "http status";
        case HttpFailure::TooLarge: return "reply too large";
        case HttpFailure::Other: return "transfer";
    }
    // An out-of-range value gets the same text as Other.
    return "transfer";
}

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Get;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::Head(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Head;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::PostJson(std::string url, std::string json) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.body = std::move(json);
    // Goes in first, so headers added later through Header() follow it on the wire.
    r.headers.emplace_back("Content-Type", "application/json");
    return r;
}

HttpRequest HttpRequest::PostForm(std::string url, std::vector<HttpFormField> fields) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.form = std::move(fields);
    return r;
}

HttpRequest& HttpRequest::Header(std::string name, std::string value) {
    // Appends without looking for the name, so setting a header twice leaves two entries.
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::Field(std::string name, std::string value) {
    // The form counts only while body is empty, so a field added to a PostJson request with a
    // non-empty body has no effect.
    form.push_back(HttpFormField{std::move(name), std::move(value), {}, {}, false});
    return *this;
}

HttpRequest& HttpRequest::Part(std::string name, std::string bytes, std::string fileName, std::string contentType) {
    form.push_back(HttpFormField{std::move(name), std::move(bytes), std::move(fileName), std::move(contentType), true});
    return *this;
}

HttpRequest& HttpRequest::Timeout(double seconds) {
    timeoutSeconds = seconds;
    return *this;
}

HttpRequest& HttpRequest::ConnectTimeout(double seconds) {
    connectTimeoutSeconds = seconds;
    return *this;
}

// The first match wins, and a header with an empty value still yields a string, not nullopt.
std::optional<std::string> HttpResult::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // Equal lengths also keep name[i] in range below.
        if (key.size() != name.size()) continue;
        bool same = true;
        // The casts matter: tolower is undefined for negative char values other than EOF.
        for (std::size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return value;
    }
    return std::nullopt;
}

}  // namespace engine
