// kistenbote-test-server: a test tool, not part of the product. Answers HTTP/1.1
// on 127.0.0.1 with serveAppRequest over the embedded table, so browser tests
// exercise the real serving code. One thread per connection, keep-alive,
// ends on SIGTERM or SIGINT.
//
//   kistenbote-test-server --port N     (0 picks a free port)
#include "core/embedded_assets.hpp"
#include "core/origin.hpp"
#include "core/serve.hpp"
#include "testserver/http_head.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace kistenbote::testserver {
namespace {

// Limit on how many buffered bytes Reader may hold while it searches for the end of a head or a
// chunk line. It is checked only after a search fails, so a head that is complete in the buffer is
// still accepted. When head() passes the limit it sets tooLarge, and serveConnection answers 431.
constexpr std::size_t MaxHeadBytes = std::size_t{64} * 1024U;

// Sole owner of one descriptor, with -1 meaning none. A move leaves the source at -1, so exactly
// one object closes the descriptor, once, when it is destroyed or assigned over.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_{fd} {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_{std::exchange(other.fd_, -1)} {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        // The self-move check matters: without it, reset() would close the descriptor just before
        // taking it over.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~FileDescriptor() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    // True for any non-negative value, which is how the -1 failure results of socket, signalfd and
    // accept4 are detected in run().
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    void reset() noexcept
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

// Loops because send may write only part of the bytes, dropping what was sent each time.
// MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE, which
// would end the process. Returns false on an error or a zero-byte send.
bool sendAll(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Buffered reads from one connection.
class Reader {
public:
    // Borrows the descriptor; the Connection owns and closes it.
    explicit Reader(int fd) noexcept : fd_{fd} {}

    // More bytes appended to the buffer; false on end of stream or error.
    bool fill()
    {
        char chunk[16384];
        for (;;) {
            // Each fill() makes at most one successful recv, so callers loop until their delimiter
            // or byte count is present.
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the peer closed its side in an orderly way; it is treated like an error.
            if (got <= 0) {
                return false;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
    }

    // The request head without its blank line, or none when the peer is gone
    // or the head is too large (then `tooLarge` is set).
    std::optional<std::string> head(bool& tooLarge)
    {
        // Example: with buffer "GET / HTTP/1.1\r\nHost: x\r\n\r\nNEXT" this returns "GET /
        // HTTP/1.1\r\nHost: x" and keeps "NEXT", the body or a pipelined request, for the next
        // call. The end + 4 drops the blank line.
        tooLarge = false;
        for (;;) {
            if (const auto end = buffer_.find("\r\n\r\n"); end != std::string::npos) {
                std::string head = buffer_.substr(0, end);
                buffer_.erase(0, end + 4);
                return head;
            }
            if (buffer_.size() > MaxHeadBytes) {
                tooLarge = true;
                return std::nullopt;
            }
            if (!fill()) {
                return std::nullopt;
            }
        }
    }

    // Discards exactly count bytes, first from the buffer, then from further reads. Example: count
    // 10 with 4 bytes buffered clears them, leaves 6, reads again and erases 6 once enough is
    // buffered. Returns false if the stream ends first.
    bool skip(std::size_t count)
    {
        while (buffer_.size() < count) {
            count -= buffer_.size();
            buffer_.clear();
            if (!fill()) {
                return false;
            }
        }
        buffer_.erase(0, count);
        return true;
    }

    // Returns the text before the next CRLF and drops the CRLF. It has the same size limit as
    // head(), but it reports the limit only as a plain failure.
    std::optional<std::string> line()
    {
        for (;;) {
            if (const auto end = buffer_.find("\r\n"); end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return text;
            }
            if (buffer_.size() > MaxHeadBytes || !fill()) {
                return std::nullopt;
            }
        }
    }

    // Reads and drops a chunked body with its trailers.
    bool skipChunked()
    {
        for (;;) {
            const auto sizeLine = line();
            if (!sizeLine) {
                return false;
            }
            std::size_t size = 0;
            // The size is parsed in base 16, and from_chars stops at the first non-hex character.
            // So "1a;ext=1" gives 26 and the extension is ignored, while a line with no leading
            // hex digit is rejected.
            const auto [ptr, error] = std::from_chars(sizeLine->data(), sizeLine->data() + sizeLine->size(), size, 16);
            if (error != std::errc{} || ptr == sizeLine->data()) {
                return false;
            }
            // A zero-size chunk ends the body. The trailer lines that follow are read and dropped
            // up to the empty line.
            if (size == 0) {
                for (;;) { // trailers up to the blank line
                    const auto trailer = line();
                    if (!trailer) {
                        return false;
                    }
                    if (trailer->empty()) {
                        return true;
                    }
                }
            }
            // The extra 2 covers the CRLF after the chunk data, which is skipped without being
            // checked.
            if (!skip(size + 2)) {
                return false;
            }
        }
    }

private:
    int fd_;
    std::string buffer_;
};

// Builds the status line and the caller's headers, then appends Content-Length and Connection. The
// Connection value is the last line, and it ends with the blank line that closes the head.
std::string responseHead(int status, std::string_view reason, const std::vector<core::HttpHeader>& headers,
                         std::size_t length, bool keepAlive)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string{reason} + "\r\n";
    for (const core::HttpHeader& header : headers) {
        head += header.name + ": " + header.value + "\r\n";
    }
    // Framing only: the web view's own handler needs neither.
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return head;
}

// The reason doubles as a plain-text body. The response always says Connection: close, and every
// caller returns right after, so the connection ends. A failed send is ignored.
void sendError(int fd, int status, std::string_view reason)
{
    const std::string body{reason};
    sendAll(fd, responseHead(status, reason, {{"Content-Type", "text/plain"}}, body.size(), false) + body);
}

// Serves requests one after another on one connection. The order is: read the head, parse it, send
// 100 Continue if asked, then discard the body before answering. The body has to be consumed
// first, or its bytes would be read as the next request head.
void serveConnection(int fd, const core::EmbeddedAssetTable& table)
{
    Reader reader{fd};
    for (;;) {
        bool tooLarge = false;
        const auto headText = reader.head(tooLarge);
        if (!headText) {
            if (tooLarge) {
                sendError(fd, 431, "Request Header Fields Too Large");
            }
            return;
        }
        // An empty head happens only when the buffer starts with CRLF CRLF. Those four bytes are
        // already dropped, so the loop just reads on.
        if (headText->empty()) {
            continue; // a stray CRLF between requests
        }
        const auto head = parseRequestHead(*headText);
        if (!head) {
            sendError(fd, 400, "Bad Request");
            return;
        }
        if (head->expectContinue && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
            return;
        }
        // A chunked body takes precedence over contentLength. Request bodies are never passed on,
        // only skipped.
        if (!(head->chunked ? reader.skipChunked() : reader.skip(head->contentLength))) {
            return;
        }
        // Joins AppOrigin with an origin-form target, so serveAppRequest gets a full URL.
        const std::string url = requestUrl(core::AppOrigin, head->target);
        const core::HttpResponse response = core::serveAppRequest(table, {head->method, url});
        // For HEAD the Content-Length still states the full body size, but the body bytes are left
        // out.
        const bool withBody = head->method != "HEAD";
        std::string bytes =
            responseHead(response.status, response.reason, response.headers, response.body.size(), head->keepAlive);
        if (withBody) {
            bytes.append(response.body.begin(), response.body.end());
        }
        // The connection ends on a failed send or when parseRequestHead cleared keepAlive.
        if (!sendAll(fd, bytes) || !head->keepAlive) {
            return;
        }
    }
}

// One per accepted socket. finished is set by the worker when it is done, and the accept loop then
// removes the entry. The worker is declared after socket, so it is destroyed first: the jthread
// joins before the descriptor is closed.
struct Connection {
    FileDescriptor socket;
    std::atomic<bool> finished{false};
    std::jthread worker;
};

// Accepts exactly "--port N". from_chars rejects signs and leading spaces, the end check rejects
// trailing text, and values above 65535 are refused. "0" is accepted and lets bind pick a port.
std::optional<std::uint16_t> parsePort(int argc, char** argv)
{
    if (argc != 3 || std::string_view{argv[1]} != "--port") {
        return std::nullopt;
    }
    const std::string_view text{argv[2]};
    unsigned value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || ptr != text.data() + text.size() || value > 65535U) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Reads errno through strerror, so it must be called straight after the failing call, before
// anything else can change errno. Its result is the exit status 1.
int fail(const char* what)
{
    std::fprintf(stderr, "kistenbote-test-server: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int run(std::uint16_t port)
{
    // Signals arrive through a descriptor, so no handler and no global state.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocking here, before any worker exists, means every worker thread inherits the mask.
    // SIGTERM and SIGINT then stay pending and become readable on the signalfd instead of ending
    // the process.
    if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        return fail("pthread_sigmask");
    }
    const FileDescriptor signals{::signalfd(-1, &stopSignals, SFD_CLOEXEC)};
    if (!signals) {
        return fail("signalfd");
    }

    const FileDescriptor listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (!listener) {
        return fail("socket");
    }
    const int yes = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return fail("bind");
    }
    if (::listen(listener.get(), 128) != 0) {
        return fail("listen");
    }
    // Reads back the bound address. This is needed to print the real port when port 0 let the
    // system choose one.
    socklen_t length = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return fail("getsockname");
    }
    std::printf("listening on http://127.0.0.1:%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
    // Flushing makes the line visible at once to a process reading stdout through a pipe, where
    // output would otherwise stay buffered.
    std::fflush(stdout);

    const core::EmbeddedAssetTable& table = core::embeddedAssetTable();
    // Holds unique_ptr because a Connection holds an atomic and a jthread and cannot be moved. The
    // worker lambda also captures its Connection by reference, so the address has to stay stable.
    std::list<std::unique_ptr<Connection>> connections;
    for (;;) {
        pollfd watched[2] = {{listener.get(), POLLIN, 0}, {signals.get(), POLLIN, 0}};
        // A timeout of -1 waits with no limit. EINTR only restarts the wait.
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("poll");
        }
        // The stop signal is checked before the listener, so a pending stop wins over pending
        // connections. The signal is never read, since the loop ends anyway.
        if ((watched[1].revents & POLLIN) != 0) {
            break;
        }
        // Reaping happens on every wakeup. Removing an entry joins its worker, which has already
        // finished, and then closes its socket.
        connections.remove_if([](const std::unique_ptr<Connection>& c) { return c->finished.load(); });
        if ((watched[0].revents & POLLIN) == 0) {
            continue;
        }
        FileDescriptor accepted{::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)};
        if (!accepted) {
            // A failed accept is simply skipped; the loop polls again.
            continue; // the peer gave up before we took it
        }
        ::setsockopt(accepted.get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>();
        connection->socket = std::move(accepted);
        Connection& c = *connection;
        // The lambda captures c and table by reference. c stays valid because the list keeps the
        // Connection until after the worker is joined.
        c.worker = std::jthread{[&c, &table] {
            serveConnection(c.socket.get(), table);
            // The peer sees the end now; the descriptor is closed when the thread is reaped.
            ::shutdown(c.socket.get(), SHUT_RDWR);
            // This is set as the worker's last step, so a reaped Connection never has a worker
            // still using its socket.
            c.finished = true;
        }};
        connections.push_back(std::move(connection));
    }
    // Wake every worker blocked in recv; the list's destructor joins them and
    // only then closes their sockets.
    for (const auto& connection : connections) {
        ::shutdown(connection->socket.get(), SHUT_RDWR);
    }
    // Destroying each Connection joins its worker, then closes its socket.
    connections.clear();
    return 0;
}

} // namespace
} // namespace kistenbote::testserver

// Exit status 2 means a usage error; otherwise the result is run()'s status.
int main(int argc, char** argv)
{
    const auto port = kistenbote::testserver::parsePort(argc, argv);
    if (!port) {
        std::fprintf(stderr, "usage: kistenbote-test-server --port N   (0 picks a free port)\n");
        return 2;
    }
    return kistenbote::testserver::run(*port);
}
