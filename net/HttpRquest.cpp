/*
 * Builds GET and POST requests from a URL, parameters and a header table, sends them through
 * Dispatch, and turns each result into log lines and a callback. Dispatch gives every completion a
 * copy of the request next to the result, so the logs can name the URL that was sent. The GET path
 * is shared in SendGet, while each POST form has its own completion and its own answer to failure.
 * The settings shared between calls are the static client and, for HttpPost2,
 * AllState::ConnectState.
 */
#include "net/HttpRquest.h"

#include "engine/http/UrlEncode.h"
#include "net/HttpDoor.h"

HttpRquest& HttpRquest::Instance() {
    // Built on the first call; the language makes this initialisation happen once even if threads
    // race to it.
    static HttpRquest instance;
    return instance;
}

std::string HttpRquest::BuildGetUrl(const std::string& url, const std::optional<TextTable>& parms) {
    if (!parms) return url;
    // The plain text first, so the trailing trim acts exactly on what the
    // caller passed; then only the kept part is encoded.
    struct Piece {
        std::string text;
        bool literal;
    };
    // Keys and values are kept apart from the separators, since "=" and "&" must reach the URL
    // unencoded while the same characters inside a value must be encoded.
    std::vector<Piece> pieces;
    for (const auto& [k, v] : *parms) {
        pieces.push_back({k, false});
        pieces.push_back({"=", true});
        pieces.push_back({v, false});
        pieces.push_back({"&", true});
    }
    std::size_t total = 0;
    for (const auto& p : pieces) total += p.text.size();
    std::string raw;
    raw.reserve(total);
    for (const auto& p : pieces) raw += p.text;
    // Counts the plain characters that survive the trim. For a=1 and b="x " the raw text is
    // "a=1&b=x &", nine characters, and keep ends at 7, leaving "a=1&b=x". Blanks and "&" that end
    // the last value go too. An empty table gives keep 0, so the result is the URL with a bare
    // "?".
    std::size_t keep = raw.size();
    while (keep > 0 && (raw[keep - 1] == ' ' || raw[keep - 1] == '&')) --keep;
    std::string out = url + "?";
    std::size_t pos = 0;
    for (const auto& p : pieces) {
        if (pos >= keep) break;
        // Shortens the piece that straddles the cut; in the example above "x " has one character
        // left. Cutting before encoding means a percent sequence is never split.
        std::size_t n = std::min(p.text.size(), keep - pos);
        out += p.literal ? p.text.substr(0, n) : engine::UrlEncode(std::string_view(p.text).substr(0, n));
        // Advances by the plain length, not the encoded one, because keep counts plain characters.
        pos += p.text.size();
    }
    return out;
}

void HttpRquest::AddHeaders(engine::HttpRequest& request, const std::optional<TextTable>& header) {
    if (!header) return;
    for (const auto& [k, v] : *header) request.Header(k, v);
}

void HttpRquest::Dispatch(engine::HttpRequest request, Done done) {
    // Copied in its own statement, because the request is moved away in the call below and the
    // evaluation order of arguments is not fixed.
    engine::HttpRequest copy = request;
    net::HttpDoor::Send(
        std::move(request),
        [copy = std::move(copy), done = std::move(done)](const engine::HttpResult& r) { done(copy, r); }, client);
}

std::shared_ptr<net::HttpFetch> HttpRquest::Fetch(engine::HttpRequest request) {
    return net::HttpDoor::Fetch(std::move(request), client);
}

void HttpRquest::LogFailure(const engine::HttpRequest& req, const engine::HttpResult& r) {
    // With no response there is no status or reply worth printing, so one line is enough.
    if (!r.responded) {
        engine::Log::Info("net is not content");
        return;
    }
    engine::Log::Info("failureCode:" + std::to_string(r.status));
    engine::Log::Info("failureUrl:" + req.url);
    engine::Log::Info("response:" + Message(r));
}

void HttpRquest::LogTypedFailure(const engine::HttpRequest& req, const engine::HttpResult& r) {
    if (!r.responded) {
        engine::Log::Info("net is not content");
        return;
    }
    // Status and URL share one prefix here, unlike in LogFailure, so they are told apart by their
    // order.
    engine::Log::Info("failure:" + std::to_string(r.status));
    engine::Log::Info("failure:" + req.url);
    engine::Log::Info("response:" + Message(r));
}

void HttpRquest::SendGet(const std::string& url, const std::optional<TextTable>& parms,
                         const std::optional<TextTable>& header, Done good, std::function<void()> after) {
    engine::HttpRequest request = engine::HttpRequest::Get(BuildGetUrl(url, parms));
    AddHeaders(request, header);
    engine::Log::Info(request.url);
    Dispatch(std::move(request), [good = std::move(good), after = std::move(after)](const engine::HttpRequest& req,
                                                                                   const engine::HttpResult& r) {
        if (!IsGood(r)) {
            LogFailure(req, r);
        } else {
            engine::Log::Info("IsSuccess:" + req.url);
            engine::Log::Info("response:" + r.body);
            // Called without a check, so good must not be empty; the callers pass lambdas that do
            // their own checking.
            good(req, r);
        }
        // Runs last, on success and failure alike. GetAsync and NewHttpGetAsync rely on this
        // order: good stores the value, then after completes the operation that readers wait on.
        if (after) after();
    });
}

void HttpRquest::NewHttpGet(const std::string& url, const std::optional<TextTable>& parms, TextCallback callback,
                            const std::optional<TextTable>& header) {
    // A failed request is only logged; the callback is not told.
    SendGet(url, parms, header, [callback](const engine::HttpRequest&, const engine::HttpResult& r) {
        if (callback) callback(r.body);
    });
}

void HttpRquest::NewHttpPose(const std::string& url, const std::optional<std::string>& parms,
                             MaybeTextCallback callback, const std::optional<TextTable>& header) {
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = url;
    if (parms) {
        engine::Log::Info("参数=" + *parms);
        request.body = *parms;
    }
    AddHeaders(request, header);
    Dispatch(std::move(request), [callback](const engine::HttpRequest& req, const engine::HttpResult& r) {
        if (IsGood(r)) {
            engine::Log::Info("NewHttpPose 成功 url=" + req.url + ",response=" + r.body);
            if (callback) callback(r.body);
            return;
        }
        if (r.responded)
            engine::Log::Info("NewHttpPose 失败 url=" + req.url + ",StatusCode=" + std::to_string(r.status) +
                              ",response=" + Message(r));
        else
            engine::Log::Info("net is not content");
        // None marks a failure, which keeps it distinct from a good reply with an empty body.
        if (callback) callback(std::nullopt);
    });
}

void HttpRquest::NewHttpPose2(const std::string& url, const std::optional<TextTable>& parms,
                              MaybeTextCallback callback, const std::optional<TextTable>& header) {
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = url;
    // Entries become form fields, where NewHttpPose sends its text as the body; no table means no
    // fields.
    if (parms)
        for (const auto& [k, v] : *parms) request.Field(k, v);
    AddHeaders(request, header);
    Dispatch(std::move(request), [callback](const engine::HttpRequest& req, const engine::HttpResult& r) {
        if (IsGood(r)) {
            engine::Log::Info("NewHttpPose2 成功 url=" + req.url + ",response=" + r.body);
            if (callback) callback(r.body);
            return;
        }
        // The callback comes before the log lines, the reverse of NewHttpPose, so anything it logs
        // appears ahead of the failure.
        if (callback) callback(std::nullopt);
        if (r.responded)
            engine::Log::Info("NewHttpPose 失败 url=" + req.url + ",StatusCode=" + std::to_string(r.status) +
                              ",response=" + Message(r));
        else
            engine::Log::Info("net is not content");
    });
}

void HttpRquest::HttpPost2(const std::string& url, const std::string& parms, RawCallback callback,
                           const std::optional<TextTable>& header) {
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = url;
    request.body = parms;
    AddHeaders(request, header);
    Dispatch(std::move(request), [callback](const engine::HttpRequest& req, const engine::HttpResult& r) {
        if (IsGood(r)) {
            engine::Log::Info("success:" + req.url);
            // The camera query returns passwords; the log filter leaves them out.
            engine::Log::Info("response:" + r.body);
            if (callback) callback(r.body, req, r);
            // Set after the callback, which therefore still sees the previous state. The failure
            // branches below leave the state alone and do not call back.
            AllState::ConnectState = 1;
            return;
        }
        if (!r.responded) {
            engine::Log::Info("net is not content");
            return;
        }
        // A response can be present although the transfer was not ok; this adds a line and the
        // status and reply are still logged.
        if (!r.ok) engine::Log::Info("网络断开了");
        engine::Log::Info("failure:" + std::to_string(r.status));
        engine::Log::Info(req.body);
        engine::Log::Info("failure:" + req.url);
        engine::Log::Info("response:" + Message(r));
    });
}
