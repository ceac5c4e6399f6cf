// The request a browser makes of the loopback listener at the end of a sign-in, read as browsers
// send it rather than as a strict URL parser would have it: browsers leave "[ ] { } | ^ \" and "`"
// unescaped in a query, and an authorization server may put a "%" before anything. The query is
// therefore split by hand on "&" and "=", every "%XX" that decodes is decoded, and everything else
// is kept as it was sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw::detail {

struct OAuthRedirectRequest {
    // The request line's first word, as sent.
    std::string method;
    // The target up to its "?" or "#", decoded like the query.
    std::string path;
    // The value of the first query item of each name ("code", "state", "error",
    // "error_description"); absent when there is none or it has no "=".
    std::optional<std::string> code;
    std::optional<std::string> state;
    std::optional<std::string> error;
    std::optional<std::string> errorDescription;
    // False when one of the four values is not UTF-8 once decoded: the redirect then cannot be
    // taken in, although its state may still say whose it is.
    bool readable = true;
};

// The request line of `head` (its first line that is not empty, lines ending in CR LF) read as a
// sign-in's redirect. Absent when there is no request line with a target. Never throws.
std::optional<OAuthRedirectRequest> readOAuthRedirectRequest(std::string_view head);

// A request head as it comes in, in whatever pieces the connection gives it. Only the request line
// is kept: the header lines after it are looked through for the blank line that ends the head and
// then dropped, because browsers send every cookie set for 127.0.0.1, whatever the port, and a
// developer's machine can collect far more of them than anyone would want to hold.
class OAuthRedirectHead {
public:
    enum class Status {
        more,        // the head goes on
        complete,    // its blank line arrived; anything after it is not read
        lineTooLong, // no request line within lineLimit bytes
        tooLarge,    // no blank line within headLimit bytes
    };

    // The most bytes of the request line with its CR LF, blank lines before it not counted.
    static constexpr std::size_t lineLimit = 8 * 1024;
    // The most bytes of the whole head: far beyond what any browser sends.
    static constexpr std::size_t headLimit = 1024 * 1024;

    // Takes the next bytes and says what is known after them; once that is no longer `more`, it
    // stays so and further bytes are ignored.
    Status take(std::string_view bytes);
    Status status() const noexcept { return status_; }
    // How many more bytes the head may have before it is tooLarge.
    std::size_t room() const noexcept { return headLimit - received_; }
    // The request line with its CR LF once it is complete (also when the head became tooLarge
    // afterwards), "" before.
    std::string_view requestLine() const noexcept {
        return lineComplete_ ? std::string_view(line_) : std::string_view();
    }

private:
    std::string line_;
    bool lineComplete_ = false;
    std::size_t received_ = 0;
    // How many bytes of the CR LF CR LF that ends the head the bytes so far end in; the request
    // line's own CR LF counts, so a head without header lines ends too.
    int matched_ = 0;
    Status status_ = Status::more;
};

// Every "%" followed by two hex digits becomes that byte; any other "%" stays as it is, and "+"
// stays "+". The result may hold any bytes.
std::string lenientlyPercentDecoded(std::string_view text);

} // namespace tw::detail
