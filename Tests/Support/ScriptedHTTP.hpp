// A substitute HTTPAPI for tests: it records every request with its allow-list and answers from a
// script, so providers and stores run without a network. The real client's host and scheme rules
// apply by default, so a request the real client would refuse is refused here too.
#pragma once

#include "HostAPI/HTTPAPI.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tw::test {

// One answer of the script: a response, an error to throw, or a function of the request (which
// may block, throw, or look at cancellation).
class Reply {
public:
    using Handler = std::function<HTTPResponse(const HTTPRequest&)>;
    // The body piece with this index, or nothing once the body is complete. A source that never
    // says so is a stream that never ends.
    using PieceSource = std::function<std::optional<std::string>(std::size_t index)>;

    // A streamed body: each piece is handed to a streaming reader on its own, and the stream ends
    // where the reader stops. Read by a plain send, it is collected whole (a stream that never ends
    // then fails the test).
    static constexpr std::size_t mostPieces = 1'000'000;

    static Reply status(int64_t statusCode, std::string_view body = {},
                        std::map<std::string, std::string> headers = {});
    // 200 with the body and "Content-Type: application/json".
    static Reply json(std::string_view body, int64_t statusCode = 200);
    static Reply response(HTTPResponse response);
    static Reply error(HTTPAPIError error);
    static Reply handler(Handler handler);
    static Reply streamed(int64_t statusCode, std::map<std::string, std::string> headers, PieceSource pieces);
    // The same for a fixed list of pieces.
    static Reply streamed(int64_t statusCode, std::map<std::string, std::string> headers,
                          std::vector<std::string> pieces);

    HTTPResponse answer(const HTTPRequest& request) const;
    // For a streaming reader: a streamed reply piece by piece, any other in one piece.
    HTTPResponse answer(const HTTPRequest& request, const HTTPAPI::BodyReader& reader) const;

private:
    struct Stream {
        HTTPResponse head;
        PieceSource pieces;
    };
    explicit Reply(std::variant<HTTPResponse, HTTPAPIError, Handler, Stream> outcome)
        : outcome_(std::move(outcome)) {}
    std::variant<HTTPResponse, HTTPAPIError, Handler, Stream> outcome_;
};

struct RecordedRequest {
    HTTPRequest request;
    std::vector<std::string> allowedHosts; // as the caller passed them
    bool refused = false;                  // stopped by the host or scheme rules, never answered

    const std::string& method() const { return request.method; }
    const std::string& url() const { return request.url.absoluteString(); }
    // The body as text ("" when absent).
    std::string bodyText() const;
    // The header whose name equals `name` ignoring case.
    std::optional<std::string> header(std::string_view name) const;
};

class ScriptedHTTP final : public HTTPAPI {
public:
    // Answers are taken in this order: the first unused one-shot answer whose URL prefix matches,
    // then the first standing answer whose prefix matches, then the next answer of the plain queue.
    // A request with no answer fails the running test and throws transport("no scripted reply").
    // A caller whose task is already cancelled gets HTTPAPIError::cancelled, as from the real client.
    ScriptedHTTP& enqueue(Reply reply);
    ScriptedHTTP& enqueueFor(std::string urlPrefix, Reply reply);
    ScriptedHTTP& always(std::string urlPrefix, Reply reply);

    // Off: every request is answered, whatever its host or scheme.
    ScriptedHTTP& enforceHostPolicy(bool enforce);

    HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const override;
    HTTPResponse sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                               const BodyReader& reader) const override;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // The last recorded request; fails the test when there is none.
    RecordedRequest lastRequest() const;
    // Scripted answers not yet used (standing answers do not count).
    std::size_t unusedReplies() const;

private:
    // Records the request and picks its answer, as described at enqueue.
    Reply choose(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const;

    struct Routed {
        std::string prefix;
        Reply reply;
        bool used = false;
    };

    mutable std::mutex mutex_;
    mutable std::vector<RecordedRequest> recorded_;
    mutable std::vector<Routed> oneShot_;
    std::vector<Routed> standing_;
    mutable std::vector<Reply> queue_;
    mutable std::size_t queueNext_ = 0;
    bool enforce_ = true;
};

} // namespace tw::test
