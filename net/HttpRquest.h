#pragma once
// The shared HTTP wrapper most callers use with their own header table: it
// builds the URL, sends at once, and calls back on a good reply (a response
// with status 200), or also with none on a failure, by variant. The typed
// variants read the JSON reply into a record and keep AllState.ConnectState.
// Callbacks run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Log.h"
#include "engine/http/HttpClient.h"
#include "foundation/JsonHelper.h"
#include "net/AllState.h"
#include "net/HttpDoor.h"
#include "net/TextTable.h"

class HttpRquest {
public:
    using TextCallback = std::function<void(const std::string& text)>;
    using MaybeTextCallback = std::function<void(const std::optional<std::string>& text)>;
    using RawCallback =
        std::function<void(const std::string& text, const engine::HttpRequest&, const engine::HttpResult&)>;
    template <class T>
    using TypedCallback = std::function<void(const T&, const engine::HttpRequest&, const engine::HttpResult&)>;
    using BinaryParts = std::vector<std::pair<std::string, std::string>>;   // name -> bytes

    static HttpRquest& Instance();

    std::string baseUrl;
    bool isShowInfo = false;
    // Test seam: the client this wrapper's sends go through; null: the shared one.
    static inline engine::HttpClient* client = nullptr;

    // Sends `request` as it is through this wrapper's client (no logging, no
    // reply check); a routine awaits the fetch's operation.
    std::shared_ptr<net::HttpFetch> Fetch(engine::HttpRequest request);

    void NewHttpGet(const std::string& url, const std::optional<TextTable>& parms, TextCallback callback,
                    const std::optional<TextTable>& header = std::nullopt);
    void NewHttpPose(const std::string& url, const std::optional<std::string>& parms, MaybeTextCallback callback,
                     const std::optional<TextTable>& header = std::nullopt);
    void NewHttpPose2(const std::string& url, const std::optional<TextTable>& parms, MaybeTextCallback callback,
                      const std::optional<TextTable>& header = std::nullopt);
    void HttpPost2(const std::string& url, const std::string& parms, RawCallback callback,
                   const std::optional<TextTable>& header = std::nullopt);

    template <class T>
    void HttpGet(const std::string& url, const std::optional<TextTable>& parms, TypedCallback<T> callback,
                 const std::optional<TextTable>& header = std::nullopt) {
        SendGet(url, parms, header, [callback](const engine::HttpRequest& req, const engine::HttpResult& r) {
            std::optional<T> value = Read<T>(r.body);
            if (value && callback) callback(*value, req, r);
        });
    }

    // Form fields.
    template <class T>
    void HttpPost(const std::string& url, const TextTable& parms, TypedCallback<T> callback,
                  const std::optional<TextTable>& header = std::nullopt) {
        engine::Log::Info("发送1");
        engine::HttpRequest request;
        request.method = engine::HttpMethod::Post;
        request.url = url;
        engine::Log::Info("发送2");
        if (header) {
            engine::Log::Info("发送7");
            AddHeaders(request, header);
            engine::Log::Info("发送8");
        }
        if (!parms.Empty()) engine::Log::Info("发送9");
        for (const auto& [k, v] : parms) request.Field(k, v);
        engine::Log::Info("发送10");
        Dispatch(std::move(request), [callback](const engine::HttpRequest& req, const engine::HttpResult& r) {
            engine::Log::Info("发送3");
            if (r.responded) engine::Log::Info("发送4");
            if (!IsGood(r)) {
                engine::Log::Info("发送6");
                LogTypedFailure(req, r);
                return;
            }
            engine::Log::Info("发送5");
            engine::Log::Info("success:" + req.url);
            engine::Log::Info("response:" + r.body);
            std::optional<T> value = Read<T>(r.body);
            if (value && callback) callback(*value, req, r);
        });
        engine::Log::Info("发送11");
    }

    // Binary parts first, then the headers, then the form fields.
    template <class T>
    void HttpPost(const std::string& url, const TextTable& parms, const BinaryParts& bparms, TypedCallback<T> callback,
                  const TextTable& header) {
        engine::HttpRequest request;
        request.method = engine::HttpMethod::Post;
        request.url = url;
        for (const auto& [name, bytes] : bparms) request.Part(name, bytes, name, "application/octet-stream");
        AddHeaders(request, header);
        for (const auto& [k, v] : parms) request.Field(k, v);
        Dispatch(std::move(request), [callback](const engine::HttpRequest& req, const engine::HttpResult& r) {
            if (!IsGood(r)) {
                LogTypedFailure(req, r);
                return;
            }
            engine::Log::Info("success:" + req.url);
            engine::Log::Info("response:" + r.body);
            std::optional<T> value = Read<T>(r.body);
            if (value && callback) callback(*value, req, r);
        });
    }

    // JSON body; `action` (may be empty) runs after every outcome, and
    // AllState.ConnectState tells the panel how it went.
    template <class T>
    void HttpPost(const std::string& url, const std::string& parms, TypedCallback<T> callback,
                  std::function<void()> action, const std::optional<TextTable>& header = std::nullopt) {
        engine::HttpRequest request;
        request.method = engine::HttpMethod::Post;
        request.url = url;
        request.body = parms;
        AddHeaders(request, header);
        Dispatch(std::move(request), [callback, action, parms](const engine::HttpRequest& req,
                                                                const engine::HttpResult& r) {
            if (!r.responded) {
                engine::Log::Info("net is not content");
                AllState::ConnectState = 2;
                if (action) action();
                return;
            }
            if (IsGood(r)) {
                engine::Log::Info("success:" + req.url);
                engine::Log::Info("response:" + r.body);
                try {
                    T value = JsonHelper::ToObject<T>(std::optional<std::string_view>(r.body));
                    if (callback) callback(value, req, r);
                } catch (const std::exception&) {
                    engine::Log::Error("解析失败：" + r.body);
                    if (action) action();
                    return;
                }
                AllState::ConnectState = 1;
                if (action) action();
                return;
            }
            if (!r.ok) {
                engine::Log::Info("网络断开了");
                AllState::ConnectState = 2;
            }
            engine::Log::Info("failure:" + std::to_string(r.status));
            engine::Log::Info(parms);
            engine::Log::Info("failure:" + req.url + "  " + parms);
            engine::Log::Info("response:" + Message(r));
            AllState::ConnectState = 2;
            if (action) action();
        });
    }

    // What a routine awaits: `value` is the read reply (none on any failure)
    // once the operation is done.
    template <class T>
    struct Reply : engine::AsyncOperation {
        std::optional<T> value;
    };

    // HttpGet<T> as an operation: the same request and logging; completes
    // after every outcome.
    template <class T>
    std::shared_ptr<Reply<T>> GetAsync(const std::string& url, const std::optional<TextTable>& parms,
                                       const std::optional<TextTable>& header = std::nullopt) {
        auto reply = std::make_shared<Reply<T>>();
        SendGet(
            url, parms, header,
            [reply](const engine::HttpRequest&, const engine::HttpResult& r) { reply->value = Read<T>(r.body); },
            [reply] { reply->Complete(); });
        return reply;
    }

    // NewHttpGet as an operation: `value` is the text of a good reply.
    std::shared_ptr<Reply<std::string>> NewHttpGetAsync(const std::string& url, const std::optional<TextTable>& parms,
                                                        const std::optional<TextTable>& header = std::nullopt) {
        auto reply = std::make_shared<Reply<std::string>>();
        SendGet(
            url, parms, header,
            [reply](const engine::HttpRequest&, const engine::HttpResult& r) { reply->value = r.body; },
            [reply] { reply->Complete(); });
        return reply;
    }

    // The JSON-body HttpPost<T> as an operation: the same request, logging
    // and AllState.ConnectState; completes after every outcome.
    template <class T>
    std::shared_ptr<Reply<T>> PostAsync(const std::string& url, const std::string& parms,
                                        const std::optional<TextTable>& header = std::nullopt) {
        auto reply = std::make_shared<Reply<T>>();
        HttpPost<T>(
            url, parms,
            TypedCallback<T>([reply](const T& value, const engine::HttpRequest&, const engine::HttpResult&) {
                reply->value = value;
            }),
            [reply] { reply->Complete(); }, header);
        return reply;
    }

    // url + "?" + k=v& per entry with the trailing blanks and "&" cut, keys
    // and values percent-encoded; no table leaves the URL as it is.
    static std::string BuildGetUrl(const std::string& url, const std::optional<TextTable>& parms);

private:
    using Done = std::function<void(const engine::HttpRequest&, const engine::HttpResult&)>;
    void Dispatch(engine::HttpRequest request, Done done);
    // The GET both GET forms send: query, headers, the logging; `good` runs on a 200 reply only.
    // `after` (may be empty) runs after every outcome.
    void SendGet(const std::string& url, const std::optional<TextTable>& parms,
                 const std::optional<TextTable>& header, Done good, std::function<void()> after = {});
    static void AddHeaders(engine::HttpRequest& request, const std::optional<TextTable>& header);
    static bool IsGood(const engine::HttpResult& r) { return r.responded && r.ok && r.status == 200; }
    static std::string Message(const engine::HttpResult& r) { return r.error.empty() ? r.body : r.error; }
    static void LogFailure(const engine::HttpRequest& req, const engine::HttpResult& r);
    static void LogTypedFailure(const engine::HttpRequest& req, const engine::HttpResult& r);

    template <class T>
    static std::optional<T> Read(const std::string& text) {
        try {
            return JsonHelper::ToObject<T>(std::optional<std::string_view>(text));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("json: ") + e.what());
            return std::nullopt;
        }
    }
};
