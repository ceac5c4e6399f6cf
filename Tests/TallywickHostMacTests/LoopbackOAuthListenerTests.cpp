// The loopback redirect listener on real sockets: a test "browser" connects to its redirect URI and
// reads the answer byte for byte. Covers the two pages, queries read as browsers send them,
// unreadable and empty requests, long heads and heads beyond the bound, the time limit, stop() and
// cancellation (also racing a connection), descriptors a spawned program must not inherit, and
// set-up failures that must leave nothing open.
#include "LoopbackOAuthListener.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/NumberText.hpp"
#include "Support/MCP/MCPOAuthError.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

extern char** environ;

namespace tw {
namespace {

using namespace std::chrono_literals;
using Callback = LoopbackOAuthListener::Callback;

constexpr std::string_view successMessage = "Tallywick is connected. You can close this tab.";
constexpr std::string_view failureMessage = "Sign-in did not complete. Return to Tallywick and try again.";

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the peer sends until it closes, or what came within `limit`.
std::string readAll(int fd, std::chrono::milliseconds limit = 5000ms) {
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[1024];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

// A browser in its own thread: connects, sends `request`, returns the whole answer.
std::future<std::string> browse(uint16_t port, std::string request) {
    return std::async(std::launch::async, [port, request = std::move(request)] {
        const int fd = connectTo(port);
        if (fd < 0) {
            return std::string("<refused>");
        }
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer = readAll(fd);
        ::close(fd);
        return answer;
    });
}

// A browser in its own thread that sends its request in `pieces`, `gap` apart, and returns the
// whole answer.
std::future<std::string> browseInPieces(uint16_t port, std::vector<std::string> pieces,
                                        std::chrono::milliseconds gap = 20ms) {
    return std::async(std::launch::async, [port, pieces = std::move(pieces), gap] {
        const int fd = connectTo(port);
        for (const std::string& piece : pieces) {
            ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(gap);
        }
        std::string answer = readAll(fd);
        ::close(fd);
        return answer;
    });
}

// Whether a new listener could bind the port. Once a connection was handled, its closed end waits
// out TIME_WAIT on the port, which only SO_REUSEADDR (as the listener itself sets it) looks past; a
// socket still listening there refuses the bind either way.
enum class Reuse { no, yes };
bool portIsFree(uint16_t port, Reuse reuse = Reuse::no) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (reuse == Reuse::yes) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// The command name of a process, as the kernel sets it at exec.
std::string commandOf(pid_t pid) {
    std::ifstream file("/proc/" + NumberText::integer(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

template <class Fn> void expectUserCancelled(Fn&& fn) {
    try {
        fn();
        ADD_FAILURE() << "the wait did not end in an error";
    } catch (const MCPOAuthError& error) {
        EXPECT_EQ(error, MCPOAuthError::userCancelled()) << error.what();
    }
}

// Checks the answer byte for byte: status line and headers, Content-Length equal to the page's
// bytes, and the page ending in the message.
void expectPage(const std::string& answer, std::string_view message, size_t pageBytes) {
    const std::string head = "HTTP/1.1 200 OK\r\n"
                             "Content-Type: text/html; charset=utf-8\r\n"
                             "Content-Length: " +
                             NumberText::integer(static_cast<int64_t>(pageBytes)) +
                             "\r\n"
                             "Cache-Control: no-store\r\n"
                             "Connection: close\r\n"
                             "\r\n";
    ASSERT_EQ(answer.substr(0, head.size()), head);
    const std::string page = answer.substr(head.size());
    EXPECT_EQ(page.size(), pageBytes);
    EXPECT_TRUE(page.starts_with("<!doctype html><meta charset=\"utf-8\">\n<title>Tallywick</title>\n<style>\n"));
    EXPECT_TRUE(page.ends_with("</style>\n<p>" + std::string(message) + "</p>")) << page;
    EXPECT_EQ(page.find('\r'), std::string::npos);
}

TEST(LoopbackOAuthListener, listensOnItsOwnPortWithACallbackURI) {
    const LoopbackOAuthListener first;
    const LoopbackOAuthListener second;
    EXPECT_NE(first.port(), 0);
    EXPECT_NE(first.port(), second.port());
    EXPECT_EQ(first.redirectURI(), "http://127.0.0.1:" + NumberText::integer(first.port()) + "/callback");
    EXPECT_FALSE(portIsFree(first.port()));
}

TEST(LoopbackOAuthListener, readsTheRedirectAndAnswersOneOfTwoPages) {
    // A redirect with code "big" and state "s" whose head is exactly `bytes` long.
    const auto paddedHead = [](std::size_t bytes) {
        const std::string head = "GET /callback?code=big&state=s HTTP/1.1\r\nX-Pad: ";
        return head + std::string(bytes - head.size() - 4, 'p') + "\r\n\r\n";
    };
    const struct {
        const char* name;
        std::string request;
        std::string state;
        Callback expected;
    } cases[] = {
        {"code and state",
         "GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "xyz",
         {"abc", "xyz", std::nullopt, std::nullopt}},
        {"a refusal, percent-decoded",
         "GET /callback?error=access_denied&error_description=User%20denied&state=xyz HTTP/1.1\r\n\r\n",
         "xyz",
         {std::nullopt, "xyz", "access_denied", "User denied"}},
        {"plus stays plus; the first of repeated names counts",
         "GET /callback?code=a+b&code=second&state=s%2B HTTP/1.1\r\n\r\n",
         "s+",
         {"a+b", "s+", std::nullopt, std::nullopt}},
        {"a name without a value gives none",
         "GET /callback?code&state=s HTTP/1.1\r\n\r\n",
         "s",
         {std::nullopt, "s", std::nullopt, std::nullopt}},
        {"blank lines before the request line",
         "\r\n\r\nGET /callback?code=c&state=s HTTP/1.1\r\n\r\n",
         "s",
         {"c", "s", std::nullopt, std::nullopt}},
        {"a head just within 8 KiB", paddedHead(8192), "s", {"big", "s", std::nullopt, std::nullopt}},
        {"20 KiB of cookies for 127.0.0.1",
         "GET /callback?code=c&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + std::string(20 * 1024, 'k') +
             "\r\n\r\n",
         "s",
         {"c", "s", std::nullopt, std::nullopt}},
        {"a head just within 32 KiB", paddedHead(32 * 1024), "s", {"big", "s", std::nullopt, std::nullopt}},
        // Browsers send these unescaped in a query; a strict URL parser refuses them.
        {"raw brackets, braces and the like",
         "GET /callback?code=a[0]{1}|^\\`b&state=s HTTP/1.1\r\n\r\n",
         "s",
         {"a[0]{1}|^\\`b", "s", std::nullopt, std::nullopt}},
        {"a refusal whose description holds brackets",
         "GET /callback?error=invalid_scope&error_description=scope%20[openid]%20unknown&state=s HTTP/1.1\r\n\r\n",
         "s",
         {std::nullopt, "s", "invalid_scope", "scope [openid] unknown"}},
        {"a % without two hex digits stays as sent",
         "GET /callback?code=100%&error_description=50%zz%2&state=s%2 HTTP/1.1\r\n\r\n",
         "s%2",
         {"100%", "s%2", std::nullopt, "50%zz%2"}},
        {"names are percent-decoded too",
         "GET /callback?code=c&%73tate=s HTTP/1.1\r\n\r\n",
         "s",
         {"c", "s", std::nullopt, std::nullopt}},
        {"no fragment is part of the query",
         "GET /callback?code=c&state=s#state=t HTTP/1.1\r\n\r\n",
         "s",
         {"c", "s", std::nullopt, std::nullopt}},
        // The state says whose redirect it is; what cannot be read ends the sign-in at once.
        {"the right state and a code that is not UTF-8",
         "GET /callback?code=\xFF\xFE&state=s HTTP/1.1\r\n\r\n",
         "s",
         {std::nullopt, std::nullopt, "the redirect could not be read", std::nullopt}},
        {"the right state and a description that decodes to no UTF-8",
         "GET /callback?error=e&error_description=%C3%28&state=s HTTP/1.1\r\n\r\n",
         "s",
         {std::nullopt, std::nullopt, "the redirect could not be read", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        auto answer = browse(listener.port(), c.request);
        EXPECT_EQ(listener.waitForCallback(10, c.state), c.expected);
        if (c.expected.code) {
            expectPage(answer.get(), successMessage, 444);
        } else {
            expectPage(answer.get(), failureMessage, 457);
        }
        // Finished with the redirect: the port is free again and no second wait starts.
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
        expectUserCancelled([&] { listener.waitForCallback(1, c.state); });
    }
}

// Requests that are not this sign-in's redirect get the failure page and are closed, and the
// listener goes on waiting for the one that is.
TEST(LoopbackOAuthListener, turnsAwayEveryOtherRequestAndKeepsWaiting) {
    const std::string redirect = "GET /callback?code=real&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"another path, with a code and the state", "GET /favicon.ico?code=x&state=s1 HTTP/1.1\r\n\r\n"},
        {"a path that only starts like the callback", "GET /callbackx?code=x&state=s1 HTTP/1.1\r\n\r\n"},
        {"another method", "POST /callback?code=x&state=s1 HTTP/1.1\r\n\r\n"},
        {"a state one character off", "GET /callback?code=x&state=s2 HTTP/1.1\r\n\r\n"},
        {"no state", "GET /callback?code=x HTTP/1.1\r\n\r\n"},
        {"an error without the state", "GET /callback?error=access_denied HTTP/1.1\r\n\r\n"},
        {"only a method", "GET\r\n\r\n"},
        {"a state without a value hides the right one", "GET /callback?state&state=s1&code=x HTTP/1.1\r\n\r\n"},
        {"a state that is not UTF-8", "GET /callback?code=x&state=s1\xFF HTTP/1.1\r\n\r\n"},
        {"32 KiB of garbage", std::string(32 * 1024, '\x01')},
        {"a request line longer than 8 KiB with another state",
         "GET /callback?code=big&state=s2&pad=" + std::string(9000, 'p') + " HTTP/1.1\r\n\r\n"},
        // Only this sign-in's own redirect may end the wait, also with a head beyond the bound.
        {"a head beyond 1 MiB with another state",
         "GET /callback?code=x&state=s2 HTTP/1.1\r\nCookie: " + std::string(1024 * 1024, 'k') + "\r\n\r\n"},
        {"a head beyond 1 MiB for another path",
         "GET /favicon.ico?state=s1 HTTP/1.1\r\nCookie: " + std::string(1024 * 1024, 'k') + "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        auto stray = browse(listener.port(), c.request);
        auto waiting = std::async(std::launch::async, [&] { return listener.waitForCallback(10, "s1"); });
        expectPage(stray.get(), failureMessage, 457);
        auto browser = browse(listener.port(), redirect);
        EXPECT_EQ(waiting.get(), (Callback{"real", "s1", std::nullopt, std::nullopt}));
        expectPage(browser.get(), successMessage, 444);
    }
}

// Peers that misbehave at the socket level: the redirect still gets through, at once where there
// is room for it, and within the time a connection is given where there is not.
TEST(LoopbackOAuthListener, readsWholeHeadsAndIsNotHeldUpByOtherConnections) {
    const std::string redirect = "GET /callback?code=abcdef&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const Callback expected{"abcdef", "s1", std::nullopt, std::nullopt};
    const auto sendSlowly = [](int fd, std::string_view bytes, std::chrono::milliseconds gap) {
        for (const char c : bytes) {
            ::send(fd, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(gap);
        }
    };
    const struct {
        const char* name;
        // What happens on the browser's own connection before its request is complete, or on
        // a stranger's connection made first; returns the browser's answer.
        std::function<std::string(uint16_t port)> peers;
        LoopbackOAuthListener::Limits limits;
    } cases[] = {
        {"the request in two pieces",
         [&](uint16_t port) {
             const int fd = connectTo(port);
             ::send(fd, redirect.data(), 24, MSG_NOSIGNAL);
             std::this_thread::sleep_for(100ms);
             ::send(fd, redirect.data() + 24, redirect.size() - 24, MSG_NOSIGNAL);
             std::string answer = readAll(fd);
             ::close(fd);
             return answer;
         },
         {}},
        {"the request a byte at a time",
         [&](uint16_t port) {
             const int fd = connectTo(port);
             sendSlowly(fd, redirect, 2ms);
             std::string answer = readAll(fd);
             ::close(fd);
             return answer;
         },
         {}},
        {"a silent connection first",
         [&](uint16_t port) {
             const int silent = connectTo(port);
             std::this_thread::sleep_for(50ms);
             std::string answer = browse(port, redirect).get();
             ::close(silent);
             return answer;
         },
         {std::chrono::milliseconds(60'000), 4}},
        {"a connection trickling a request it never finishes",
         [&](uint16_t port) {
             const int slow = connectTo(port);
             auto trickle = std::async(std::launch::async, [&] { sendSlowly(slow, "GET /callback?code=", 30ms); });
             std::string answer = browse(port, redirect).get();
             trickle.get();
             ::close(slow);
             return answer;
         },
         {std::chrono::milliseconds(60'000), 4}},
        {"an oversized request line with another state first",
         [&](uint16_t port) {
             expectPage(browse(port, "GET /callback?code=x&state=s2&pad=" + std::string(9000, 'p')).get(),
                        failureMessage, 457);
             return browse(port, redirect).get();
         },
         {}},
        {"every place taken by silent connections",
         [&](uint16_t port) {
             const int first = connectTo(port);
             const int second = connectTo(port);
             std::this_thread::sleep_for(50ms);
             const auto sent = std::chrono::steady_clock::now();
             std::string answer = browse(port, redirect).get();
             // Read at once, not once their time is up; they are closed when the wait ends.
             EXPECT_LT(std::chrono::steady_clock::now() - sent, 300ms);
             for (const int silent : {first, second}) {
                 const std::string page = readAll(silent, 2000ms);
                 EXPECT_TRUE(page.empty() || page.find(failureMessage) != std::string::npos) << page;
                 char byte = 0;
                 EXPECT_EQ(::recv(silent, &byte, 1, MSG_DONTWAIT), 0) << "left open";
                 ::close(silent);
             }
             return answer;
         },
         {std::chrono::milliseconds(300), 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener(c.limits);
        const auto started = std::chrono::steady_clock::now();
        auto waiting = std::async(std::launch::async, [&] { return listener.waitForCallback(20, "s1"); });
        const std::string answer = c.peers(listener.port());
        ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(waiting.get(), expected);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        expectPage(answer, successMessage, 444);
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
}

// Browsers send every cookie set for 127.0.0.1, whatever the port. The browser's own redirect signs
// in at once however many it sends, up to a bound no browser reaches.
TEST(LoopbackOAuthListener, theRedirectWith100KiBOfCookiesSignsInAtOnce) {
    const std::string requestLine = "GET /callback?code=c&state=s HTTP/1.1\r\n";
    const std::string cookies = "Cookie: " + std::string(100 * 1024, 'k') + "\r\n";
    const auto manyCookieLines = [&](std::size_t headBytes) {
        std::string head = requestLine + "Host: 127.0.0.1\r\n";
        while (headBytes - head.size() > 8192) {
            head += "Cookie: " + std::string(4000, 'k') + "\r\n";
        }
        return head + "X-Pad: " + std::string(headBytes - head.size() - 7 - 4, 'p') + "\r\n\r\n";
    };
    const struct {
        const char* name;
        std::vector<std::string> pieces;
    } cases[] = {
        {"100 KiB of cookies in one header", {requestLine + "Host: 127.0.0.1\r\n" + cookies + "\r\n"}},
        {"100 KiB of cookies, the blank line split off", {requestLine + cookies + "\r", "\n\r", "\n"}},
        {"a head of exactly 1 MiB", {manyCookieLines(1024 * 1024)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        const auto started = std::chrono::steady_clock::now();
        // The time limit the sign-in itself passes.
        auto waiting = std::async(std::launch::async, [&] { return listener.waitForCallback(300, "s"); });
        auto browser = browseInPieces(listener.port(), c.pieces);
        if (waiting.wait_for(10s) != std::future_status::ready) {
            listener.stop();
            ADD_FAILURE() << "the redirect did not end the wait";
        }
        EXPECT_EQ(waiting.get(), (Callback{"c", "s", std::nullopt, std::nullopt}));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        expectPage(browser.get(), successMessage, 444);
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
}

// This sign-in's redirect whose head goes past the bound cannot be taken in, and no later request
// can be it: the wait ends at once with a sentence that says why, never as if the user had
// cancelled, and the port is free.
TEST(LoopbackOAuthListener, theRedirectWithAHeadBeyondTheBoundEndsTheWaitAtOnceSayingItWasTooLarge) {
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"a head a byte beyond 1 MiB",
         [] {
             const std::string start = "GET /callback?code=c&state=s HTTP/1.1\r\nCookie: ";
             return start + std::string(1024 * 1024 - start.size() - 3, 'k') + "\r\n\r\n";
         }()},
        {"2 MiB of cookies with no end", "GET /callback?state=s HTTP/1.1\r\nCookie: " + std::string(2 << 20, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        const auto started = std::chrono::steady_clock::now();
        auto waiting = std::async(std::launch::async, [&] {
            try {
                listener.waitForCallback(300, "s");
            } catch (const MCPOAuthError& error) {
                return std::optional<MCPOAuthError>(error);
            }
            return std::optional<MCPOAuthError>();
        });
        auto browser = browse(listener.port(), c.request);
        if (waiting.wait_for(10s) != std::future_status::ready) {
            listener.stop();
            ADD_FAILURE() << "the wait went on";
        }
        const std::optional<MCPOAuthError> error = waiting.get();
        ASSERT_TRUE(error) << "the wait ended without an error";
        EXPECT_EQ(*error, MCPOAuthError::redirectTooLarge());
        EXPECT_STREQ(error->what(), "The browser's sign-in request was too large to read. Clear the browser's "
                                    "cookies for 127.0.0.1, then try connecting again.");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        // The failure page, as far as a browser still sending takes it in.
        const std::string answer = browser.get();
        EXPECT_TRUE(answer.empty() || answer.find(failureMessage) != std::string::npos) << answer.substr(0, 200);
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
}

// What a wait ended with: its callback or its error.
using Outcome = std::variant<Callback, MCPOAuthError>;

std::future<Outcome> waitInTheBackground(LoopbackOAuthListener& listener, double timeout, std::string state) {
    return std::async(std::launch::async, [&listener, timeout, state = std::move(state)]() -> Outcome {
        try {
            return listener.waitForCallback(timeout, state);
        } catch (const MCPOAuthError& error) {
            return error;
        }
    });
}

// The outcome of a wait that must end within `limit`; a wait still going then is stopped, so a
// failing test fails quickly.
Outcome outcomeWithin(std::future<Outcome>& waiting, LoopbackOAuthListener& listener, std::chrono::seconds limit) {
    if (waiting.wait_for(limit) != std::future_status::ready) {
        listener.stop();
        ADD_FAILURE() << "the wait went on";
    }
    return waiting.get();
}

// Local connections that hold the listener's attention without ever sending a whole head: each is
// sent the next byte of `head`, then endless header bytes, every `gap`, all from one thread, until
// the crowd goes; with an empty `head` they stay silent.
class Crowd {
public:
    Crowd(uint16_t port, std::size_t count, std::string head, std::chrono::milliseconds gap = 20ms) {
        const auto patience = std::chrono::steady_clock::now() + 1500ms;
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            // One after another, each taken in before the next comes while the crowd's patience
            // lasts, as a crowd builds up; a listener that takes none in costs that patience once.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(patience - std::chrono::steady_clock::now());
            pollfd connected{fd, POLLOUT, 0};
            ::poll(&connected, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
            fds_.push_back(fd);
        }
        if (!head.empty()) {
            trickle_ = std::jthread([this, head = std::move(head), gap](const std::stop_token& stop) {
                for (std::size_t sent = 0; !stop.stop_requested(); ++sent) {
                    const char c = sent < head.size() ? head[sent] : 'a';
                    for (const int fd : fds_) {
                        ::send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                    std::this_thread::sleep_for(gap);
                }
            });
        }
    }
    ~Crowd() {
        trickle_.request_stop();
        if (trickle_.joinable()) {
            trickle_.join();
        }
        for (const int fd : fds_) {
            ::close(fd);
        }
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

private:
    std::vector<int> fds_;
    std::jthread trickle_;
};

// Anything on the machine can connect to the port. However many connections stay silent or
// trickle heads they never finish, the browser's request is read as soon as it arrives.
TEST(LoopbackOAuthListener, noCrowdOfSilentOrTricklingConnectionsHoldsUpTheBrowsersRequest) {
    const std::string redirect = "GET /callback?code=c&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Heads cut off before and after their request line.
    const std::string halfALine = "GET /callback?code=x&st";
    const std::string halfAHead = "GET /favicon.ico HTTP/1.1\r\nX-Slow: ";
    const struct {
        const char* name;
        std::size_t crowd;
        std::string head;
        // The browser sends its request in pieces of this many bytes, 5 ms apart.
        std::size_t piece;
    } cases[] = {
        {"4 connections trickling a request line", 4, halfALine, redirect.size()},
        {"16 connections trickling a request line", 16, halfALine, redirect.size()},
        {"16 connections trickling header lines", 16, halfAHead, redirect.size()},
        {"16 trickling connections and a browser sending a few bytes at a time", 16, halfALine, 7},
        {"200 silent connections, more than are held at once", 200, "", redirect.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        auto waiting = waitInTheBackground(listener, 20, "s1");
        std::this_thread::sleep_for(50ms);
        const Crowd crowd(listener.port(), c.crowd, c.head);
        std::this_thread::sleep_for(100ms);
        const auto sent = std::chrono::steady_clock::now();
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < redirect.size(); at += c.piece) {
            pieces.push_back(redirect.substr(at, c.piece));
        }
        auto browser = browseInPieces(listener.port(), std::move(pieces), 5ms);
        EXPECT_EQ(outcomeWithin(waiting, listener, 15s), Outcome(Callback{"c", "s1", std::nullopt, std::nullopt}));
        expectPage(browser.get(), successMessage, 444);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    }
}

// A request line beyond what is kept of it is still read far enough to tell whose it is, by the
// same reading as a line of ordinary length: this sign-in's own ends the wait at once, saying it
// was too large; any other is turned away and the wait goes on.
TEST(LoopbackOAuthListener, aRequestLineBeyond8KiBEndsTheWaitAtOnceWhenItCarriesThisSignInsState) {
    const std::string pad(9000, 'p');
    const struct {
        const char* name;
        // The pieces the browser sends, 20 ms apart.
        std::vector<std::string> pieces;
        bool thisSignIn;
    } cases[] = {
        {"the state before a long code", {"GET /callback?state=s1&code=" + pad + " HTTP/1.1\r\n\r\n"}, true},
        {"the state after a long error description",
         {"GET /callback?error=invalid_request&error_description=" + pad + "&state=s1 HTTP/1.1\r\n\r\n"},
         true},
        {"the state last, its name percent-encoded, the line ending with it",
         {"GET /callback?code=" + pad + "&%73tat%65=s%31\r\n\r\n"},
         true},
        {"a line that never ends, the state first", {"GET /callback?state=s1&code=" + std::string(2 << 20, 'c')}, true},
        {"the line cut at the bound and inside the state",
         {"GET /callback?code=" + std::string(8173, 'c'), "&", "st", "ate=s", "1", " HTTP/1.1\r\n\r\n"},
         true},
        {"another state after a long description",
         {"GET /callback?error=e&error_description=" + pad + "&state=s2 HTTP/1.1\r\n\r\n"},
         false},
        {"a state that runs on past the right one", {"GET /callback?state=s1" + pad + " HTTP/1.1\r\n\r\n"}, false},
        {"the line cut at the bound inside a state that runs on",
         {"GET /callback?code=" + std::string(8167, 'c') + "&state=s1", "s1 HTTP/1.1\r\n\r\n"},
         false},
        {"a state without a value hides the right one",
         {"GET /callback?code=" + pad + "&state&state=s1 HTTP/1.1\r\n\r\n"},
         false},
        {"the state only in the fragment", {"GET /callback?code=" + pad + "#state=s1 HTTP/1.1\r\n\r\n"}, false},
        {"the state only in a header line",
         {"GET /callback?code=" + pad + " HTTP/1.1\r\nX-Query: &state=s1 \r\n\r\n"},
         false},
        {"another path", {"GET /favicon.ico?state=s1&code=" + pad + " HTTP/1.1\r\n\r\n"}, false},
        {"another method", {"POST /callback?state=s1&code=" + pad + " HTTP/1.1\r\n\r\n"}, false},
        {"a line that never ends without a state", {"GET /callback?code=" + std::string(2 << 20, 'c')}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        const auto started = std::chrono::steady_clock::now();
        auto waiting = waitInTheBackground(listener, 300, "s1");
        auto stray = browseInPieces(listener.port(), c.pieces);
        // The failure page, as far as a browser still sending takes it in.
        const std::string answer = stray.get();
        EXPECT_TRUE(answer.empty() || answer.find(failureMessage) != std::string::npos) << answer.substr(0, 200);
        if (c.thisSignIn) {
            EXPECT_EQ(outcomeWithin(waiting, listener, 5s), Outcome(MCPOAuthError::redirectTooLarge()));
        } else {
            auto browser = browse(listener.port(), "GET /callback?code=real&state=s1 HTTP/1.1\r\n\r\n");
            EXPECT_EQ(outcomeWithin(waiting, listener, 5s),
                      Outcome(Callback{"real", "s1", std::nullopt, std::nullopt}));
            expectPage(browser.get(), successMessage, 444);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
}

// Once the request line is this sign-in's redirect, it decides the sign-in: the rest of the head is
// read only so the browser takes its answer cleanly, and a rest that comes slowly, never, or not
// before the sign-in's own time is up, holds nothing back and is never taken for a cancel.
TEST(LoopbackOAuthListener, theRedirectsRequestLineDecidesTheSignInHoweverTheRestOfItsHeadComes) {
    const std::string start = "GET /callback?code=c&state=s1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    constexpr LoopbackOAuthListener::Limits briefRequests{300ms, 64};
    // What the browser does after `start`: trickle a byte every 20 ms, stay silent, or end the
    // connection.
    enum class Then { trickle, silence, closeSending, reset };
    const struct {
        const char* name;
        LoopbackOAuthListener::Limits limits;
        double timeout;
        Then then;
        bool answered;
    } cases[] = {
        {"the rest trickles past the connection's time", briefRequests, 20, Then::trickle, true},
        {"the rest never comes", briefRequests, 20, Then::silence, true},
        {"the browser stops sending before the blank line", briefRequests, 20, Then::closeSending, true},
        {"the browser resets the connection before the blank line", briefRequests, 20, Then::reset, false},
        {"the rest still trickles when the sign-in's time is up", {}, 0.5, Then::trickle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener(c.limits);
        const auto started = std::chrono::steady_clock::now();
        auto waiting = waitInTheBackground(listener, c.timeout, "s1");
        auto browser = std::async(std::launch::async, [&, port = listener.port()] {
            const int fd = connectTo(port);
            ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            std::string answer;
            if (c.then == Then::reset) {
                const linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            } else if (c.then == Then::closeSending) {
                ::shutdown(fd, SHUT_WR);
                answer = readAll(fd);
            } else if (c.then == Then::silence) {
                answer = readAll(fd);
            } else {
                for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 20) == 0;) {
                    ::send(fd, "a", 1, MSG_NOSIGNAL);
                }
                answer = readAll(fd);
            }
            ::close(fd);
            return answer;
        });
        EXPECT_EQ(outcomeWithin(waiting, listener, 5s), Outcome(Callback{"c", "s1", std::nullopt, std::nullopt}));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        const std::string answer = browser.get();
        if (c.answered) {
            expectPage(answer, successMessage, 444);
        }
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
}

TEST(LoopbackOAuthListener, aConnectionClosedEarlyIsTurnedAwayAndTheWaitGoesOn) {
    // With the default action of SIGPIPE, any write that raised it would end this test process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    const struct {
        const char* name;
        std::function<void(int fd)> close;
    } cases[] = {
        {"nothing sent", [](int fd) { ::shutdown(fd, SHUT_WR); }},
        {"half a request sent",
         [](int fd) {
             ::send(fd, "GET /callback?code=c", 20, MSG_NOSIGNAL);
             ::shutdown(fd, SHUT_WR);
         }},
        {"reset after the whole request",
         [](int fd) {
             const std::string request = "GET /callback?code=c&state=other HTTP/1.1\r\n\r\n";
             ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
             const linger hard{1, 0};
             ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
             ::close(fd);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        const int fd = connectTo(listener.port());
        c.close(fd);
        auto browser = browse(listener.port(), "GET /callback?code=c&state=s HTTP/1.1\r\n\r\n");
        EXPECT_EQ(listener.waitForCallback(10, "s").code, "c");
        expectPage(browser.get(), successMessage, 444);
        ::close(fd);
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
    std::signal(SIGPIPE, previous);
}

TEST(LoopbackOAuthListener, aBrowserThatResetsTheConnectionEndsTheSignInCleanly) {
    // With the default action of SIGPIPE, any write that raised it would end this test process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    for (int round = 0; round < 5; ++round) {
        LoopbackOAuthListener listener;
        const int fd = connectTo(listener.port());
        const std::string request = "GET /callback?code=c&state=s HTTP/1.1\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
        try {
            EXPECT_EQ(listener.waitForCallback(1, "s").code, "c");
        } catch (const MCPOAuthError& error) {
            // The reset may also arrive before the request is read: the connection is then turned
            // away, and no other comes in time.
            EXPECT_TRUE(error.isUserCancelled()) << error.what();
        }
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
    std::signal(SIGPIPE, previous);
}

TEST(LoopbackOAuthListener, theTimeLimitEndsTheWaitAndFreesThePort) {
    const struct {
        const char* name;
        bool connectSilently;
    } cases[] = {{"nobody connects", false}, {"a connection that never sends a byte", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackOAuthListener listener;
        const int fd = c.connectSilently ? connectTo(listener.port()) : -1;
        const auto started = std::chrono::steady_clock::now();
        expectUserCancelled([&] { listener.waitForCallback(0.3, "s"); });
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, 300ms);
        EXPECT_LT(waited, 3s);
        EXPECT_TRUE(portIsFree(listener.port(), c.connectSilently ? Reuse::yes : Reuse::no));
        if (fd >= 0) {
            ::close(fd);
        }
    }
    const auto started = std::chrono::steady_clock::now();
    for (const double limit : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        LoopbackOAuthListener other;
        expectUserCancelled([&] { other.waitForCallback(limit, "s"); });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(LoopbackOAuthListener, stopEndsAPendingWaitOnceAndForAll) {
    LoopbackOAuthListener listener;
    auto waiting = std::async(std::launch::async, [&] {
        expectUserCancelled([&] { listener.waitForCallback(60, "s"); });
        return std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(100ms);
    const auto stopped = std::chrono::steady_clock::now();
    listener.stop();
    listener.stop();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_LT(waiting.get() - stopped, 2s);
    EXPECT_TRUE(portIsFree(listener.port()));
    listener.stop();
    expectUserCancelled([&] { listener.waitForCallback(60, "s"); });
}

TEST(LoopbackOAuthListener, aCancelledTaskEndsTheWait) {
    {
        LoopbackOAuthListener listener;
        std::stop_source source;
        auto waiting = std::async(std::launch::async, [&] {
            withCancellationScope(source.get_token(),
                                  [&] { expectUserCancelled([&] { listener.waitForCallback(60, "s"); }); });
        });
        std::this_thread::sleep_for(100ms);
        source.request_stop();
        ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
        EXPECT_TRUE(portIsFree(listener.port()));
    }
    {
        SCOPED_TRACE("already cancelled when the wait starts");
        LoopbackOAuthListener listener;
        std::stop_source source;
        source.request_stop();
        withCancellationScope(source.get_token(),
                              [&] { expectUserCancelled([&] { listener.waitForCallback(60, "s"); }); });
    }
}

TEST(LoopbackOAuthListener, stopRacingAConnectionEndsOneWayOrTheOther) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        LoopbackOAuthListener listener;
        std::atomic<bool> go{false};
        auto answer = std::async(std::launch::async, [&] {
            while (!go) {
            }
            const int fd = connectTo(listener.port());
            if (fd < 0) {
                return std::string();
            }
            const std::string request = "GET /callback?code=c&state=s HTTP/1.1\r\n\r\n";
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::string text = readAll(fd, 3000ms);
            ::close(fd);
            return text;
        });
        std::vector<std::thread> stoppers;
        for (int i = 0; i < 3; ++i) {
            stoppers.emplace_back([&] {
                while (!go) {
                }
                listener.stop();
            });
        }
        go = true;
        try {
            EXPECT_EQ(listener.waitForCallback(10, "s").code, "c");
            expectPage(answer.get(), successMessage, 444);
        } catch (const MCPOAuthError& error) {
            EXPECT_TRUE(error.isUserCancelled()) << error.what();
            // A browser that lost the race is refused or closed without an answer.
            EXPECT_EQ(answer.get(), "");
        }
        for (auto& stopper : stoppers) {
            stopper.join();
        }
        EXPECT_TRUE(portIsFree(listener.port(), Reuse::yes));
    }
}

TEST(LoopbackOAuthListener, aProgramStartedDuringTheWaitCannotHoldThePort) {
    std::optional<LoopbackOAuthListener> listener(std::in_place);
    const uint16_t port = listener->port();
    pid_t child = 0;
    char sleepPath[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {sleepPath, seconds, nullptr};
    ASSERT_EQ(::posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);
    // Some runtimes (ThreadSanitizer's) spawn by fork and exec, so the call may return before the
    // child has replaced itself; only from then on are close-on-exec descriptors gone.
    const auto spawned = std::chrono::steady_clock::now();
    while (commandOf(child) != "sleep" && std::chrono::steady_clock::now() - spawned < 5s) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(commandOf(child), "sleep");
    listener.reset(); // the destructor stops the listener
    EXPECT_TRUE(portIsFree(port)) << "the spawned program inherited the listening socket";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(LoopbackOAuthListener, setUpFailuresLeaveNothingOpen) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // The lowest free descriptor number: with the limit there, the next descriptor cannot be made.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    // A sanitizer runtime opens descriptors of its own the first time it checks a type; let it do
    // that for the error's type before the limit is tight.
    std::optional<MCPOAuthError> failure;
    try {
        throw MCPOAuthError::discoveryFailed("warm-up");
    } catch (const MCPOAuthError& error) {
        failure = error;
    }
    for (const int spare : {0, 1}) {
        SCOPED_TRACE(spare);
        failure.reset();
        rlimit tight = original;
        tight.rlim_cur = static_cast<rlim_t>(lowest + spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        try {
            const LoopbackOAuthListener listener;
        } catch (const MCPOAuthError& error) {
            failure = error;
        }
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
        ASSERT_TRUE(failure) << "set-up did not fail";
        EXPECT_EQ(*failure, MCPOAuthError::discoveryFailed("could not create a local socket for sign-in (errno " +
                                                           NumberText::integer(EMFILE) + ")"));
        const int next = ::dup(0);
        EXPECT_EQ(next, lowest) << "a descriptor of the failed set-up stayed open";
        ::close(next);
    }
}

} // namespace
} // namespace tw
