/*
 * Measures how long an address takes to answer without blocking the caller. SendPing checks
 * reachability, then starts a detached thread that runs Probe and a routine that waits for its
 * result. The two share one atomic number: -2 while running, -1 for no answer, otherwise
 * milliseconds. Probe tries ICMP first and uses a TCP connect where no ICMP socket can be opened,
 * unless the mode setting fixes one of them.
 */
#include "net/PingUtil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/app/Settings.h"
#include "engine/core/Routine.h"
#include "managers/MonoManager.h"

namespace qorvi::Util {

namespace {

// A local static is created on first use, so the mutex is ready even for calls made during static
// initialisation.
std::mutex& ProviderMutex() {
    static std::mutex m;
    return m;
}
std::function<NetworkReachability()>& Provider() {
    static std::function<NetworkReachability()> p;
    return p;
}

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool v6 = false;
};

// Accepts only numeric addresses and does no name lookup, so a host name gives false. The port
// matters to the TCP probe only.
bool ParseAddress(const std::string& ip, int port, Address& out) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        out.length = sizeof(sockaddr_in);
        return true;
    }
    // Starts the IPv6 attempt from zeroed storage, which leaves the flow and scope fields at 0.
    out.storage = {};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        out.length = sizeof(sockaddr_in6);
        out.v6 = true;
        return true;
    }
    return false;
}

// Closes the socket on every return path. It must not be copied, or both copies would close the
// same descriptor.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Internet checksum over big-endian 16-bit words, with an odd last byte taken as a high byte.
// Bytes ff ff 00 02 add up to 0x10001, the carry folds to 0x0002, and the inverted result is
// 0xfffd.
uint16_t Checksum(const unsigned char* data, std::size_t len) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (len % 2) sum += static_cast<uint32_t>(data[len - 1] << 8);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// -2: no ICMP socket allowed; -1: no answer; else the time.
int IcmpProbe(const Address& addr, int timeoutMs) {
    Fd s{socket(addr.v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, addr.v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP))};
    if (s.fd < 0) return -2;
    unsigned char packet[16] = {};
    packet[0] = addr.v6 ? 128 : static_cast<unsigned char>(ICMP_ECHO);  // echo request
    packet[7] = 1;                          // sequence 1; the kernel sets the id
    std::memcpy(packet + 8, "gsping00", 8);
    // For ICMPv6 the kernel fills in the checksum, since it also covers the source address.
    if (!addr.v6) {
        uint16_t sum = Checksum(packet, sizeof packet);
        packet[2] = static_cast<unsigned char>(sum >> 8);
        packet[3] = static_cast<unsigned char>(sum & 0xff);
    }
    auto start = Clock::now();
    if (sendto(s.fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&addr.storage), addr.length) < 0)
        return -1;
    while (true) {
        // The wait shrinks on each pass, so unrelated packets cannot extend it: after 1200 of 3200
        // ms, poll waits at most 2000.
        int left = timeoutMs - ElapsedMs(start);
        if (left <= 0) return -1;
        pollfd p{s.fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return -1;
        unsigned char reply[256];
        ssize_t n = recv(s.fd, reply, sizeof reply, 0);
        if (n >= 8 && reply[0] == (addr.v6 ? 129 : static_cast<int>(ICMP_ECHOREPLY))) return ElapsedMs(start);
    }
}

int TcpProbe(const Address& addr, int timeoutMs) {
    Fd s{socket(addr.v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0)};
    if (s.fd < 0) return -1;
    // Non-blocking, so that connect returns at once and poll can enforce the time limit.
    fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL, 0) | O_NONBLOCK);
    auto start = Clock::now();
    int rc = connect(s.fd, reinterpret_cast<const sockaddr*>(&addr.storage), addr.length);
    if (rc == 0) return ElapsedMs(start);
    if (errno == ECONNREFUSED) return ElapsedMs(start);
    if (errno != EINPROGRESS) return -1;
    pollfd p{s.fd, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    // A socket also turns writable when the connect fails, so SO_ERROR has to tell success from
    // failure.
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
    // A refusal is the host answering: it is there.
    if (err == 0 || err == ECONNREFUSED) return ElapsedMs(start);
    return -1;
}

}  // namespace

NetworkReachability Reachability::Current() {
    {
        // The lock is held while the provider runs, so a provider must not call back into this
        // class.
        std::lock_guard lock(ProviderMutex());
        if (Provider()) return Provider()();
    }
    std::string v = engine::Settings::Main().GetString("net.reachability", "lan");
    if (v == "none") return NetworkReachability::NotReachable;
    if (v == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    // Any other setting text counts as a local network.
    return NetworkReachability::ReachableViaLocalAreaNetwork;
}

// An empty function removes the provider and brings the setting back into use.
void Reachability::SetProvider(std::function<NetworkReachability()> provider) {
    std::lock_guard lock(ProviderMutex());
    Provider() = std::move(provider);
}

int PingUtil::Probe(const std::string& ip, int timeoutMs) {
    const std::string mode = engine::Settings::Main().GetString("ping.mode", "auto");
    const int port = engine::Settings::Main().GetInt("ping.probePort", 443);
    Address addr;
    if (!ParseAddress(ip, port, addr)) return -1;
    if (mode != "tcp") {
        int ms = IcmpProbe(addr, timeoutMs);
        // Only -2 leads on to TCP. An unanswered echo is final, so the time limit is not spent
        // twice.
        if (ms != -2) return ms;
        if (mode == "icmp") return -1;
    }
    return TcpProbe(addr, timeoutMs);
}

namespace {

// The parameters are taken by value because the coroutine outlives the call that starts it.
engine::Routine PingRoutine(std::string domain, std::string ip, PingUtil::Callback callback,
                            std::shared_ptr<std::atomic<int>> result) {
    // -2 while the probe runs.
    for (int check = 0; check <= 31; ++check) {
        // The first check is immediate; 31 waits here and one after the loop make 3.2 s, matching
        // the probe's limit.
        if (check > 0) co_await engine::Seconds(0.1);
        int ms = result->load();
        if (ms >= 0) {
            callback(domain, ip, ms);
            co_return;
        }
        if (ms == -1) break;  // the probe gave up; still report after the full wait
    }
    co_await engine::Seconds(0.1);
    int ms = result->load();
    // A probe still at -2 is reported as -1 too.
    callback(domain, ip, ms >= 0 ? ms : -1);
}

}  // namespace

void PingUtil::SendPing(const std::string& domain, const std::string& ip, Callback callback) {
    if (!callback || ip.empty()) return;
    if (Reachability::Current() == NetworkReachability::NotReachable) {
        callback(domain, ip, -1);
        return;
    }
    auto result = std::make_shared<std::atomic<int>>(-2);
    // The thread holds its own copies of the address and the shared result, so it can finish after
    // the routine has ended. It never touches the callback.
    std::thread([ip, result] { result->store(Probe(ip, 3200)); }).detach();
    qorvi::Manager::MonoManager::Instance()->StartRoutine(PingRoutine(domain, ip, std::move(callback), result));
}

}  // namespace qorvi::Util
