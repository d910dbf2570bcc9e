// The test-only HTTP adapter, driven over a real loopback socket: framing,
// keep-alive, request bodies, HEAD, Connection: close, and SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

// Passed to posix_spawn so the server gets this process's environment.
extern char** environ;

namespace kistenbote::testserver {
namespace {

// Each test starts its own server process and learns the server's port from the first line the
// server prints. TearDown ends the server with SIGTERM and reaps it.
class TestServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        int out[2];
        // out[1] becomes the child's standard output, and this process reads from out[0].
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The child keeps only the write end, so the parent's read can reach end of file.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // These are writable arrays because posix_spawn takes an argv of non-const char pointers.
        char program[] = KISTENBOTE_TEST_SERVER;
        char portFlag[] = "--port";
        // With port 0 the real port is known only from the line the server prints.
        char anyPort[] = "0";
        char* argv[] = {program, portFlag, anyPort, nullptr};
        ASSERT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        // Reads one byte at a time so nothing past the first line is consumed. The loop stops at a
        // newline, end of file or an error.
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(out[0]);
        constexpr std::string_view prefix = "listening on http://127.0.0.1:";
        ASSERT_TRUE(line.starts_with(prefix)) << line;
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
    }

    void TearDown() override
    {
        // pid_ is -1 when the spawn failed or a test has already reaped the child, so no stale pid
        // gets signalled.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    int connectToServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    // Sends `request` and reads until the peer closes.
    std::string exchange(std::string_view request) const
    {
        const int fd = connectToServer();
        // With MSG_NOSIGNAL, a send to a closed connection returns an error instead of raising
        // SIGPIPE in the test binary.
        EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        std::string reply;
        char buffer[8192];
        // Reads until recv returns 0 (the peer closed) or an error. If the server never closes the
        // connection, this call blocks.
        for (ssize_t got = 0; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return reply;
    }

    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// The search restarts one past each match, so overlapping matches count: "aaa" holds 2 of "aa".
std::size_t count(std::string_view text, std::string_view needle)
{
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(TestServer, KeepAliveBodiesHeadAndClose)
{
    // Three requests on one connection: a chunked POST, a POST with a length, then
    // a HEAD that asks to close. Each must be framed so the next one is read.
    const std::string reply = exchange(
        "POST /api/ai HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n"
        "POST /dashboard.txt?_rsc=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
        "HEAD /dashboard HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Three status lines show that each body was framed correctly. A misread body would have been
    // parsed as the start of the next request.
    EXPECT_EQ(count(reply, "HTTP/1.1 "), 3U) << reply.substr(0, 400);
    // The chunked POST to /api/ai gets the HTML 404, and the Content-Length POST gets the
    // plain-text 200.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 404 Not Found\r\n"
                                  "Access-Control-Allow-Origin: kistenwart://localhost\r\n"
                                  "Content-Type: text/html\r\n"));
    EXPECT_NE(reply.find("HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: kistenwart://localhost\r\n"
                         "Content-Type: text/plain\r\n"),
              std::string::npos);
    // The last status line belongs to the HEAD reply.
    const auto last = reply.rfind("HTTP/1.1 ");
    const std::string_view head = std::string_view{reply}.substr(last);
    EXPECT_NE(head.find("Content-Type: text/html\r\n"), std::string_view::npos);
    EXPECT_NE(head.find("Connection: close\r\n"), std::string_view::npos);
    // A HEAD reply must end right after the blank line that closes its headers.
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << "HEAD got a body";
}

TEST_F(TestServer, Http10ClosesAndMalformedRequestsGet400)
{
    // An HTTP/1.0 request without keep-alive must make the server close; otherwise exchange would
    // never return.
    const std::string old = exchange("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(old.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(old.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(old.find("<html"), std::string::npos);
    EXPECT_TRUE(exchange("NONSENSE\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(exchange("GET / HTTP/2.0\r\n\r\n").starts_with("HTTP/1.1 400 Bad Request\r\n"));
}

TEST_F(TestServer, EndsWithZeroOnSigterm)
{
    // This connection sends nothing. The server must still exit promptly while it is open.
    const int idle = connectToServer(); // an open keep-alive connection must not hold it up
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
    // Reset so TearDown neither signals nor waits for a pid that is already reaped.
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(idle);
}

} // namespace
} // namespace kistenbote::testserver
