/*
 * Runs one WebSocket connection, plain or over TLS, on an I/O thread of its own. Connect parses
 * the URL, creates the matching Session and starts the thread; Send and Close then only post work
 * to it, so the session needs no lock. The session resolves, connects, does its handshakes and
 * reads until Finish. Open, close and send results are posted to the main thread, while frames are
 * handed over directly on the I/O thread. Hooks is shared with the posted calls, so Detach can
 * silence them after the owner is gone.
 */
#include "engine/websocket/WebSocketClient.h"

#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/app/Log.h"
#include "engine/core/MainThread.h"
#include "engine/websocket/WebSocketUrl.h"

namespace engine {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Gives each client its own number, which goes with its events and frames, so a receiver can tell
// an old connection from its successor.
std::atomic<std::uint64_t> gNextGeneration{1};

// The owner's handlers, shared with everything posted to the main thread.
struct Hooks {
    // Guards alive and the handlers. It is released before a handler is called, so a handler may
    // replace handlers or detach without a deadlock.
    std::mutex mutex;
    std::recursive_mutex frameMutex;  // held while the frame handler runs
    bool alive = true;
    WebSocketClient::FrameHandler onFrame;
    WebSocketClient::OpenHandler onOpen;
    WebSocketClient::CloseHandler onClose;

    // Taking frameMutex first waits for a frame handler running on the I/O thread, so none is
    // still running when a call from another thread returns. The mutex is recursive so that the
    // frame handler itself may detach. The lock order matches DeliverFrame. A caller must not hold
    // a lock that the frame handler needs, or both wait forever.
    void Detach() {
        std::lock_guard frameLock(frameMutex);
        std::lock_guard lock(mutex);
        alive = false;
        onFrame = nullptr;
        onOpen = nullptr;
        onClose = nullptr;
    }
    bool Alive() {
        std::lock_guard lock(mutex);
        return alive;
    }
};

// Hides the stream type, so Core can hold a plain or a TLS session through one pointer.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    // I/O thread only.
    virtual void Start() = 0;
    virtual void Send(std::string bytes, WebSocketClient::SendCompletion done) = 0;
    virtual void Close(int code, std::string reason) = 0;
};

}  // namespace

std::string_view WebSocketStateName(WebSocketState state) {
    switch (state) {
        case WebSocketState::Connecting: return "Connecting";
        case WebSocketState::Open: return "Open";
        case WebSocketState::Closing: return "Closing";
        case WebSocketState::Closed: return "Closed";
    }
    return "?";
}

// What the client and its I/O thread share. Work posted to the I/O thread holds it by raw pointer,
// which relies on the destructor joining that thread first. Work posted to the main thread
// captures only hooks and copied values, so it may run after the core is gone.
struct WebSocketClient::Core {
    std::string url;
    WebSocketOptions options;
    std::uint64_t generation = 0;
    std::shared_ptr<Hooks> hooks = std::make_shared<Hooks>();
    std::atomic<WebSocketState> state{WebSocketState::Closed};
    // Set by the first Connect and not reset, so one client makes at most one connection.
    std::atomic<bool> connectCalled{false};
    std::atomic<bool> started{false};  // session and I/O thread exist

    asio::ssl::context tls{asio::ssl::context::tls_client};
    asio::io_context ioc;
    // Keeps run() from returning when no operation is pending.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::shared_ptr<SessionBase> session;  // I/O thread once started

    std::promise<void> finished;
    std::atomic<bool> finishedSet{false};

    // A promise throws when set twice, so only the first caller sets it.
    void SignalFinished() {
        if (!finishedSet.exchange(true)) finished.set_value();
    }

    // The check of alive happens when the posted call runs, not when it is posted, so an event
    // still queued at Detach is dropped.
    void PostOpen() {
        MainThread::Post([hooks = hooks, ev = WebSocketOpenEvent{generation, url}] {
            OpenHandler handler;
            {
                std::lock_guard lock(hooks->mutex);
                if (!hooks->alive) return;
                handler = hooks->onOpen;
            }
            if (handler) handler(ev);
        });
    }

    // The log line comes before the post because the reason is moved into the event. Signalling
    // comes last and ends the destructor's wait.
    void PostClose(int code, std::string reason, bool clean) {
        if (code == kAbnormalClosure || !clean)
            Log::Warning("websocket #" + std::to_string(generation) + " closed " + std::to_string(code) + ": " + reason);
        MainThread::Post([hooks = hooks, ev = WebSocketCloseEvent{generation, code, std::move(reason), clean}] {
            CloseHandler handler;
            {
                std::lock_guard lock(hooks->mutex);
                if (!hooks->alive) return;
                handler = hooks->onClose;
            }
            if (handler) handler(ev);
        });
        SignalFinished();
    }

    // After Detach a completion is dropped without being called, so callers can't count on it to
    // release anything.
    void PostSend(SendCompletion done, bool ok) {
        if (!done) return;
        MainThread::Post([hooks = hooks, done = std::move(done), ok] {
            if (hooks->Alive()) done(ok);
        });
    }

    // Runs on the I/O thread with frameMutex held through the call, which is what Detach waits
    // for. A slow handler holds up reads, writes and the closing of this connection.
    void DeliverFrame(std::string bytes) {
        std::lock_guard frameLock(hooks->frameMutex);
        FrameHandler handler;
        {
            std::lock_guard lock(hooks->mutex);
            if (!hooks->alive) return;
            handler = hooks->onFrame;
        }
        if (handler) handler(generation, std::move(bytes));
    }
};

namespace {

// One connection over a TCP stream or TLS on top of it. Each asynchronous operation captures a
// shared pointer to the session, which keeps it alive until the handler is done. Flags and queue
// belong to the I/O thread.
template <class Next>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Next>> {
public:
    static constexpr bool kTls = std::is_same_v<Next, TlsStream>;

    Session(WebSocketClient::Core* core, WebSocketUrl url) : core_(core), url_(std::move(url)), resolver_(core->ioc),
          ws_(MakeStream(core)), deadline_(core->ioc) {}

    void Start() override {
        // A single deadline covers everything from resolving to the WebSocket handshake, rather
        // than one per step.
        deadline_.expires_after(core_->options.connectWait);
        deadline_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            // Cancelling can come too late for a timer that has already expired and queued its
            // handler, so opened_ is checked as well as the error.
            if (ec || self->opened_ || self->finished_) return;
            // Set before Cut, so that Fail reports a timeout and not the cancellation it causes.
            self->timedOut_ = true;
            self->Cut();
        });
        resolver_.async_resolve(url_.host, url_.port,
                                [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                                    self->OnResolve(ec, results);
                                });
    }

    void Send(std::string bytes, WebSocketClient::SendCompletion done) override {
        // Nothing is held back for later: a message sent before the connection is open, or after a
        // close was asked for, fails at once.
        if (!opened_ || finished_ || closeRequested_) {
            core_->PostSend(std::move(done), false);
            return;
        }
        queue_.push_back(Outgoing{std::move(bytes), std::move(done)});
        // Beast allows one write at a time, so while one is running the new item just waits in the
        // queue.
        if (!writing_) Write();
    }

    void Close(int code, std::string reason) override {
        if (finished_) return;
        // Before opening there is no closing handshake to do, so the attempt is cut and the given
        // code and reason are not used.
        if (!opened_) {
            cut_ = true;
            Cut();
            return;
        }
        // The first close request decides the code and reason; later ones are ignored.
        if (closeRequested_) return;
        closeRequested_ = true;
        closeCode_ = code;
        closeReason_ = std::move(reason);
        core_->state = WebSocketState::Closing;
        // Frames not yet on the wire are not sent any more.
        while (queue_.size() > (writing_ ? 1u : 0u)) {
            core_->PostSend(std::move(queue_.back().done), false);
            queue_.pop_back();
        }
        // If a write is running, its completion handler starts the close instead.
        if (!writing_) StartClose();
    }

private:
    struct Outgoing {
        std::string bytes;
        WebSocketClient::SendCompletion done;
    };

    static websocket::stream<Next> MakeStream(WebSocketClient::Core* core) {
        if constexpr (kTls) return websocket::stream<Next>(core->ioc, core->tls);
        else return websocket::stream<Next>(core->ioc);
    }

    // Stops a connection attempt in whatever step it is.
    void Cut() {
        // Cancelling the resolver covers the lookup, and closing the socket covers the connect and
        // both handshakes. The step in progress then ends with an error and reaches Fail. The
        // close error is ignored, since the socket may not be open yet.
        resolver_.cancel();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

    void OnResolve(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (ec) return Fail("resolve", ec);
        // The lookup may have succeeded just before Cut, with its handler already queued. Going on
        // would open the socket again.
        if (cut_ || timedOut_) return Fail("resolve", asio::error::operation_aborted);
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = this->shared_from_this()](beast::error_code ec2, const tcp::endpoint&) { self->OnConnect(ec2); });
    }

    void OnConnect(beast::error_code ec) {
        if (ec) return Fail("connect", ec);
        if constexpr (kTls) {
            SSL* ssl = ws_.next_layer().native_handle();
            beast::error_code addrEc;
            asio::ip::make_address(url_.host, addrEc);
            bool isAddress = !addrEc;
            if (!isAddress) SSL_set_tlsext_host_name(ssl, url_.host.c_str());
            X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
            // A wildcard must stand for a whole label: *.example.org can match, w*.example.org
            // can't.
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            // Ties the certificate to this host. Chain verification alone would accept a valid
            // certificate issued for some other host. All of this has to be set before the
            // handshake starts.
            if (isAddress) X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str());
            else X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), 0);
            ws_.next_layer().set_verify_mode(asio::ssl::verify_peer);
            ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             [self = this->shared_from_this()](beast::error_code ec2) {
                                                 if (ec2) return self->Fail("tls", ec2);
                                                 self->Handshake();
                                             });
        } else {
            Handshake();
        }
    }

    void Handshake() {
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(http::field::user_agent, "GroundScreen"); }));
        ws_.async_handshake(url_.HostHeader(), url_.target,
                            [self = this->shared_from_this()](beast::error_code ec) { self->OnHandshake(ec); });
    }

    void OnHandshake(beast::error_code ec) {
        if (ec) return Fail("handshake", ec);
        // As after the lookup, a success may already have been queued when the attempt was cut or
        // timed out.
        if (cut_ || timedOut_) return Fail("handshake", asio::error::operation_aborted);
        opened_ = true;
        deadline_.cancel();
        ws_.binary(true);
        // The limit is 64 * 1048576 = 67108864 bytes; a larger incoming message ends the read with
        // an error and so the connection.
        ws_.read_message_max(std::uint64_t{64} << 20);
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = core_->options.closeWait;  // bounds the closing handshake
        // A quiet connection stays open: there is no idle limit and no ping is sent by the timeout
        // logic.
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        // The state changes before the event is posted, so the open handler doesn't find
        // Connecting. Frames skip the main thread queue, so the frame handler can run before the
        // open handler does.
        core_->state = WebSocketState::Open;
        core_->PostOpen();
        Read();
    }

    void Read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (!ec) {
            std::string bytes = beast::buffers_to_string(buffer_.data());
            // Reads append to the buffer, so without this the next frame would start with the
            // bytes of this one.
            buffer_.consume(buffer_.size());
            core_->DeliverFrame(std::move(bytes));
            // The next read starts only after the handler returns, which keeps frames in order and
            // one at a time.
            Read();
            return;
        }
        // An aborted read is expected once the closing handshake has begun. Finishing here would
        // report a failure before OnClosed gets its result.
        if (closeStarted_ && ec == asio::error::operation_aborted) return;  // the close handler reports
        if (ec == websocket::error::closed) {
            const auto& reason = ws_.reason();
            // 1005 is the protocol's code for a close that carried no status.
            int code = reason.code != 0 ? static_cast<int>(reason.code) : 1005;
            Finish(code, std::string(reason.reason.c_str()), true);
        } else {
            Finish(WebSocketClient::kAbnormalClosure, "read: " + ec.message(), false);
        }
    }

    void Write() {
        writing_ = true;
        ws_.async_write(asio::buffer(queue_.front().bytes), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            Outgoing done = std::move(self->queue_.front());
            self->queue_.pop_front();
            self->core_->PostSend(std::move(done.done), !ec);
            if (ec) {
                self->FailQueued();
                return;
            }
            // A requested close goes ahead of further writes; otherwise the next queued item
            // follows.
            if (self->closeRequested_) self->StartClose();
            else if (!self->queue_.empty()) self->Write();
        });
    }

    // Reached from Close or from a finished write; closeStarted_ makes sure the closing handshake
    // is begun only once.
    void StartClose() {
        if (closeStarted_ || finished_) return;
        closeStarted_ = true;
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
                        [self = this->shared_from_this()](beast::error_code ec) { self->OnClosed(ec); });
    }

    void OnClosed(beast::error_code ec) {
        if (ec) {
            Finish(WebSocketClient::kAbnormalClosure, "close: " + ec.message(), false);
            return;
        }
        const auto& reason = ws_.reason();
        // The peer's code is reported if it sent one, otherwise the code that was asked for in
        // Close.
        Finish(reason.code != 0 ? static_cast<int>(reason.code) : closeCode_, std::string(reason.reason.c_str()), true);
    }

    void FailQueued() {
        for (auto& item : queue_) core_->PostSend(std::move(item.done), false);
        queue_.clear();
    }

    // Timeout and cut are tested before the error, because both show up here as a plain
    // cancellation. With a wait of 5000 ms the text reads "timeout: not open within 5000 ms
    // (connect)".
    void Fail(const char* step, beast::error_code ec) {
        std::string reason;
        if (timedOut_)
            reason = "timeout: not open within " + std::to_string(core_->options.connectWait.count()) + " ms (" + step + ")";
        else if (cut_)
            reason = std::string(step) + ": closed before open";
        else
            reason = std::string(step) + ": " + ec.message();
        Finish(WebSocketClient::kAbnormalClosure, std::move(reason), false);
    }

    // The first call decides the code and reason that are reported, and later ones do nothing. The
    // state is set to Closed before the event goes out, so the close handler sees it.
    void Finish(int code, std::string reason, bool clean) {
        if (finished_) return;
        finished_ = true;
        deadline_.cancel();
        FailQueued();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
        core_->state = WebSocketState::Closed;
        core_->PostClose(code, std::move(reason), clean);
    }

    WebSocketClient::Core* core_;
    WebSocketUrl url_;
    tcp::resolver resolver_;
    websocket::stream<Next> ws_;
    asio::steady_timer deadline_;
    beast::flat_buffer buffer_;
    std::deque<Outgoing> queue_;
    bool writing_ = false;
    bool opened_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
    bool cut_ = false;
    bool closeRequested_ = false;
    bool closeStarted_ = false;
    int closeCode_ = WebSocketClient::kNormalClosure;
    std::string closeReason_;
};

}  // namespace

// Creates the core but no thread and touches no network, so handlers can be set before Connect.
WebSocketClient::WebSocketClient(std::string url, WebSocketOptions options)
    : url_(std::move(url)), generation_(gNextGeneration++), core_(std::make_shared<Core>()) {
    core_->url = url_;
    core_->options = std::move(options);
    core_->generation = generation_;
}

// Handlers are detached first, so the close made here is not reported to the owner. Blocks until
// the I/O thread has ended, so it must not run on that thread, for example from the frame handler.
WebSocketClient::~WebSocketClient() {
    core_->hooks->Detach();
    // Without a started thread there is nothing to close or join.
    if (!core_->thread.joinable()) return;
    auto finished = core_->finished.get_future();
    asio::post(core_->ioc, [core = core_.get()] {
        if (core->session) core->session->Close(kNormalClosure, "");
    });
    // The extra 500 ms leaves room for the closing handshake to hit its own limit of closeWait and
    // report. With closeWait at 2000 ms the wait is at most 2500 ms.
    finished.wait_for(core_->options.closeWait + std::chrono::milliseconds(500));
    core_->work.reset();
    // Makes run() return even if the wait ran out with operations pending; without it the join
    // could block on them.
    core_->ioc.stop();
    core_->thread.join();
    core_->session.reset();
}

// Ignored after Detach. A frame that arrives while no handler is set is dropped, so set it before
// Connect.
void WebSocketClient::OnFrame(FrameHandler handler) {
    std::lock_guard lock(core_->hooks->mutex);
    if (core_->hooks->alive) core_->hooks->onFrame = std::move(handler);
}

void WebSocketClient::OnOpen(OpenHandler handler) {
    std::lock_guard lock(core_->hooks->mutex);
    if (core_->hooks->alive) core_->hooks->onOpen = std::move(handler);
}

void WebSocketClient::OnClose(CloseHandler handler) {
    std::lock_guard lock(core_->hooks->mutex);
    if (core_->hooks->alive) core_->hooks->onClose = std::move(handler);
}

// Works once per client, even if the attempt fails; reconnecting takes a new client. Failures are
// reported through the close handler, not by a return value or exception.
void WebSocketClient::Connect() {
    if (core_->connectCalled.exchange(true)) return;
    auto parsed = WebSocketUrl::Parse(url_);
    if (!parsed) {
        core_->PostClose(kAbnormalClosure, "url: not a ws:// or wss:// URL", false);
        return;
    }
    try {
        core_->tls.set_default_verify_paths();
        if (!core_->options.caFile.empty()) core_->tls.load_verify_file(core_->options.caFile);
        core_->tls.set_verify_mode(asio::ssl::verify_peer);
    } catch (const std::exception& e) {
        // Trouble loading certificates only matters for wss; a ws connection goes on without them.
        if (parsed->secure) {
            core_->PostClose(kAbnormalClosure, std::string("tls: ") + e.what(), false);
            return;
        }
    }
    if (parsed->secure) core_->session = std::make_shared<Session<TlsStream>>(core_.get(), std::move(*parsed));
    else core_->session = std::make_shared<Session<beast::tcp_stream>>(core_.get(), std::move(*parsed));
    core_->state = WebSocketState::Connecting;
    core_->work.emplace(core_->ioc.get_executor());
    // Start is queued before the thread runs and therefore comes ahead of any Send or Close. The
    // session is assigned before started is set, so a caller that sees started finds a session.
    asio::post(core_->ioc, [core = core_.get()] { core->session->Start(); });
    core_->started = true;
    core_->thread = std::thread([core = core_.get()] { core->ioc.run(); });
}

// Returns at once; the result reaches the completion on the main thread. Before Connect the
// completion gets false.
void WebSocketClient::Send(std::string bytes, SendCompletion completion) {
    if (!core_->started) {
        core_->PostSend(std::move(completion), false);
        return;
    }
    asio::post(core_->ioc, [core = core_.get(), bytes = std::move(bytes), completion = std::move(completion)]() mutable {
        core->session->Send(std::move(bytes), std::move(completion));
    });
}

// Only asks for the close and doesn't wait; the outcome arrives through the close handler. Before
// Connect it does nothing.
void WebSocketClient::Close(int code, std::string reason) {
    if (!core_->started) return;
    asio::post(core_->ioc, [core = core_.get(), code, reason = std::move(reason)]() mutable {
        core->session->Close(code, std::move(reason));
    });
}

// Silences the handlers but leaves the connection running until Close or the destructor.
void WebSocketClient::Detach() { core_->hooks->Detach(); }

WebSocketState WebSocketClient::State() const { return core_->state.load(); }

}  // namespace engine
