/*
 * HttpClient is run against loopback servers: the device simulator for ordinary replies, and two
 * raw-socket helpers for a connect that hangs and a body that hardly ends. Send hands a request to
 * a transfer thread, which posts the completion to the main thread's queue; the callback runs only
 * when the test pumps that queue, so tests can act between a transfer's end and its callback.
 * PerformBlocking returns the result directly and needs no pumping. The resolver and the tracker
 * are static and shared by all clients, so tests that set one reset it before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "devicesim/Pump.h"
#include "devicesim/Server.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Log.h"
#include "engine/core/MainThread.h"
#include "engine/http/HttpClient.h"
#include "engine/http/UrlEncode.h"

using namespace std::chrono_literals;
using devicesim::HttpReply;
using devicesim::RecordedRequest;
using engine::HttpClient;
using engine::HttpFailure;
using engine::HttpRequest;
using engine::HttpResult;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Returns headers.size() when the name is absent, so a position must be checked against the size
// before it proves anything. The comparison is case-sensitive.
std::size_t IndexOf(const RecordedRequest& r, const std::string& name) {
    for (std::size_t i = 0; i < r.headers.size(); ++i)
        if (r.headers[i].first == name) return i;
    return r.headers.size();
}

// Both limits lie below the 5 s that Run waits, so a stuck request ends with a result instead of a
// missing completion.
engine::HttpClientOptions ShortTimeouts() {
    engine::HttpClientOptions o;
    o.timeoutSeconds = 3;
    o.connectTimeoutSeconds = 2;
    return o;
}

// A loopback listener whose accept queue is full: further connects hang in
// the TCP handshake.
class FullBacklog {
public:
    // Port 0 lets the kernel pick a free port, which getsockname then reads back into addr; the
    // fillers connect to that same address. Nothing here calls accept, so the queue stays full for
    // the life of the object.
    FullBacklog() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The sockets are non-blocking because the later connects are themselves expected to hang
        // once the queue is full.
        for (int i = 0; i < 4; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fillers_.push_back(fd);
        }
        // Gives the loopback handshakes time to fill the queue before a test connects.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~FullBacklog() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::MainThread::BindToCurrentThread();
        // Runs whatever an earlier test left in the shared queue, so that it cannot fire in the
        // middle of this one.
        engine::MainThread::Drain();
        server.Handle("GET", "/ping", [](const RecordedRequest&) { return HttpReply::Text("pong"); });
        server.Handle("POST", "/echo", [](const RecordedRequest& r) { return HttpReply::Text(r.body); });
        server.Handle("GET", "/slow", [](const RecordedRequest&) {
            HttpReply reply = HttpReply::Text("late");
            // Longer than the 0.1 s time-outs used on this path, yet well inside the client's
            // default of 3 s.
            reply.delay = 400ms;
            return reply;
        });
    }

    // The callback runs inside PumpUntil on this thread, so got needs no lock. An empty return
    // means that no completion came, which is why callers assert on it first.
    std::optional<HttpResult> Run(HttpRequest request) {
        std::optional<HttpResult> got;
        client.Send(std::move(request), [&](const HttpResult& r) { got = r; });
        EXPECT_TRUE(devicesim::PumpUntil([&] { return got.has_value(); }, 5s)) << "no completion";
        return got;
    }

    devicesim::Server server;
    // Declared after server and so destroyed before it: transfers end while the server still
    // exists.
    HttpClient client{ShortTimeouts()};
};

struct EncodeCase {
    std::string in;
    std::string out;
};
class UrlEncodeCases : public testing::TestWithParam<EncodeCase> {};
TEST_P(UrlEncodeCases, EncodesAllButUnreserved) { EXPECT_EQ(engine::UrlEncode(GetParam().in), GetParam().out); }
// Encoding works byte by byte, so one three-byte UTF-8 character gives three escapes. The last
// case passes its length because a zero byte would otherwise end the literal.
INSTANTIATE_TEST_SUITE_P(Values, UrlEncodeCases,
                         testing::Values(EncodeCase{"", ""}, EncodeCase{"AZaz09-._~", "AZaz09-._~"},
                                         EncodeCase{"a b", "a%20b"}, EncodeCase{"a+b=c&d", "a%2Bb%3Dc%26d"},
                                         EncodeCase{"/?#%", "%2F%3F%23%25"},
                                         EncodeCase{"\xE4\xB8\xAD", "%E4%B8%AD"},
                                         EncodeCase{std::string("\0\n", 2), "%00%0A"}));

TEST_F(HttpClientTest, GetCarriesQueryAndHeadersInTheGivenOrder) {
    auto request = HttpRequest::Get(server.HttpUrl("/ping?a=" + engine::UrlEncode("1 2&x") + "&b=y"));
    request.Header("X-Second", "2").Header("X-First", "1").Header("Content-Type", "application/json");
    auto r = Run(std::move(request));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "pong");
    // HTTP header names are case-insensitive, which the capitals exercise.
    EXPECT_EQ(r->Header("SERVER").value_or(""), "devicesim");
    EXPECT_EQ(r->contentLength, 4);

    auto got = server.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].query, "a=1%202%26x&b=y");
    auto second = IndexOf(got[0], "X-Second"), first = IndexOf(got[0], "X-First"), type = IndexOf(got[0], "Content-Type");
    // Checking the last index is enough: with second < first < type, all three lie below the size
    // and so were found.
    ASSERT_LT(type, got[0].headers.size());
    EXPECT_LT(second, first);
    EXPECT_LT(first, type);
}

TEST_F(HttpClientTest, FormPostIsUrlEncoded) {
    auto r = Run(HttpRequest::PostForm(server.HttpUrl("/echo"), {}).Field("name", "a b").Field("x", "1&2=\xE4\xB8\xAD"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    auto got = server.Requests().at(0);
    // Only names and values are escaped; the = and & that separate the fields stay as they are, so
    // the value 1&2= cannot be mistaken for another field.
    EXPECT_EQ(got.body, "name=a%20b&x=1%262%3D%E4%B8%AD");
    EXPECT_EQ(got.Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, JsonPostSendsTheBodyAsIsWithoutExpect) {
    std::string json(5000, 'x');
    json = "{\"k\":\"" + json + "\"}";
    auto r = Run(HttpRequest::PostJson(server.HttpUrl("/echo"), json));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    EXPECT_EQ(r->body, json);
    auto got = server.Requests().at(0);
    EXPECT_EQ(got.Header("Content-Type").value_or(""), "application/json");
    // libcurl adds "Expect: 100-continue" to POST bodies above a size limit and then waits for the
    // server's consent; the client has to suppress that header.
    EXPECT_FALSE(got.Header("Expect").has_value());
}

TEST_F(HttpClientTest, BinaryPartsMakeAMultipartFormInOrder) {
    // The explicit length keeps the leading zero byte, which would otherwise make the string
    // empty.
    const std::string bytes("\x00\x01\xFFjpeg", 7);
    auto request = HttpRequest::PostForm(server.HttpUrl("/echo"), {});
    // One binary part turns the whole form into multipart, so the plain field k becomes a part as
    // well and keeps its place after the image.
    request.Part("images", bytes, "a.jpg", "image/jpeg").Field("k", "v");
    auto r = Run(std::move(request));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    auto got = server.Requests().at(0);
    EXPECT_EQ(got.Header("Content-Type").value_or("").rfind("multipart/form-data; boundary=", 0), 0u);
    auto part = got.body.find("name=\"images\"; filename=\"a.jpg\"");
    auto field = got.body.find("name=\"k\"");
    ASSERT_NE(part, std::string::npos);
    ASSERT_NE(field, std::string::npos);
    EXPECT_LT(part, field);
    EXPECT_NE(got.body.find("Content-Type: image/jpeg"), std::string::npos);
    EXPECT_NE(got.body.find(bytes), std::string::npos);
}

TEST_F(HttpClientTest, HeadReadsA64BitContentLength) {
    server.Handle("HEAD", "/big", [](const RecordedRequest&) {
        HttpReply reply;
        // Above 4,294,967,296, so a 32-bit length would wrap. A HEAD reply has no body, so nothing
        // of this size is sent.
        reply.contentLength = 5'000'000'000ULL;
        return reply;
    });
    auto r = Run(HttpRequest::Head(server.HttpUrl("/big")));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    EXPECT_EQ(r->contentLength, 5'000'000'000LL);
    EXPECT_TRUE(r->body.empty());
    EXPECT_EQ(server.Requests().at(0).method, "HEAD");
}

struct StatusCase {
    int status;
    bool ok;
};
class HttpStatusCases : public HttpClientTest, public testing::WithParamInterface<StatusCase> {};
TEST_P(HttpStatusCases, OnlyTwoHundredsAreSuccess) {
    int status = GetParam().status;
    server.Handle("GET", "/status", [status](const RecordedRequest&) { return HttpReply::Text("body", status); });
    auto r = Run(HttpRequest::Get(server.HttpUrl("/status")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ok, GetParam().ok);
    // True for 404 and 500 as well: it says that a reply came, not that it was a good one. The
    // refused connect further down is the opposite case.
    EXPECT_TRUE(r->responded);
    EXPECT_EQ(r->status, status);
    if (!GetParam().ok) {
        EXPECT_EQ(r->failure, HttpFailure::HttpStatus);
        EXPECT_EQ(r->error, "http status: " + std::to_string(status));
        // The body of an error reply is kept, so a caller can still read the server's explanation.
        EXPECT_EQ(r->body, "body");
    }
}
INSTANTIATE_TEST_SUITE_P(Codes, HttpStatusCases,
                         testing::Values(StatusCase{200, true}, StatusCase{204, true}, StatusCase{404, false},
                                         StatusCase{500, false}));

TEST_F(HttpClientTest, RequestTimeOutIsAFailureNamingTheStep) {
    auto r = Run(HttpRequest::Get(server.HttpUrl("/slow")).Timeout(0.1));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->failure, HttpFailure::Timeout);
    // Only the beginning is compared, which leaves room for further detail after it.
    EXPECT_EQ(r->error.rfind("timeout: no complete reply within 0.1 s", 0), 0u) << r->error;
    // Less than the server's delay of 0.4 s, so the client gave up by itself and did not wait for
    // the reply.
    EXPECT_LT(r->elapsedSeconds, 0.39);
}

// curl reports a connect time of 0 for a reused keep-alive connection: the
// slow reply there is still a slow reply, not a connect time-out.
TEST_F(HttpClientTest, ASlowReplyOnAReusedConnectionIsNotAConnectTimeOut) {
    // Leaves an open connection behind, which the next request to the same server can reuse.
    auto first = Run(HttpRequest::Get(server.HttpUrl("/ping")));
    ASSERT_TRUE(first && first->ok);
    auto r = Run(HttpRequest::Get(server.HttpUrl("/slow")).Timeout(0.1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->failure, HttpFailure::Timeout);
    EXPECT_EQ(r->error.rfind("timeout: no complete reply within 0.1 s", 0), 0u) << r->error;
}

TEST_F(HttpClientTest, ConnectTimeOutNamesTheConnectStep) {
    FullBacklog full;
    // The request's own 0.15 s replaces the client's 2 s for connecting, and the error text names
    // the value that applied.
    auto r = Run(HttpRequest::Get("http://127.0.0.1:" + std::to_string(full.Port()) + "/x").ConnectTimeout(0.15));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->failure, HttpFailure::Timeout);
    EXPECT_EQ(r->error.rfind("timeout: connect did not finish within 0.15 s", 0), 0u) << r->error;
}

TEST_F(HttpClientTest, RefusedConnectIsAConnectFailure) {
    // The port stays known but nothing listens on it any more, so the connect is refused at once
    // instead of timing out.
    server.StopListening();
    auto r = Run(HttpRequest::Get(server.HttpUrl("/ping")));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->responded);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->failure, HttpFailure::Connect);
    EXPECT_EQ(r->error.rfind("connect: ", 0), 0u) << r->error;
}

TEST_F(HttpClientTest, NoCallbackAfterAbortInFlight) {
    int calls = 0;
    auto handle = client.Send(HttpRequest::Get(server.HttpUrl("/slow")), [&](const HttpResult&) { ++calls; });
    // Waiting until the server has the request makes sure that Abort meets a running transfer and
    // not one still to be started.
    ASSERT_TRUE(server.WaitFor([&] { return server.RequestCount() == 1; }, 2s));
    EXPECT_TRUE(handle.Pending());
    handle.Abort();
    EXPECT_FALSE(handle.Pending());
    EXPECT_TRUE(handle.Aborted());
    // Longer than the 400 ms delay, so a reply that was still on its way would have shown up by
    // now.
    devicesim::PumpFor(600ms);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.InFlight(), 0);
}

TEST_F(HttpClientTest, NoCallbackWhenAbortedAfterTheCompletionWasPosted) {
    int calls = 0;
    auto handle = client.Send(HttpRequest::Get(server.HttpUrl("/ping")), [&](const HttpResult&) { ++calls; });
    // The transfer finishes and posts its completion; nothing has drained it yet.
    ASSERT_TRUE(server.WaitFor([&] { return client.InFlight() == 0 && engine::MainThread::Pending() > 0; }, 2s));
    // The completion already sits in the queue, so stopping the transfer is not enough: the abort
    // must also be honoured when the queued task runs.
    handle.Abort();
    engine::MainThread::Drain();
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, AbortFromInsideTheProgressCallbackStopsTheDownload) {
    // 4 MiB arrive in many pieces, so without the abort more than one progress report would be
    // expected.
    server.Handle("GET", "/file", [](const RecordedRequest&) { return HttpReply::Text(std::string(4 << 20, 'd')); });
    auto path = std::filesystem::temp_directory_path() / "netio_abort_in_progress.bin";
    int progress = 0, done = 0;
    // Declared before the request so that the progress callback can refer to it; it gets its value
    // when Send returns.
    engine::HttpRequestHandle handle;
    auto request = HttpRequest::Get(server.HttpUrl("/file"));
    request.download = engine::HttpDownload{path.string(), true, [&](const engine::HttpDownloadProgress&) {
                                                ++progress;
                                                handle.Abort();
                                            }};
    handle = client.Send(std::move(request), [&](const HttpResult&) { ++done; });
    devicesim::PumpUntil([&] { return progress > 0; }, 3s);
    devicesim::PumpFor(200ms);
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(done, 0);
    std::filesystem::remove(path);
}

TEST_F(HttpClientTest, CompletionIsDroppedOnceTheOwnerIsGone) {
    auto owner = std::make_shared<int>(1);
    std::vector<engine::HttpRecord> records;
    // With the callback suppressed, the tracker is the only sign that the request has finished; it
    // is told about dropped completions too.
    HttpClient::SetTracker([&](const engine::HttpRecord& r) { records.push_back(r); });
    int calls = 0;
    auto request = HttpRequest::Get(server.HttpUrl("/ping"));
    request.owner = std::weak_ptr<const void>(owner);
    client.Send(std::move(request), [&](const HttpResult&) { ++calls; });
    // The request holds only a weak pointer, so this ends the owner. Even if the transfer is
    // already done, its completion waits for the pump below and finds the owner gone.
    owner.reset();
    devicesim::PumpUntil([&] { return !records.empty(); }, 3s);
    // The tracker refers to the local records, so it must be removed before the test returns.
    HttpClient::SetTracker(nullptr);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, 200);
    EXPECT_EQ(records[0].url, server.HttpUrl("/ping"));
}

class HttpDownloadTest : public HttpClientTest {
protected:
    void SetUp() override {
        HttpClientTest::SetUp();
        // The alphabet repeats every 26 bytes, so a lost or misplaced block shows up in the
        // comparison.
        for (int i = 0; i < 300000; ++i) payload.push_back(static_cast<char>('a' + i % 26));
        server.Handle("GET", "/file", [this](const RecordedRequest&) { return HttpReply::Text(payload); });
        // The port in the name keeps test processes that run side by side from sharing a file.
        path = std::filesystem::temp_directory_path() / ("netio_download_" + std::to_string(server.Port()) + ".bin");
    }
    void TearDown() override { std::filesystem::remove(path); }

    // With forced set, the download replaces an existing file; without it, the bytes are added at
    // the end.
    std::optional<HttpResult> Download(const std::string& urlPath, bool forced) {
        auto request = HttpRequest::Get(server.HttpUrl(urlPath));
        request.download = engine::HttpDownload{path.string(), forced,
                                                [this](const engine::HttpDownloadProgress& p) { progress.push_back(p); }};
        return Run(std::move(request));
    }

    std::string payload;
    std::filesystem::path path;
    std::vector<engine::HttpDownloadProgress> progress;
};

TEST_F(HttpDownloadTest, ForcedDownloadReplacesTheOldFile) {
    WriteFile(path, std::string(500000, 'O'));  // longer than the new content
    auto r = Download("/file", true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    // A downloaded body goes to the file only; the result carries just the counts.
    EXPECT_TRUE(r->body.empty());
    EXPECT_EQ(r->downloaded, static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(r->contentLength, static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(ReadFile(path), payload);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().received, static_cast<std::int64_t>(payload.size()));
    EXPECT_EQ(progress.back().total, static_cast<std::int64_t>(payload.size()));
}

TEST_F(HttpDownloadTest, UnforcedDownloadAppends) {
    WriteFile(path, "head:");
    auto r = Download("/file", false);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok) << r->error;
    EXPECT_EQ(ReadFile(path), "head:" + payload);
}

TEST_F(HttpDownloadTest, ErrorReplyNeverReachesTheFile) {
    WriteFile(path, "keep");
    auto r = Download("/missing", true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->status, 404);
    // The error body ends up in the result instead of the file. As the old content survives even a
    // forced download, the file must not be truncated before the status is known.
    EXPECT_EQ(r->body, "not found");
    EXPECT_EQ(ReadFile(path), "keep");
}

TEST_F(HttpDownloadTest, UnwritablePathIsAWriteFailure) {
    // The directory does not exist, so opening fails. TearDown copes with this path too, since
    // filesystem::remove just returns false for a missing file.
    path = std::filesystem::temp_directory_path() / "netio_no_such_dir" / "x.bin";
    auto r = Download("/file", true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->failure, HttpFailure::Write);
    EXPECT_EQ(r->error.rfind("write: open ", 0), 0u) << r->error;
}

class RefusedSchemes : public HttpClientTest, public testing::WithParamInterface<std::string> {};
TEST_P(RefusedSchemes, OnlyHttpAndHttpsAreAllowed) {
    std::string url = GetParam();
    // The parameters are created before any server runs, so its port is filled in here. The file
    // URL has no placeholder and is used unchanged.
    auto at = url.find("PORT");
    if (at != std::string::npos) url.replace(at, 4, std::to_string(server.Port()));
    auto r = Run(HttpRequest::Get(url));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->failure, HttpFailure::Scheme) << r->error;
    EXPECT_EQ(r->error.rfind("scheme: ", 0), 0u) << r->error;
    // The refusal must come before any connection: the FTP and Gopher URLs point at this very
    // server, and it has seen nothing.
    EXPECT_EQ(server.RequestCount(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Urls, RefusedSchemes,
                         testing::Values("file:///etc/hostname", "ftp://127.0.0.1:PORT/x", "gopher://127.0.0.1:PORT/x"));

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttp) {
    server.Handle("GET", "/to-ping", [](const RecordedRequest&) {
        HttpReply reply = HttpReply::Text("", 302);
        // The target is relative, so the client has to resolve it against the request's URL;
        // effectiveUrl below shows the absolute result.
        reply.headers.emplace_back("Location", "/ping");
        return reply;
    });
    server.Handle("GET", "/to-file", [](const RecordedRequest&) {
        HttpReply reply = HttpReply::Text("", 302);
        // The scheme rule has to hold for each redirect target as well, not just for the URL that
        // the caller passed.
        reply.headers.emplace_back("Location", "file:///etc/hostname");
        return reply;
    });
    auto followed = Run(HttpRequest::Get(server.HttpUrl("/to-ping")));
    ASSERT_TRUE(followed);
    EXPECT_TRUE(followed->ok) << followed->error;
    EXPECT_EQ(followed->body, "pong");
    EXPECT_EQ(followed->effectiveUrl, server.HttpUrl("/ping"));

    auto notFollowed = HttpRequest::Get(server.HttpUrl("/to-ping"));
    // The 302 itself then becomes the result, and it is not ok because only 2xx statuses count as
    // success.
    notFollowed.followRedirects = false;
    auto stayed = Run(std::move(notFollowed));
    ASSERT_TRUE(stayed);
    EXPECT_EQ(stayed->status, 302);
    EXPECT_FALSE(stayed->ok);

    auto toFile = Run(HttpRequest::Get(server.HttpUrl("/to-file")));
    ASSERT_TRUE(toFile);
    EXPECT_FALSE(toFile->ok);
    EXPECT_EQ(toFile->failure, HttpFailure::Scheme) << toFile->error;
}

TEST_F(HttpClientTest, PinnedHostKeepsTheUrlText) {
    // Returning nullopt leaves a host to normal name resolution.
    HttpClient::SetResolver([](const std::string& host) -> std::optional<std::string> {
        if (host == "device.invalid") return "127.0.0.1";
        return std::nullopt;
    });
    auto viaResolver = Run(HttpRequest::Get("http://device.invalid:" + std::to_string(server.Port()) + "/ping"));
    // Removed before the next request, so that one depends on its own resolve entry alone.
    HttpClient::SetResolver(nullptr);
    auto request = HttpRequest::Get("http://pinned.invalid:" + std::to_string(server.Port()) + "/ping");
    // The form is host:port:address, as in libcurl's resolve option, so the entry holds for this
    // port only.
    request.resolve.push_back("pinned.invalid:" + std::to_string(server.Port()) + ":127.0.0.1");
    auto viaEntry = Run(std::move(request));
    // The .invalid domain is reserved and never resolves. This request also shows that the earlier
    // resolver answer does not linger.
    auto unpinned = Run(HttpRequest::Get("http://device.invalid:" + std::to_string(server.Port()) + "/ping"));

    ASSERT_TRUE(viaResolver && viaEntry && unpinned);
    EXPECT_TRUE(viaResolver->ok) << viaResolver->error;
    EXPECT_TRUE(viaEntry->ok) << viaEntry->error;
    EXPECT_EQ(unpinned->failure, HttpFailure::Resolve) << unpinned->error;
    auto got = server.Requests();
    ASSERT_EQ(got.size(), 2u);
    // Pinning changes only the address connected to; the Host header still carries the name and
    // port from the URL.
    EXPECT_EQ(got[0].Header("Host").value_or(""), "device.invalid:" + std::to_string(server.Port()));
    EXPECT_EQ(got[1].Header("Host").value_or(""), "pinned.invalid:" + std::to_string(server.Port()));
}

TEST_F(HttpClientTest, BlockingRequestRunsBesideTheTransferThread) {
    int asyncDone = 0;
    client.Send(HttpRequest::Get(server.HttpUrl("/slow")), [&](const HttpResult&) { ++asyncDone; });
    // Runs on the calling thread with its own options, so it returns while the slow transfer of
    // client is still under way.
    auto quick = HttpClient::PerformBlocking(HttpRequest::Get(server.HttpUrl("/ping")), ShortTimeouts());
    EXPECT_TRUE(quick.ok) << quick.error;
    EXPECT_EQ(quick.body, "pong");
    auto late = HttpClient::PerformBlocking(HttpRequest::Get(server.HttpUrl("/slow")).Timeout(0.1), ShortTimeouts());
    EXPECT_EQ(late.failure, HttpFailure::Timeout) << late.error;
    EXPECT_EQ(asyncDone, 0);  // nothing pumped the main thread yet
    EXPECT_TRUE(devicesim::PumpUntil([&] { return asyncDone == 1; }, 3s));
}

namespace {

// A loopback server that answers every connection with an endless JSON-ish
// body, 1 MB at a time, until the client hangs up; with or without a
// Content-Length header. Nothing of the body is held in this process.
class EndlessReply {
public:
    // A negative value leaves the Content-Length header out. The thread starts last, because Serve
    // needs the listening socket and starts to accept at once.
    explicit EndlessReply(std::int64_t announced) : announced_(announced) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // On Linux, shutdown wakes a blocked accept, which then fails and lets Serve return. If a
    // client did connect, join waits until a send fails or the loop is through.
    ~EndlessReply() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big"; }
    // Counts bytes handed to the kernel, so it can run ahead of what the client has read by the
    // size of the socket buffers.
    std::int64_t Sent() const { return sent_; }

private:
    void Serve() {
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char buf[4096];
        (void)!::recv(fd, buf, sizeof buf, 0);
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (announced_ >= 0) head += "Content-Length: " + std::to_string(announced_) + "\r\n";
        head += "\r\n[";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(1 << 20, '1');
        // 100 chunks of 1 MiB bound the reply, so the thread ends even if the client never hangs
        // up.
        for (int i = 0; i < 100; ++i) {
            // MSG_NOSIGNAL turns a hang-up into an error return; without it, SIGPIPE would end the
            // test process.
            ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent_ += n;
        }
        ::close(fd);
    }
    std::int64_t announced_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    // Written by the serving thread and read by the test at the same time, hence atomic.
    std::atomic<std::int64_t> sent_{0};
};

// The line reads "VmRSS:", blanks, a number and "kB"; substr(6) cuts off the label and stol stops
// at the unit. Gives -1 if there is no such line.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

// A 100 MB reply, announced or not, is refused as it arrives: the body is
// never buffered whole, and the refusal is logged.
class HttpReplyCap : public HttpClientTest, public testing::WithParamInterface<bool> {};
TEST_P(HttpReplyCap, AHundredMegabyteReplyIsRefusedWithoutBufferingIt) {
    const bool announced = GetParam();
    EndlessReply big(announced ? 100LL << 20 : -1);
    engine::LogCapture capture;
    const long before = ResidentKilobytes();
    HttpClient defaults;  // the default cap: 16 MB
    std::optional<HttpResult> got;
    // The long time-out keeps a slow machine from reporting Timeout where TooLarge is expected.
    defaults.Send(HttpRequest::Get(big.Url()).Timeout(60), [&](const HttpResult& r) { got = r; });
    ASSERT_TRUE(devicesim::PumpUntil([&] { return got.has_value(); }, 60s));
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->failure, HttpFailure::TooLarge);
    // 16 x 1024 x 1024 = 16777216. The text is the same whether the excess was announced or only
    // noticed while reading.
    EXPECT_EQ(got->error, "reply too large: more than 16777216 bytes; refused");
    EXPECT_TRUE(got->body.empty());
    EXPECT_TRUE(capture.Contains(big.Url() + ": reply refused, larger than 16777216 bytes")) << capture.All();
    // Both sides are in kilobytes: memory may grow by less than 100 MB, the size of the whole
    // reply.
    EXPECT_LT(ResidentKilobytes() - before, 100 * 1024);
    // The server could not send everything, so the client closed the connection partway through
    // the body.
    EXPECT_LT(big.Sent(), 100LL << 20);
}
INSTANTIATE_TEST_SUITE_P(ContentLength, HttpReplyCap, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Announced" : "Unannounced"; });

TEST_F(HttpClientTest, AReplyWithinTheCapArrivesWholeAndDownloadsAreNotCapped) {
    engine::HttpClientOptions o = ShortTimeouts();
    // The limit is inclusive: exactly 1000 bytes pass, 2000 are refused.
    o.maxReplyBytes = 1000;
    HttpClient small(o);
    server.Handle("GET", "/kb", [](const RecordedRequest&) { return HttpReply::Json(std::string(1000, '7')); });
    server.Handle("GET", "/kb2", [](const RecordedRequest&) { return HttpReply::Json(std::string(2000, '7')); });
    auto send = [&](HttpRequest r) {
        std::optional<HttpResult> got;
        small.Send(std::move(r), [&](const HttpResult& res) { got = res; });
        EXPECT_TRUE(devicesim::PumpUntil([&] { return got.has_value(); }, 5s));
        return got;
    };
    auto fits = send(HttpRequest::Get(server.HttpUrl("/kb")));
    ASSERT_TRUE(fits);
    EXPECT_TRUE(fits->ok) << fits->error;
    EXPECT_EQ(fits->body.size(), 1000u);
    auto over = send(HttpRequest::Get(server.HttpUrl("/kb2")));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->failure, HttpFailure::TooLarge);
    const auto path = std::filesystem::temp_directory_path() / ("gs-cap-" + std::to_string(::getpid()));
    HttpRequest download = HttpRequest::Get(server.HttpUrl("/kb2"));
    // With a download set, the cap does not apply: the same 2000 bytes that were just refused as a
    // body are written to the file in full.
    download.download.emplace();
    download.download->path = path.string();
    auto file = send(std::move(download));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->ok) << file->error;
    EXPECT_EQ(ReadFile(path).size(), 2000u);
    std::filesystem::remove(path);
}

TEST_F(HttpClientTest, DestroyedClientDropsRequestsInFlight) {
    int calls = 0;
    {
        HttpClient local(ShortTimeouts());
        local.Send(HttpRequest::Get(server.HttpUrl("/slow")), [&](const HttpResult&) { ++calls; });
        local.Send(HttpRequest::Get(server.HttpUrl("/ping")), [&](const HttpResult&) { ++calls; });
        // At the end of the block one request is still waiting for its reply and the other should
        // have its completion queued, so destroying the client has to cancel both kinds.
        server.WaitFor([&] { return server.RequestCount() == 2; }, 2s);
        std::this_thread::sleep_for(50ms);  // let the quick one post its completion
    }
    // Longer than the 400 ms of the slow reply, so neither callback can still be on its way when
    // calls is checked.
    devicesim::PumpFor(500ms);
    EXPECT_EQ(calls, 0);
}

class HttpsTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::MainThread::BindToCurrentThread();
        server.Handle("GET", "/ping", [](const RecordedRequest&) { return HttpReply::Text("secure pong"); });
    }
    // Blocking, so these checks need neither a pump nor a long-lived client.
    HttpResult Get(const std::string& ca) {
        auto options = ShortTimeouts();
        options.caFile = ca;
        return HttpClient::PerformBlocking(HttpRequest::Get(server.HttpUrl("/ping")), options);
    }
    devicesim::Server server{devicesim::ServerOptions{0, true, "", "", "/ws"}};
};

TEST_F(HttpsTest, VerifiesAgainstTheGivenCa) {
    auto r = Get(devicesim::TestCertificates::Get().caFile);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "secure pong");
}

TEST_F(HttpsTest, FailsWithoutTheCa) {
    auto r = Get("");
    EXPECT_FALSE(r.ok);
    // The certificate cannot be verified here, so the handshake fails and is reported as a failure
    // kind of its own, apart from Connect.
    EXPECT_EQ(r.failure, HttpFailure::Tls) << r.error;
    EXPECT_EQ(r.error.rfind("tls: ", 0), 0u) << r.error;
}

TEST_F(HttpsTest, AsyncClientUsesItsCaOption) {
    auto options = ShortTimeouts();
    // The same CA as in the blocking test, now set on the client, so that Send's transfers are
    // shown to use it too.
    options.caFile = devicesim::TestCertificates::Get().caFile;
    HttpClient client(options);
    std::optional<HttpResult> got;
    client.Send(HttpRequest::Get(server.HttpUrl("/ping")), [&](const HttpResult& r) { got = r; });
    ASSERT_TRUE(devicesim::PumpUntil([&] { return got.has_value(); }, 5s));
    EXPECT_TRUE(got->ok) << got->error;
}

}  // namespace
