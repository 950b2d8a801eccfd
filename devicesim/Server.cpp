/*
 * Runs an HTTP and WebSocket server on the loopback address with one I/O thread, and records what
 * arrives so that callers can wait for it and inspect it. Accept starts an HttpSession per
 * connection, which reads a request, records it, gets a reply from Answer, writes it and reads
 * again. An upgrade on the WebSocket path hands the stream to a WsSession, which passes frames to
 * the Scenario hooks. Other threads reach sessions by posting work to the I/O thread, while
 * records, routes and the session map are shared under one mutex.
 */
#include "devicesim/Server.h"

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <type_traits>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "devicesim/TestCertificates.h"

namespace devicesim {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Turns "a%20b" into "a b"; a plus sign stays a plus sign. Gives nothing when a percent sign lacks
// two hex digits after it, as in "100%" or "%2", so stoi below is not handed text it would throw
// on.
std::optional<std::string> PercentDecode(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
            return std::nullopt;
        out.push_back(static_cast<char>(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string ContentTypeFor(const std::filesystem::path& file) {
    auto ext = file.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain";
    if (ext == ".xml") return "application/xml";
    if (ext == ".html") return "text/html";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".mp3") return "audio/mpeg";
    return "application/octet-stream";
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name)) return value;
    return std::nullopt;
}

HttpReply HttpReply::Json(std::string json, int status) {
    HttpReply r;
    r.status = status;
    r.body = std::move(json);
    r.contentType = "application/json";
    return r;
}

HttpReply HttpReply::Text(std::string text, int status) {
    HttpReply r;
    r.status = status;
    r.body = std::move(text);
    return r;
}

// Hides whether a session runs over TLS or plain TCP, so Impl can keep both kinds in one map.
class WsSessionBase {
public:
    virtual ~WsSessionBase() = default;
    // I/O thread only.
    virtual void Send(std::string bytes) = 0;
    virtual void Drop() = 0;
    virtual void Close(std::uint16_t code, std::string reason) = 0;
};

struct Server::Impl {
    Server* owner = nullptr;
    ServerOptions options;
    std::shared_ptr<Scenario> scenario;
    asio::io_context ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    tcp::acceptor acceptor{ioc};
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    std::uint16_t port = 0;
    std::thread thread;
    std::atomic<ConnectionId> nextConnection{1};

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::uint64_t changes = 0;
    std::vector<RecordedRequest> requests;
    std::vector<RecordedFrame> frames;
    struct Route {
        std::string method, path;
        HttpHandler handler;
    };
    std::vector<Route> routes;
    struct Folder {
        std::string prefix, dir;
    };
    std::vector<Folder> folders;
    std::map<ConnectionId, std::shared_ptr<WsSessionBase>> sessions;
    // Counts upgraded WebSocket sessions, not TCP connections, and does not fall when a session
    // ends.
    std::size_t accepted = 0;

    // Changes shared state and wakes WaitFor. f runs with the mutex held and must not lock it
    // again, so it cannot call Find or the public getters that lock. Notifying after the unlock
    // spares a woken waiter from blocking on the mutex at once.
    template <class F>
    void Locked(F&& f) {
        {
            std::lock_guard lock(mutex);
            f();
            ++changes;
        }
        changed.notify_all();
    }

    void Record(RecordedRequest r) {
        Locked([&] { requests.push_back(std::move(r)); });
    }
    void RecordFrame(RecordedFrame f) {
        Locked([&] { frames.push_back(std::move(f)); });
    }
    void Register(ConnectionId id, std::shared_ptr<WsSessionBase> s) {
        Locked([&] {
            sessions[id] = std::move(s);
            ++accepted;
        });
    }
    void Unregister(ConnectionId id) {
        Locked([&] { sessions.erase(id); });
    }
    std::shared_ptr<WsSessionBase> Find(ConnectionId id) {
        std::lock_guard lock(mutex);
        auto it = sessions.find(id);
        return it == sessions.end() ? nullptr : it->second;
    }

    // Runs f on the I/O thread and waits (bounded) for it.
    template <class F>
    void RunOnIo(F&& f) {
        // Posting and then waiting on the I/O thread would make it wait for itself, so hooks and
        // handlers run f in place.
        if (ioc.get_executor().running_in_this_thread()) {
            f();
            return;
        }
        // Shared with the posted task, which may still run after the wait below has given up at 5
        // seconds.
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        asio::post(ioc, [f = std::forward<F>(f), done]() mutable {
            f();
            done->set_value();
        });
        future.wait_for(std::chrono::seconds(5));
    }

    HttpReply Answer(const RecordedRequest& r);
    void Accept();
};

namespace {

template <class Stream>
constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

template <class Stream>
class WsSession final : public WsSessionBase, public std::enable_shared_from_this<WsSession<Stream>> {
public:
    WsSession(Server::Impl* impl, ConnectionId id, Stream&& stream) : impl_(impl), id_(id), ws_(std::move(stream)) {}

    void Run(http::request<http::string_body> req) {
        req_ = std::move(req);
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "devicesim"); }));
        // The pending operation holds a shared_ptr to the session, here and in the calls below;
        // once none is pending and the map entry is gone, the session is destroyed.
        ws_.async_accept(req_, [self = this->shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    void Send(std::string bytes) override {
        if (ended_) return;
        queue_.push_back(std::move(bytes));
        // Only one async_write may be in flight, and its message stays at the front until it is
        // done. With A being written, sending B makes the size 2 and starts nothing; A's
        // completion handler pops it and writes B.
        if (queue_.size() == 1) Write();
    }

    // Cuts the TCP connection with no WebSocket close frame. End runs here at once, so the session
    // is out of the map on return; the pending read then fails and its own End does nothing.
    void Drop() override {
        beast::error_code ec;
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
        End();
    }

    // Lets messages already queued go out first: with an empty queue the closing handshake starts
    // now, otherwise when Write has drained it. A second call is ignored, so the first code and
    // reason stand.
    void Close(std::uint16_t code, std::string reason) override {
        if (ended_ || closing_) return;
        closeReason_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
        closing_ = true;
        if (queue_.empty()) StartClose();
    }

private:
    void OnAccept(beast::error_code ec) {
        if (ec) return;
        ws_.binary(true);
        // Registered before the hook, so OnConnect can already Send to this id. A failed handshake
        // has returned above and brings neither OnConnect nor OnDisconnect.
        impl_->Register(id_, this->shared_from_this());
        if (impl_->scenario) impl_->scenario->OnConnect(*impl_->owner, id_);
        Read();
    }

    void Read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            End();
            return;
        }
        std::string bytes = beast::buffers_to_string(buffer_.data());
        // Without this the next message would be appended to this one, as async_read adds to the
        // buffer.
        buffer_.consume(buffer_.size());
        // Recorded before the hook, which runs with the mutex free, so OnFrame can find the frame
        // in Frames() and call Send or Drop. The next read starts only when the hook has returned.
        impl_->RecordFrame(RecordedFrame{id_, bytes, ws_.got_binary()});
        if (impl_->scenario) impl_->scenario->OnFrame(*impl_->owner, id_, bytes);
        Read();
    }

    void Write() {
        // The buffer points into the queue; a deque keeps its elements in place on push_back, so
        // Send may add messages during the write.
        ws_.async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->queue_.pop_front();
            if (ec) {
                self->queue_.clear();
                return;
            }
            if (!self->queue_.empty()) self->Write();
            else if (self->closing_) self->StartClose();
        });
    }

    void StartClose() {
        ws_.async_close(closeReason_, [self = this->shared_from_this()](beast::error_code) {});
    }

    // Reached from both OnRead and Drop; the flag makes OnDisconnect fire once per session.
    // Unregistering comes first, so in the hook the id is already missing from Connections().
    void End() {
        if (ended_) return;
        ended_ = true;
        impl_->Unregister(id_);
        if (impl_->scenario) impl_->scenario->OnDisconnect(*impl_->owner, id_);
    }

    Server::Impl* impl_;
    ConnectionId id_;
    websocket::stream<Stream> ws_;
    http::request<http::string_body> req_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    websocket::close_reason closeReason_;
    bool closing_ = false;
    bool ended_ = false;
};

// Serves one connection for as long as it is kept alive; its requests, and a WebSocket it turns
// into, carry the same id. Requests are handled strictly in turn, as the next read starts after
// the previous reply is written.
template <class Stream>
class HttpSession final : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(Server::Impl* impl, ConnectionId id, Stream&& stream)
        : impl_(impl), id_(id), stream_(std::move(stream)), timer_(impl->ioc) {}

    void Start() {
        if constexpr (kTls<Stream>) {
            beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(10));
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec) return;
                beast::get_lowest_layer(self->stream_).expires_never();
                self->Read();
            });
        } else {
            Read();
        }
    }

private:
    void Read() {
        // A Beast parser handles a single message, so each request gets a new one. buffer_ stays,
        // since it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(std::uint64_t{1} << 30);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            Shutdown();
            return;
        }
        auto req = parser_->release();
        RecordedRequest rec;
        rec.connection = id_;
        rec.method = std::string(req.method_string());
        rec.target = std::string(req.target());
        // "/a?b=1" splits into path "/a" and query "b=1"; without a question mark q is npos and
        // substr takes the whole target.
        auto q = rec.target.find('?');
        rec.path = rec.target.substr(0, q);
        if (q != std::string::npos) rec.query = rec.target.substr(q + 1);
        for (const auto& field : req) rec.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        rec.body = req.body();

        // An upgrade request for another path falls through and is answered as plain HTTP. For the
        // right path the stream moves to the WsSession and this session must not touch it again,
        // hence the return.
        if (websocket::is_upgrade(req) && rec.path == impl_->options.wsPath) {
            impl_->Record(std::move(rec));
            std::make_shared<WsSession<Stream>>(impl_, id_, std::move(stream_))->Run(std::move(req));
            return;
        }
        bool head = req.method() == http::verb::head;
        bool keepAlive = req.keep_alive();
        unsigned version = req.version();
        impl_->Record(rec);
        HttpReply reply = impl_->Answer(rec);
        if (reply.delay.count() > 0) {
            // A timer, not a sleep: the single I/O thread goes on serving other connections
            // meanwhile.
            timer_.expires_after(reply.delay);
            timer_.async_wait([self = this->shared_from_this(), reply = std::move(reply), head, keepAlive,
                               version](beast::error_code ec) mutable {
                if (!ec) self->Write(std::move(reply), head, keepAlive, version);
            });
        } else {
            Write(std::move(reply), head, keepAlive, version);
        }
    }

    template <class Message>
    void Fill(Message& res, const HttpReply& reply, bool keepAlive) {
        res.result(static_cast<unsigned>(reply.status));
        res.set(http::field::server, "devicesim");
        if (!reply.contentType.empty()) res.set(http::field::content_type, reply.contentType);
        for (const auto& [name, value] : reply.headers) res.insert(name, value);
        res.keep_alive(keepAlive);
    }

    void Write(HttpReply reply, bool head, bool keepAlive, unsigned version) {
        if (head) {
            // http::async_write takes the message by reference, so the handler holds the
            // shared_ptr until the write ends.
            auto res = std::make_shared<http::response<http::empty_body>>();
            res->version(version);
            Fill(*res, reply, keepAlive);
            // Announces a size without sending a body: a 12-byte reply body gives Content-Length
            // 12 unless contentLength overrides it.
            res->content_length(reply.contentLength.value_or(reply.body.size()));
            http::async_write(stream_, *res, [self = this->shared_from_this(), res](beast::error_code ec, std::size_t) {
                self->AfterWrite(ec, res->need_eof());
            });
        } else {
            auto res = std::make_shared<http::response<http::string_body>>();
            res->version(version);
            Fill(*res, reply, keepAlive);
            // These statuses carry no body.
            bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
            // prepare_payload throws if such a status comes with a body.
            if (!bodiless) res->body() = std::move(reply.body);
            res->prepare_payload();
            http::async_write(stream_, *res, [self = this->shared_from_this(), res](beast::error_code ec, std::size_t) {
                self->AfterWrite(ec, res->need_eof());
            });
        }
    }

    void AfterWrite(beast::error_code ec, bool needEof) {
        if (ec || needEof) {
            Shutdown();
            return;
        }
        Read();
    }

    void Shutdown() {
        beast::error_code ec;
        beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    Server::Impl* impl_;
    ConnectionId id_;
    Stream stream_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void Server::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Closing the acceptor aborts this wait, and the loop must end. The aborted check
            // matters even with the acceptor open: ResumeListening may have reopened it by now and
            // started a loop of its own.
            if (acceptor.is_open() && ec != asio::error::operation_aborted) Accept();
            return;
        }
        ConnectionId id = nextConnection++;
        if (options.tls)
            std::make_shared<HttpSession<TlsStream>>(this, id, TlsStream(std::move(socket), ssl))->Start();
        else
            std::make_shared<HttpSession<beast::tcp_stream>>(this, id, beast::tcp_stream(std::move(socket)))->Start();
        Accept();
    });
}

HttpReply Server::Impl::Answer(const RecordedRequest& r) {
    HttpHandler handler;
    std::vector<Folder> folderList;
    {
        // Handler and folders are copied and the lock is dropped before the call, so a handler may
        // use Server methods that lock the mutex.
        std::lock_guard lock(mutex);
        for (const auto& route : routes)
            if (route.method == r.method && route.path == r.path) handler = route.handler;
        folderList = folders;
    }
    if (handler) {
        try {
            return handler(r);
        } catch (const std::exception& e) {
            return HttpReply::Text(std::string("handler failed: ") + e.what(), 500);
        }
    }
    if (r.method == "GET" || r.method == "HEAD") {
        for (const auto& folder : folderList) {
            if (r.path.compare(0, folder.prefix.size(), folder.prefix) != 0) continue;
            auto rel = PercentDecode(r.path.substr(folder.prefix.size()));
            if (!rel) return HttpReply::Text("bad path", 400);
            while (!rel->empty() && rel->front() == '/') rel->erase(0, 1);
            // Leading slashes were stripped above because operator/ drops the folder when its
            // right side is absolute. Decoding came first, so "%2e%2e" is judged as ".." by the
            // loop below.
            std::filesystem::path relative(*rel);
            bool safe = !rel->empty() && rel->find('\\') == std::string::npos;
            for (const auto& part : relative) safe = safe && part != ".." && part != ".";
            if (!safe) return HttpReply::Text("bad path", 400);
            auto file = std::filesystem::path(folder.dir) / relative;
            std::error_code ec;
            // A folder without the file passes the request on to the next one whose prefix
            // matches; 404 comes only after the last.
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            std::ifstream in(file, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            HttpReply reply;
            reply.body = content.str();
            reply.contentType = ContentTypeFor(file);
            return reply;
        }
    }
    return HttpReply::Text("not found", 404);
}

Server::Server(ServerOptions options) : Server(std::make_shared<Scenario>(), std::move(options)) {}

Server::Server(std::shared_ptr<Scenario> scenario, ServerOptions options) : impl_(std::make_unique<Impl>()) {
    auto& im = *impl_;
    im.owner = this;
    im.options = std::move(options);
    im.scenario = scenario ? std::move(scenario) : std::make_shared<Scenario>();
    if (im.options.tls) {
        auto certs = TestCertificates::Get();
        const std::string cert = im.options.certFile.empty() ? certs.certFile : im.options.certFile;
        const std::string key = im.options.keyFile.empty() ? certs.keyFile : im.options.keyFile;
        im.ssl.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3);
        im.ssl.use_certificate_chain_file(cert);
        im.ssl.use_private_key_file(key, asio::ssl::context::pem);
    }
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), im.options.port);
    im.acceptor.open(endpoint.protocol());
    im.acceptor.set_option(asio::socket_base::reuse_address(true));
    im.acceptor.bind(endpoint);
    im.acceptor.listen();
    // Port 0 in the options lets the system choose, so the real number is read back here for the
    // URLs and ResumeListening.
    im.port = im.acceptor.local_endpoint().port();
    im.work.emplace(im.ioc.get_executor());
    // The work guard and the first accept are in place before the thread starts, so run() has
    // something to wait for. Opening and binding come earlier still, so a failure there leaves no
    // running thread.
    im.Accept();
    im.thread = std::thread([&im] { im.ioc.run(); });
    im.RunOnIo([&im] { im.scenario->OnStart(*im.owner); });
}

// Ends the sessions on the I/O thread while it still runs, so their OnDisconnect hooks are called;
// then stops the loop, abandoning replies still delayed, and joins. Must not be called from a hook
// or handler, as the thread cannot join itself.
Server::~Server() {
    auto& im = *impl_;
    im.RunOnIo([&im] {
        beast::error_code ec;
        im.acceptor.close(ec);
        // Drop leads to Unregister, which locks the mutex and erases from the map, so the sessions
        // are copied first and dropped with the lock free.
        std::vector<std::shared_ptr<WsSessionBase>> open;
        {
            std::lock_guard lock(im.mutex);
            for (auto& [id, s] : im.sessions) open.push_back(s);
        }
        for (auto& s : open) s->Drop();
    });
    im.work.reset();
    im.ioc.stop();
    if (im.thread.joinable()) im.thread.join();
    std::lock_guard lock(im.mutex);
    im.sessions.clear();
}

std::uint16_t Server::Port() const { return impl_->port; }
bool Server::Tls() const { return impl_->options.tls; }

std::string Server::HttpUrl(const std::string& path) const {
    return std::string(Tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port()) + path;
}

std::string Server::WsUrl() const {
    return std::string(Tls() ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(Port()) + impl_->options.wsPath;
}

Scenario& Server::CurrentScenario() { return *impl_->scenario; }

void Server::Handle(const std::string& method, const std::string& path, HttpHandler handler) {
    std::lock_guard lock(impl_->mutex);
    auto& routes = impl_->routes;
    for (auto& route : routes) {
        if (route.method == method && route.path == path) {
            route.handler = std::move(handler);
            return;
        }
    }
    routes.push_back(Impl::Route{method, path, std::move(handler)});
}

void Server::ServeFolder(const std::string& urlPrefix, const std::string& folder) {
    std::lock_guard lock(impl_->mutex);
    impl_->folders.push_back(Impl::Folder{urlPrefix, folder});
}

std::vector<RecordedRequest> Server::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<RecordedFrame> Server::Frames() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frames;
}

std::size_t Server::RequestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

std::size_t Server::FrameCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frames.size();
}

void Server::ClearRecords() {
    impl_->Locked([this] {
        impl_->requests.clear();
        impl_->frames.clear();
    });
}

std::vector<ConnectionId> Server::Connections() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<ConnectionId> ids;
    for (const auto& [id, s] : impl_->sessions) ids.push_back(id);
    return ids;
}

std::size_t Server::AcceptedCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

// Tests done at least once, even with a zero timeout, and with the mutex free, so it may call
// Requests() and the like. Called from a hook, it would hold up the very thread that delivers
// traffic.
bool Server::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(impl_->mutex);
    for (;;) {
        // Read before done() runs: a change made during the check leaves the counter different
        // from seen, and the wait below returns at once instead of missing it.
        std::uint64_t seen = impl_->changes;
        lock.unlock();
        if (done()) return true;
        lock.lock();
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Wakes after about 10 ms at the latest, since done may depend on things that do not
        // notify. With a 25 ms timeout and no changes, the checks fall at about 0, 10, 20 and 25
        // ms.
        impl_->changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(10)),
                                  [&] { return impl_->changes != seen; });
    }
}

void Server::SendToAll(const std::string& bytes) {
    for (auto id : Connections()) Send(id, bytes);
}

// True means the session was found, not that the bytes have gone out; the write is posted and the
// call does not wait.
bool Server::Send(ConnectionId connection, const std::string& bytes) {
    auto session = impl_->Find(connection);
    if (!session) return false;
    asio::post(impl_->ioc, [session, bytes] { session->Send(bytes); });
    return true;
}

bool Server::Drop(ConnectionId connection) {
    auto session = impl_->Find(connection);
    if (!session) return false;
    impl_->RunOnIo([session] { session->Drop(); });
    return true;
}

void Server::DropAll() {
    for (auto id : Connections()) Drop(id);
}

// Waits until the close has been requested, not until the handshake is over, so the id can still
// be in Connections() on return.
bool Server::Close(ConnectionId connection, std::uint16_t code, const std::string& reason) {
    auto session = impl_->Find(connection);
    if (!session) return false;
    impl_->RunOnIo([session, code, reason] { session->Close(code, reason); });
    return true;
}

void Server::CloseAll(std::uint16_t code, const std::string& reason) {
    for (auto id : Connections()) Close(id, code, reason);
}

bool Server::ResumeListening() {
    bool ok = false;
    impl_->RunOnIo([this, &ok] {
        auto& im = *impl_;
        if (im.acceptor.is_open()) {
            ok = true;
            return;
        }
        beast::error_code ec;
        // Binds the port first obtained, not options.port, which may be 0, so URLs already handed
        // out work again.
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), im.port);
        im.acceptor.open(endpoint.protocol(), ec);
        if (!ec) im.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) im.acceptor.bind(endpoint, ec);
        if (!ec) im.acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            // A half-opened acceptor would pass the is_open test above next time and be reported
            // as listening.
            im.acceptor.close(ec);
            return;
        }
        im.Accept();
        ok = true;
    });
    return ok;
}

// Existing connections go on; only the listener closes, and its pending accept ends with
// operation_aborted.
void Server::StopListening() {
    impl_->RunOnIo([this] {
        beast::error_code ec;
        impl_->acceptor.close(ec);
    });
}

}  // namespace devicesim
