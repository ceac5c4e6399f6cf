// The MCP tool call against a scripted server: the message sequence and its session header, event-
// stream bodies, status and JSON-RPC error mapping, and how the tool's result is judged.
#include "Support/MCP/MCPClient.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/EncodingError.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "TallywickCoreTests/Support/MCP/MCPTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tw {
namespace {

using nlohmann::json;
using test::expectThrows;
using test::Reply;
using test::ScriptedHTTP;
using test::url;

// The id is 1 because the client numbers its requests from there: `initialize` is 1 and the tool
// call that follows is 2. Replies that carry the wrong id are passed over in an event stream, so
// these canned bodies have to keep to that numbering.
const char* const initialized = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18"}})";
// Used wherever the outcome of the call itself is not in question: the client unwraps
// `structuredContent`, so a successful call gives `{"credits":12}`, not the whole result.
const char* const balance = R"({"jsonrpc":"2.0","id":2,"result":{"structuredContent":{"credits":12}}})";

// The header name is in lower case on purpose, while the client sends `Mcp-Session-Id`: the id
// must be found however the server writes the name. An id in the reply to `initialize` is what
// makes the client send the notification and, after the call, the DELETE, so a script that starts
// with this reply needs replies for those too.
Reply withSession(const std::string& body, const std::string& sessionID, int64_t status = 200) {
    return Reply::status(status, body, {{"Content-Type", "application/json"}, {"mcp-session-id", sessionID}});
}

// A reply to the tool call whose result is `result`.
Reply toolResult(const std::string& result) {
    // `result` is pasted in as it stands, so it has to be valid JSON text by itself.
    return Reply::json(R"({"jsonrpc":"2.0","id":2,"result":)" + result + "}");
}

// `http` has to stay declared before `client`: members are initialised in the order of
// declaration, and the client is built from the pointer. Both share the one script, which is how a
// case can queue replies before the call and look at the recorded requests afterwards.
struct Fixture {
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    MCPClient client{url("https://mcp.example.com/mcp"), "tok-1", http, {"mcp.example.com"}};

    // The tool name is fixed here and turns up again in request bodies and error texts, so
    // changing it means changing those expectations as well.
    json call(const json& arguments = json::object()) const { return client.callTool("account_balance", arguments); }
};

// One call within a session makes four requests in this order: `initialize`, the
// `notifications/initialized` notification, `tools/call`, and the DELETE that ends the session.
// The replies are queued in the same order. The tool's reply offers a second id, `s-2`, which must
// not replace `s-1`.
TEST(MCPClient, sessionFlowEchoesTheInitializeSessionOnly) {
    Fixture f;
    // The notification's reply is text that no JSON parser would take, so the call can succeed
    // only if that body is left alone.
    f.http->enqueue(withSession(initialized, "s-1"))
        .enqueue(Reply::status(202, "ignored, not JSON"))
        .enqueue(withSession(balance, "s-2"))
        .enqueue(Reply::status(405, "sessions end on their own here"));
    EXPECT_EQ(f.call(json{{"team", "a/b"}}), json::parse(R"({"credits":12})"));

    auto requests = f.http->requests();
    // An assertion rather than an expectation, because `back()` and the indexing below would be
    // undefined on a shorter list.
    ASSERT_EQ(requests.size(), 4u);
    // The session's last call over, the session is ended with the id the server gave first; a 405
    // (the server ends sessions itself) is no failure.
    const test::RecordedRequest closing = requests.back();
    // The DELETE is taken off so that the loop at the end can demand the POST method and the JSON
    // headers of each request that is left.
    requests.pop_back();
    EXPECT_EQ(closing.method(), "DELETE");
    EXPECT_EQ(closing.url(), "https://mcp.example.com/mcp");
    // The whole map is compared, so a header too many fails as well: with no body to describe, the
    // DELETE carries neither `Content-Type` nor `Accept`.
    EXPECT_EQ(closing.request.headers, (std::map<std::string, std::string>{{"Authorization", "Bearer tok-1"},
                                                                           {"MCP-Protocol-Version", "2025-06-18"},
                                                                           {"Mcp-Session-Id", "s-1"}}));
    EXPECT_FALSE(closing.request.body);
    EXPECT_EQ(closing.allowedHosts, std::vector<std::string>{"mcp.example.com"});
    EXPECT_EQ(test::jsonBody(requests[0]), json::parse(R"({"jsonrpc":"2.0","id":1,"method":"initialize",
        "params":{"protocolVersion":"2025-06-18","capabilities":{},
                  "clientInfo":{"name":"Tallywick","version":"0.1.0"}}})"));
    // A notification has no id and uses up no number, which is why the tool call after it is 2 and
    // not 3.
    EXPECT_EQ(test::jsonBody(requests[1]), json::parse(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    EXPECT_EQ(test::jsonBody(requests[2]), json::parse(R"({"jsonrpc":"2.0","id":2,"method":"tools/call",
        "params":{"name":"account_balance","arguments":{"team":"a/b"}}})"));
    // No id is known yet when `initialize` goes out; it comes with the reply to that very request.
    EXPECT_EQ(requests[0].header("Mcp-Session-Id"), std::nullopt);
    EXPECT_EQ(requests[1].header("Mcp-Session-Id"), "s-1");
    EXPECT_EQ(requests[2].header("Mcp-Session-Id"), "s-1");
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "POST");
        EXPECT_EQ(request.url(), "https://mcp.example.com/mcp");
        EXPECT_EQ(request.request.timeout, 20);
        EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"mcp.example.com"});
        EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "application/json, text/event-stream");
        EXPECT_EQ(request.header("MCP-Protocol-Version"), "2025-06-18");
    }
}

TEST(MCPClient, withoutASessionNoNotificationAndNoSessionHeader) {
    Fixture f;
    // Without an id in the first reply there is nothing to confirm and nothing to end, so two
    // replies are enough. The second has status 202 and still carries the answer: for the tool
    // call, 202 counts as success just as 200 does and its body is read.
    f.http->enqueue(Reply::json(initialized)).enqueue(Reply::json(balance, 202));
    EXPECT_EQ(f.call(), json::parse(R"({"credits":12})"));
    const auto requests = f.http->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(test::jsonBody(requests[1])["method"], "tools/call");
    EXPECT_EQ(requests[1].header("Mcp-Session-Id"), std::nullopt);
}

// The notification is a courtesy to the server: an error status, even a 401, or a broken
// connection there is swallowed and the tool call goes ahead. Cancellation is the exception, since
// it is the caller who wants to stop.
TEST(MCPClient, aFailedNotificationDoesNotFailTheCallUnlessCancelled) {
    const struct {
        const char* name;
        Reply notification;
    } cases[] = {
        {"500", Reply::status(500, "oops")},
        {"401", Reply::status(401)},
        {"transport error", Reply::error(HTTPAPIError::transport("reset"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.http->enqueue(withSession(initialized, "s"))
            .enqueue(c.notification)
            .enqueue(Reply::json(balance))
            .enqueue(Reply::status(204));
        EXPECT_EQ(f.call(), json::parse(R"({"credits":12})"));
    }
    Fixture f;
    // Two requests and no more: after the cancelled notification neither the tool call nor the
    // DELETE is sent.
    f.http->enqueue(withSession(initialized, "s")).enqueue(Reply::error(HTTPAPIError::cancelled()));
    expectThrows([&] { f.call(); }, HTTPAPIError::cancelled());
    EXPECT_EQ(f.http->requestCount(), 2u);
}

// The id is copied into a header of later requests, so it is checked as soon as it arrives and a
// bad one fails the call instead of being cleaned up or dropped.
TEST(MCPClient, sessionIdsMustBeVisibleASCII) {
    // In turn: a line break that would start a header of its own, a space, no characters at all,
    // bytes above ASCII, and a NUL. The last needs the explicit length 4, since a string built
    // from the bare literal would end before the NUL and be the valid id `nul`.
    const std::string ids[] = {"a\r\nX-Injected: 1", "two words", "", "caf\xC3\xA9", std::string("nul\0", 4)};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        Fixture f;
        f.http->enqueue(withSession(initialized, id)).enqueue(Reply::json(balance));
        expectThrows([&] { f.call(); },
                     MCPError::unexpectedResponse("the server sent a session id that is not visible ASCII"));
        // Only `initialize` went out. The refused id is not used for anything, not even for a
        // DELETE.
        EXPECT_EQ(f.http->requestCount(), 1u);
    }
    Fixture f;
    // `!` (0x21) and `~` (0x7E) are the two ends of the visible ASCII range, so this id fails if
    // either bound is off by one.
    f.http->enqueue(withSession(initialized, "!~0aZ"))
        .enqueue(Reply::status(202))
        .enqueue(Reply::json(balance))
        .enqueue(Reply::status(204));
    f.call();
    EXPECT_EQ(f.http->lastRequest().header("Mcp-Session-Id"), "!~0aZ");
}

TEST(MCPClient, eventStreamsYieldTheEventThatAnswersTheRequest) {
    const std::string message = R"({"jsonrpc":"2.0","id":2,"result":{"structuredContent":{"n":1}}})";
    // Same id as `message` but with `n` 2: a reader that kept the last matching event instead of
    // the first would return the wrong number.
    const std::string later = R"({"jsonrpc":"2.0","id":2,"result":{"structuredContent":{"n":2}}})";
    const std::string progress = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"p":1}})";
    // Well formed in every way but its id, which belongs to `initialize`. Its `n` is 0, so taking
    // it by mistake shows in the result.
    const std::string otherAnswer = R"({"jsonrpc":"2.0","id":1,"result":{"structuredContent":{"n":0}}})";
    // The three data lines are no JSON one by one; only joined do they make the object that
    // answers the request.
    const std::string multiLine = "data: {\"jsonrpc\":\"2.0\",\n"
                                  "data:  \"id\":2,\n"
                                  "data: \"result\":{\"structuredContent\":{\"n\":1}}}\n\n";
    // Bodies that arrive whole, with variations in line ends, spacing and surrounding events. An
    // event that is not JSON, is a list, or answers something else is skipped and the search goes
    // on; only when the body runs out without an answer does the call fail. Two objects in the
    // data lines of one event are joined into text that is not a single JSON value, so the answer
    // among them does not count.
    const struct {
        const char* name;
        std::string body;
        bool found;
    } cases[] = {
        {"event line then data", "event: message\ndata: " + message + "\n\n", true},
        {"no space after the colon, no blank line at the end", "data:" + message, true},
        {"spaces and tabs around", "data: \t " + message + " \t\n", true},
        {"CR LF line ends", "id: 7\r\nevent: message\r\ndata: " + message + "\r\n\r\n", true},
        {"lone CR line ends", "event: message\rdata: " + message + "\r", true},
        {"a notification and another id's answer first",
         "data: " + progress + "\n\n: ping\n\ndata: [1]\n\ndata: not json\n\ndata: " + otherAnswer +
             "\n\ndata: " + message + "\n\ndata: " + later + "\n\n",
         true},
        {"one object over several data lines", multiLine, true},
        {"data lines of one event belong together", "data: " + progress + "\ndata: " + message + "\n\n", false},
        {"upper-case field name", "Data: " + message, false},
        {"JSON but a list", "[" + message + "]", false},
        {"empty", "", false},
        {"the answer's own data is not UTF-8", "data: {\"jsonrpc\":\"2.0\",\"id\":2,\"x\":\"\xFF\"}\n\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.http->enqueue(Reply::json(initialized))
            .enqueue(Reply::status(200, c.body, {{"Content-Type", "text/event-stream"}}));
        if (c.found) {
            // One expected value serves all the bodies with an answer: 0 would mean another
            // request's answer was taken, 2 that a later event won.
            EXPECT_EQ(f.call(), json::parse(R"({"n":1})"));
        } else if (c.body.starts_with("data:")) {
            // There was at least one data line, but no event that answers request 2.
            expectThrows([&] { f.call(); },
                         MCPError::unexpectedResponse("tools/call ended its event stream before the answer"));
        } else {
            // These bodies have no `data` field at all, so the client sees them as empty. Field
            // names are case-sensitive, which is why `Data:` ends up here, as does bare JSON
            // without a field name.
            expectThrows([&] { f.call(); }, MCPError::unexpectedResponse("tools/call returned an empty body"));
        }
    }
}

// A stream is read piece by piece as it arrives and only up to its answer: a server that keeps it
// open, or sends a great many events first, costs no wait; one that ends early is an error.
TEST(MCPClient, readsAStreamOnlyUpToItsAnswer) {
    const std::string answer = "data: {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"structuredContent\":{\"n\":1}}}\n\n";
    const std::string progress = "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n";
    const std::string nullError =
        "data: {\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32600,\"message\":\"bad session\"}}\n\n";
    const MCPError ended = MCPError::unexpectedResponse("tools/call ended its event stream before the answer");
    // The pieces in turn, then the end of the stream or, when `endless`, events that never stop.
    const auto stream = [&](std::vector<std::string> pieces, bool endless) {
        // `pieces` and `endless` are captured by value because they are parameters and gone once
        // `stream` returns, while the inner function runs later. `progress` may be held by
        // reference, as it lives as long as the cases do.
        return [&, pieces, endless](std::size_t i) {
            if (i < pieces.size()) {
                return std::optional<std::string>(pieces[i]);
            }
            return endless ? std::optional<std::string>(progress) : std::nullopt;
        };
    };
    const struct {
        const char* name;
        // The piece with an index, up to the end of the stream (none); endless streams never end.
        std::function<std::optional<std::string>(std::size_t)> piece;
        // How many pieces the client may ask for at most; absent: the whole stream.
        std::optional<std::size_t> read;
        // Absent: the call gives the answer's result.
        std::optional<MCPError> error;
    } cases[] = {
        {"the answer first, then a stream that never ends",
         [&](std::size_t i) { return std::optional<std::string>(i == 0 ? answer : progress); }, 1, std::nullopt},
        {"20,000 events first",
         [&](std::size_t i) { return std::optional<std::string>(i < 20'000 ? progress : answer); }, 20'001,
         std::nullopt},
        {"the answer cut into pieces of three bytes",
         [&](std::size_t i) {
             // The cuts fall within the field name, the JSON and possibly the line ends, so the
             // reader has to carry unfinished lines over from piece to piece. The size check also
             // guards `substr`, which throws when the start lies beyond the end; the last piece
             // may be shorter than three bytes.
             return i * 3 < answer.size() ? std::optional<std::string>(answer.substr(i * 3, 3)) : std::nullopt;
         },
         std::nullopt, std::nullopt},
        {"a line end split between pieces",
         [&](std::size_t i) {
             // Despite its name this ends in the CR alone; the LF that completes the line end is
             // the next piece.
             const std::string crlf =
                 "data: {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"structuredContent\":{\"n\":1}}}\r";
             // Joined, the first three pieces are the data line, CR LF, and the blank line that
             // ends the event, so the answer is complete at piece 3. A lone CR is a line end too,
             // so a reader that forgot the CR at the end of piece 1 would take the LF in piece 2
             // for the blank line and stop after 2 pieces. The fourth piece must never be asked
             // for.
             const std::string pieces[] = {crlf, "\n", "\r\n", "data: [\"never read\"]\r\n\r\n"};
             return i < 3 ? std::optional<std::string>(pieces[i]) : std::optional<std::string>(pieces[3]);
         },
         3, std::nullopt},
        {"a stream that ends before the answer",
         [&](std::size_t i) { return i < 3 ? std::optional<std::string>(progress) : std::nullopt; }, std::nullopt,
         ended},
        // A server that could not tell which request failed answers with an error whose id is
        // null; the one request of the body takes it as its answer, at once, with its message.
        {"an error with a null id, then a stream that stays open", stream({progress, nullError}, true), 2,
         MCPError::rpcError(-32600, "bad session")},
        {"an error with a null id, then the end", stream({nullError}, false), std::nullopt,
         MCPError::rpcError(-32600, "bad session")},
        {"a null id without an error is no answer",
         stream({"data: {\"jsonrpc\":\"2.0\",\"id\":null,\"result\":{}}\n\n"}, false), std::nullopt, ended},
        {"an error without any id is no answer",
         stream({"data: {\"jsonrpc\":\"2.0\",\"error\":{\"code\":1,\"message\":\"m\"}}\n\n"}, false), std::nullopt,
         ended},
        {"an error for another request is no answer",
         stream({"data: {\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":1,\"message\":\"m\"}}\n\n"}, false),
         std::nullopt, ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::size_t asked = 0;
        f.http->enqueue(Reply::json(initialized))
            .enqueue(Reply::streamed(200, {{"Content-Type", "text/event-stream"}}, [&](std::size_t i) {
                // Indexes start at 0, so the highest one asked for plus 1 is the number of pieces.
                // With 20,000 events before the answer, the answer has index 20,000 and the count
                // is 20,001.
                asked = std::max(asked, i + 1);
                return c.piece(i);
            }));
        if (c.error) {
            expectThrows([&] { f.call(); }, *c.error);
        } else {
            EXPECT_EQ(f.call(), json::parse(R"({"n":1})"));
        }
        if (c.read) {
            // The comparison is exact, not just an upper limit: stopping too early is as wrong as
            // reading on.
            EXPECT_EQ(asked, *c.read) << "pieces read after the answer";
        }
    }

    // A notification's answer is not read at all, however long it would run.
    Fixture f;
    // This stream has no end, so the call could not return at all if the client read the
    // notification's reply to its close.
    f.http->enqueue(withSession(initialized, "s"))
        .enqueue(Reply::streamed(200, {{"Content-Type", "text/event-stream"}},
                                 [&](std::size_t) { return std::optional<std::string>(progress); }))
        .enqueue(Reply::json(balance))
        .enqueue(Reply::status(204));
    EXPECT_EQ(f.call(), json::parse(R"({"credits":12})"));
}

// The session is ended after the call whatever became of it; nothing the server says to that ends
// the call differently, and a cancelled call sends nothing more.
TEST(MCPClient, endsTheSessionAfterItsLastCall) {
    // `call` answers the tool call and `closing` the DELETE after it. The outcome must follow from
    // the first alone, whatever the second is: a status, a lost connection or a time-out.
    const struct {
        const char* name;
        Reply call;
        Reply closing;
        bool succeeds;
    } cases[] = {
        {"success, 200", Reply::json(balance), Reply::status(200), true},
        {"success, 405", Reply::json(balance), Reply::status(405), true},
        {"success, a transport error", Reply::json(balance), Reply::error(HTTPAPIError::transport("reset")), true},
        {"success, a time-out", Reply::json(balance), Reply::error(HTTPAPIError::timedOut()), true},
        {"a failed call", Reply::status(500, "oops"), Reply::status(204), false},
        {"a refused token", Reply::status(401), Reply::status(401), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.http->enqueue(withSession(initialized, "s-9")).enqueue(Reply::status(202)).enqueue(c.call).enqueue(c.closing);
        if (c.succeeds) {
            EXPECT_EQ(f.call(), json::parse(R"({"credits":12})"));
        } else {
            // Only the type is checked, since the two failing cases give different errors.
            EXPECT_THROW(f.call(), MCPError);
        }
        const auto requests = f.http->requests();
        // The failed calls have four requests as well, so the DELETE goes out on the way through
        // an error too. Asserted because `requests[3]` is read next.
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[3].method(), "DELETE");
        EXPECT_EQ(requests[3].header("Mcp-Session-Id"), "s-9");
    }
    Fixture f;
    std::stop_source stop;
    f.http->enqueue(withSession(initialized, "s-9"))
        .enqueue(Reply::status(202))
        .enqueue(Reply::handler([&](const HTTPRequest&) -> HTTPResponse {
            // The stop is requested before the throw, so the token is already set when the client
            // gets the error and has to decide whether to end the session.
            stop.request_stop();
            throw HTTPAPIError::cancelled();
        }));
    withCancellationScope(stop.get_token(), [&] { expectThrows([&] { f.call(); }, HTTPAPIError::cancelled()); });
    // `initialize`, the notification and the tool call; the DELETE is left out.
    EXPECT_EQ(f.http->requestCount(), 3u);
}

TEST(MCPClient, repliesWithoutResultOrWithAnErrorObject) {
    // Plain JSON bodies, most of them without an id: unlike an event in a stream, such a body is
    // taken as the answer without one. An `error` object decides the outcome even beside a
    // `result`; an `error` of another type is ignored and the missing result reported instead. The
    // code is kept only if it is a whole number in range, so -32603.0 gives -32603, while 1.5,
    // 1e40 and the text "-1" give 0. A message that is missing or not a string becomes "unknown
    // error".
    const struct {
        const char* name;
        std::string body;
        MCPError expected;
    } cases[] = {
        {"code and message", R"({"error":{"code":-32001,"message":"premium plan needed"}})",
         MCPError::rpcError(-32001, "premium plan needed")},
        {"positive code", R"({"error":{"code":7,"message":"m"}})", MCPError::rpcError(7, "m")},
        {"integral code written as a real", R"({"error":{"code":-32603.0,"message":"m"}})",
         MCPError::rpcError(-32603, "m")},
        {"nothing in it", R"({"error":{}})", MCPError::rpcError(0, "unknown error")},
        {"wrong types", R"({"error":{"code":"-1","message":5}})", MCPError::rpcError(0, "unknown error")},
        {"fractional code", R"({"error":{"code":1.5,"message":"m"}})", MCPError::rpcError(0, "m")},
        {"code beyond any integer", R"({"error":{"code":1e40,"message":"m"}})", MCPError::rpcError(0, "m")},
        {"error wins over result", R"({"error":{"code":1},"result":{}})", MCPError::rpcError(1, "unknown error")},
        {"error not an object", R"({"error":"bad"})", MCPError::unexpectedResponse("tools/call returned no result")},
        {"no result", R"({"jsonrpc":"2.0","id":2})", MCPError::unexpectedResponse("tools/call returned no result")},
        {"result a list", R"({"result":[]})", MCPError::unexpectedResponse("tools/call returned no result")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.http->enqueue(Reply::json(initialized)).enqueue(Reply::json(c.body));
        expectThrows([&] { f.call(); }, c.expected);
    }
    Fixture f;
    // `initialize` is held to the same rule, and the error names the method that failed, so the
    // two steps can be told apart.
    f.http->enqueue(Reply::json(R"({"jsonrpc":"2.0","id":1})"));
    expectThrows([&] { f.call(); }, MCPError::unexpectedResponse("initialize returned no result"));
}

// Each reply here meets `initialize`, the first request. A 401 has an error of its own and its
// body is not quoted; other statuses quote the body on one line, with line breaks turned into
// spaces, cut after 200 characters with an ellipsis added: 250 letters become 200 and "…". An
// empty body reads "no detail". Even a 201 with a perfectly good body is refused.
TEST(MCPClient, statusesOtherThan200And202) {
    const struct {
        const char* name;
        Reply reply;
        MCPError expected;
    } cases[] = {
        {"401", Reply::status(401, "expired"), MCPError::unauthorized()},
        {"403 quotes the body", Reply::status(403, "forbidden\nfor this team"),
         MCPError::transport("HTTP 403: forbidden for this team")},
        {"403 long body", Reply::status(403, std::string(250, 'y')),
         MCPError::transport("HTTP 403: " + std::string(200, 'y') + "…")},
        {"500 empty", Reply::status(500), MCPError::transport("HTTP 500: no detail")},
        {"201", Reply::json(initialized, 201), MCPError::transport(std::string("HTTP 201: ") + initialized)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.http->enqueue(c.reply);
        expectThrows([&] { f.call(); }, c.expected);
        // The failure ends the call at once: no retry, and no DELETE, as no session was opened.
        EXPECT_EQ(f.http->requestCount(), 1u);
    }
}

TEST(MCPClient, judgesTheToolResult) {
    // Has to be the name `Fixture::call` uses, because the errors quote it.
    const std::string tool = "account_balance";
    // The order of judgement: `isError` that is exactly `true` fails the call, even with
    // structured content present; then `structuredContent` is returned if it is an object; then
    // the first well-formed text item is parsed and must hold an object. A first text that is not
    // JSON fails the call although a later one would do. Text items with wrong types are passed
    // over, but an element that is no object at all spoils the whole content list.
    const struct {
        const char* name;
        std::string result;
        std::optional<json> returned; // else the error below
        // Must be given a value in every case, but is looked at only when `returned` is absent;
        // the successful cases put `unauthorized()` there as a filler.
        MCPError error;
    } cases[] = {
        {"structured content wins over text",
         R"({"structuredContent":{"a":1},"content":[{"type":"text","text":"{\"b\":2}"}]})", json{{"a", 1}},
         MCPError::unauthorized()},
        {"text holding an object", R"({"content":[{"type":"image","data":"x"},{"type":"text","text":"{\"b\":2}"}]})",
         json{{"b", 2}}, MCPError::unauthorized()},
        {"structured content not an object falls to the text",
         R"({"structuredContent":[1],"content":[{"type":"text","text":"{\"b\":2}"}]})", json{{"b", 2}},
         MCPError::unauthorized()},
        {"isError other than true is ignored", R"({"isError":"true","content":[{"type":"text","text":"{\"c\":3}"}]})",
         json{{"c", 3}}, MCPError::unauthorized()},
        {"isError true with text", R"({"isError":true,"structuredContent":{"a":1},
            "content":[{"type":"text","text":"no team"}]})",
         std::nullopt, MCPError::toolFailed(tool, "no team")},
        {"isError true without content", R"({"isError":true})", std::nullopt,
         MCPError::toolFailed(tool, "the tool reported an error")},
        {"first text not JSON though a later one is",
         R"({"content":[{"type":"text","text":"hello"},{"type":"text","text":"{\"b\":2}"}]})", std::nullopt,
         MCPError::unexpectedResponse("tool account_balance returned text that was not JSON")},
        {"text holding a list", R"({"content":[{"type":"text","text":"[1]"}]})", std::nullopt,
         MCPError::unexpectedResponse("tool account_balance returned text that was not JSON")},
        {"text items of the wrong shape are skipped",
         R"({"content":[{"type":"text","text":5},{"type":1,"text":"{}"}]})", std::nullopt,
         MCPError::unexpectedResponse("tool account_balance returned no content")},
        {"a content list that is not all objects", R"({"content":["x",{"type":"text","text":"{}"}]})", std::nullopt,
         MCPError::unexpectedResponse("tool account_balance returned no content")},
        {"nothing at all", R"({})", std::nullopt,
         MCPError::unexpectedResponse("tool account_balance returned no content")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.http->enqueue(Reply::json(initialized)).enqueue(toolResult(c.result));
        if (c.returned) {
            EXPECT_EQ(f.call(), *c.returned);
        } else {
            expectThrows([&] { f.call(); }, c.error);
        }
    }
}

TEST(MCPClient, argumentsJSONCannotCarryNeverReachTheServer) {
    // A list where an object of arguments is required, an infinite number, and a NaN inside an
    // otherwise valid object. JSON can write neither of the two numbers, and the library's own
    // `dump` would turn them into `null` without complaint, so the tool would get something the
    // caller never passed.
    for (const json& arguments : {json::array({1}), json(std::numeric_limits<double>::infinity()),
                                  json{{"x", std::numeric_limits<double>::quiet_NaN()}}}) {
        SCOPED_TRACE(arguments.type_name());
        Fixture f;
        f.http->enqueue(Reply::json(initialized)).enqueue(Reply::json(balance));
        // The first request carries no arguments, so the encoder can only refuse them at the call.
        EXPECT_THROW(f.call(arguments), EncodingError);
        // At most one: the arguments may be refused before `initialize` or after it, but the tool
        // call itself must not go out.
        EXPECT_LE(f.http->requestCount(), 1u);
    }
    Fixture refused;
    // The URL's host is missing from the client's own list of allowed hosts. No reply is queued,
    // and the error names the host that was refused, not the permitted one.
    MCPClient elsewhere{url("https://other.example.com/mcp"), "t", refused.http, {"mcp.example.com"}};
    expectThrows([&] { elsewhere.callTool("x", json::object()); }, HTTPAPIError::hostNotAllowed("other.example.com"));
}

TEST(MCPError, userTextsAndEquality) {
    const struct {
        MCPError error;
        const char* text;
    } cases[] = {
        {MCPError::transport("HTTP 500: no detail"), "MCP transport error: HTTP 500: no detail"},
        {MCPError::rpcError(-32001, "premium"), "MCP error -32001: premium"},
        {MCPError::toolFailed("account_balance", "no team"), "MCP tool account_balance failed: no team"},
        {MCPError::unexpectedResponse("initialize returned no result"),
         "Unexpected MCP response: initialize returned no result"},
        {MCPError::unauthorized(), "The MCP server rejected this token. Connect again."},
    };
    for (const auto& c : cases) {
        // `what()` gives a C string, so the texts have to be compared as such; `EXPECT_EQ` would
        // compare two pointers.
        EXPECT_STREQ(c.error.what(), c.text);
    }
    // Each pair differs in one respect only: the code, the tool name, and last the kind of error
    // with the same message. An equality that looked at the message alone would let all three
    // through.
    EXPECT_FALSE(MCPError::rpcError(1, "m") == MCPError::rpcError(2, "m"));
    EXPECT_FALSE(MCPError::toolFailed("a", "d") == MCPError::toolFailed("b", "d"));
    EXPECT_FALSE(MCPError::transport("m") == MCPError::unexpectedResponse("m"));
}

} // namespace
} // namespace tw
