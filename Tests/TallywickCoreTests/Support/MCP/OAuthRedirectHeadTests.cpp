// A redirect's request head read in pieces: where it ends, what it keeps, and its two bounds, the
// same whichever pieces the connection happens to deliver it in.
#include "Support/MCP/OAuthRedirectRequest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tw {
namespace {

using Head = detail::OAuthRedirectHead;
using Status = Head::Status;

const std::string line = "GET /callback?code=c&state=s HTTP/1.1\r\n";

// A request line of exactly `bytes` with its CR LF.
std::string lineOf(std::size_t bytes) {
    const std::string start = "GET /callback?state=s&pad=";
    return start + std::string(bytes - start.size() - 2, 'p') + "\r\n";
}

// `line`, then header lines and the blank line, `bytes` in all.
std::string headOf(std::size_t bytes) {
    std::string head = line;
    while (bytes - head.size() > 2000) {
        head += "Cookie: " + std::string(990, 'k') + "\r\n";
    }
    head += "X: " + std::string(bytes - head.size() - 2 - 3 - 2, 'x') + "\r\n";
    return head + "\r\n";
}

TEST(OAuthRedirectHead, endsAtItsBlankLineKeepingOnlyTheRequestLineInWhateverPieces) {
    const struct {
        const char* name;
        std::string bytes;
        Status status;
        std::string requestLine;
    } cases[] = {
        {"a request line and headers", line + "Host: 127.0.0.1\r\nCookie: a=1\r\n\r\nbody", Status::complete, line},
        {"no header lines", line + "\r\n", Status::complete, line},
        {"blank lines before the request line", "\r\n\r\n" + line + "\r\n", Status::complete, line},
        {"a lone line feed ends nothing", line + "A: 1\n\nB: 2\r\n\r\n", Status::complete, line},
        {"a carriage return that does not start the blank line", line + "A: 1\r\n\r\r\n\r\n", Status::complete, line},
        {"a head without its blank line yet", line + "Cookie: a=1\r\n", Status::more, line},
        {"a request line not yet ended", "GET /callback?code=c", Status::more, ""},
        {"a request line of 8 KiB with its CR LF", lineOf(8192) + "\r\n", Status::complete, lineOf(8192)},
        {"a request line a byte longer", lineOf(8193) + "\r\n", Status::lineTooLong, ""},
        {"8 KiB without a line end", std::string(8192, 'g'), Status::lineTooLong, ""},
        {"a head of exactly 1 MiB", headOf(1024 * 1024), Status::complete, line},
        {"a head a byte longer", headOf(1024 * 1024 + 1), Status::tooLarge, line},
    };
    // Whole, split in two at every place, and one byte at a time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view bytes = c.bytes;
        const auto check = [&](Head& head) {
            EXPECT_EQ(head.status(), c.status);
            EXPECT_EQ(head.requestLine(), c.requestLine);
            // Nothing taken after the end changes it.
            EXPECT_EQ(head.take("\r\n\r\n"), c.status == Status::more ? Status::complete : c.status);
            if (c.status != Status::more) {
                EXPECT_EQ(head.requestLine(), c.requestLine);
            }
        };
        {
            Head whole;
            EXPECT_EQ(whole.take(bytes), c.status);
            check(whole);
        }
        if (bytes.size() > 20'000) {
            continue; // the bounds count alike in any pieces; the short heads show the pieces
        }
        for (std::size_t at = 0; at <= bytes.size() && bytes.size() < 1000; ++at) {
            Head split;
            split.take(bytes.substr(0, at));
            split.take(bytes.substr(at));
            ASSERT_EQ(split.status(), c.status) << "split at " << at;
            ASSERT_EQ(split.requestLine(), c.requestLine) << "split at " << at;
        }
        Head bytewise;
        for (const char b : bytes) {
            bytewise.take(std::string_view(&b, 1));
        }
        check(bytewise);
    }
}

TEST(OAuthRedirectHead, roomCountsEveryByteTowardsTheBound) {
    Head head;
    EXPECT_EQ(head.room(), Head::headLimit);
    head.take("\r\n\r\n" + line + "Cookie: a=1\r\n");
    EXPECT_EQ(head.room(), Head::headLimit - 4 - line.size() - 13);
    // Blank lines before the request line are not kept but are counted, so they cannot go on forever.
    Head blanks;
    std::string many;
    for (std::size_t i = 0; i < Head::headLimit / 2; ++i) {
        many += "\r\n";
    }
    EXPECT_EQ(blanks.take(many), Status::tooLarge);
    EXPECT_EQ(blanks.requestLine(), "");
}

} // namespace
} // namespace tw
