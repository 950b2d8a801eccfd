/*
 * Exchanges JSON lines with the host over two file descriptors. Start creates a wake pipe and the
 * reader thread; ReadLoop cuts the input into lines, and HandleLine parses each one and posts it
 * to HostReceiver. Stop writes to the pipe to end the thread. Call writes from the calling thread
 * under its own mutex, independent of the reader.
 */
#include "engine/host/JsonLinesHostChannel.h"

#include <cerrno>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "engine/app/Log.h"
#include "engine/host/HostReceiver.h"

namespace engine {
namespace {

std::string Excerpt(std::string_view line) {
    constexpr std::size_t kMax = 160;
    return line.size() <= kMax ? std::string(line) : std::string(line.substr(0, kMax)) + "...";
}

}  // namespace

JsonLinesHostChannel::JsonLinesHostChannel(int inputFd, int outputFd, std::size_t maxLineBytes)
    : in_(inputFd), out_(outputFd), maxLine_(maxLineBytes) {
    // A host that closed our output must not kill the process: writes then fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

JsonLinesHostChannel::~JsonLinesHostChannel() { Stop(); }

void JsonLinesHostChannel::Start() {
    // A running reader makes this a no-op, and a negative input descriptor means there is nothing
    // to read.
    if (reader_.joinable() || in_ < 0) return;
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        Log::Error(std::string("host: cannot start the reader: ") + std::strerror(errno));
        return;
    }
    stopping_ = false;
    reader_ = std::thread([this] { ReadLoop(); });
}

// The reader sits in poll without a timeout, so the flag alone would not end it; the byte in the
// pipe does. The pipe is closed after the join because the reader still polls it until then.
void JsonLinesHostChannel::Stop() {
    if (!reader_.joinable()) return;
    stopping_ = true;
    char c = 1;
    (void)!::write(wake_[1], &c, 1);
    reader_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
}

void JsonLinesHostChannel::HandleLine(std::string_view line) {
    // Accepts lines that end in CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) return;  // blank lines are not messages
    std::string error;
    auto message = ParseHostLine(line, &error);
    if (!message) {
        ++skipped_;
        Log::Warning("host: skipped input line (" + error + "): " + Excerpt(line));
        return;
    }
    ++received_;
    HostReceiver::Post(std::move(*message));
}

// One read may hold several lines or a piece of one, so pending carries the unfinished line over
// to the next read.
void JsonLinesHostChannel::ReadLoop() {
    std::string pending;
    bool dropping = false;  // inside a line that grew past the limit
    char buf[4096];
    while (!stopping_) {
        pollfd fds[2] = {{in_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            Log::Error(std::string("host: input poll failed: ") + std::strerror(errno));
            break;
        }
        // A stop wins over input that is ready at the same time.
        if (fds[1].revents) break;
        // A hang-up is read as well: read then returns what is left, and finally 0.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t got = ::read(in_, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            Log::Error(std::string("host: input read failed: ") + std::strerror(errno));
            break;
        }
        if (got == 0) {
            // A last line without a newline still counts.
            if (!pending.empty() && !dropping) HandleLine(pending);
            Log::Info("host: input closed");
            inputClosed_ = true;
            break;
        }
        std::string_view chunk(buf, static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            auto nl = chunk.find('\n');
            std::string_view part = chunk.substr(0, nl);
            if (!dropping) {
                // With a limit of 10, a line of 10 bytes passes and one of 11 is dropped. It is
                // counted once, and the rest is skipped up to its newline.
                if (pending.size() + part.size() > maxLine_) {
                    ++skipped_;
                    Log::Warning("host: skipped an input line longer than " + std::to_string(maxLine_) + " bytes");
                    pending.clear();
                    dropping = true;
                } else {
                    pending.append(part);
                }
            }
            if (nl == std::string_view::npos) break;
            if (!dropping) HandleLine(pending);
            pending.clear();
            dropping = false;
            chunk.remove_prefix(nl + 1);
        }
    }
}

void JsonLinesHostChannel::Call(const HostCall& call) {
    std::string line = HostCallLine(call);
    line += '\n';
    // Held for the whole line, so calls from several threads do not mix.
    std::lock_guard lock(writeMutex_);
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(out_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            Log::Error("host: call " + call.method + " not sent: " + std::strerror(errno));
            return;
        }
        // write may take a part: after 60 of 100 bytes, the loop sends the last 40.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace engine
