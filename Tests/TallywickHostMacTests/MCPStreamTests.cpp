// Streamed bodies through the libcurl client on real sockets: a reader that stops ends the exchange
// at once, and the MCP client over it reads an event stream only up to its answer, whether the
// server keeps the stream open, sends a flood of events first, ends early or never answers, and
// ends its session afterwards.
#include "MacHTTPClient.hpp"

#include "HostAPI/HTTPAPIError.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/LocalHTTPServer.hpp"
#include "Support/MCP/MCPClient.hpp"
#include "Support/MCP/MCPError.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {
namespace {

using namespace std::chrono_literals;
using test::LocalHTTPServer;
using test::ReceivedRequest;
using test::ServerReply;

std::shared_ptr<MacHTTPClient> client() {
    return std::make_shared<MacHTTPClient>(std::make_shared<test::CapturingLogger>());
}

TEST(MacHTTPClient, streamsABodyToItsReaderAndStopsWhereTheReaderSays) {
    LocalHTTPServer server([](const ReceivedRequest& request) {
        if (request.target == "/moved") {
            return ServerReply(302, {{"Location", "/stream"}}, "see elsewhere");
        }
        ServerReply reply(201, {{"X-Kind", "stream"}}, "first piece;");
        reply.hold = true;
        return reply;
    });
    const auto http = client();
    for (const char* path : {"/stream", "/moved"}) {
        SCOPED_TRACE(path);
        std::string received;
        std::vector<int64_t> statuses;
        const auto started = std::chrono::steady_clock::now();
        const HTTPResponse response =
            http->sendStreaming(HTTPRequest(*URL::make(server.url(path)), "GET", {}, 10.0), {"127.0.0.1"},
                                [&](const HTTPResponse& head, std::span<const uint8_t> piece) {
                                    statuses.push_back(head.statusCode);
                                    EXPECT_EQ(head.header("X-Kind"), "stream");
                                    received.append(piece.begin(), piece.end());
                                    return received.find(';') == std::string::npos;
                                });
        // The server never ends the body; the reader's stop ended the exchange, as a success.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(response.statusCode, 201);
        EXPECT_TRUE(response.body.empty());
        EXPECT_EQ(received, "first piece;");
        EXPECT_EQ(statuses, std::vector<int64_t>(statuses.size(), 201)) << "a redirect's body is never streamed";
    }

    // What the reader throws ends the exchange and comes out unchanged.
    EXPECT_THROW(http->sendStreaming(HTTPRequest(*URL::make(server.url("/stream")), "GET", {}, 10.0), {"127.0.0.1"},
                                     [](const HTTPResponse&, std::span<const uint8_t>) -> bool {
                                         throw std::runtime_error("the reader gave up");
                                     }),
                 std::runtime_error);
}

// An MCP server whose tool-call answer comes as the stream `body`, held open when `hold` is set.
struct StreamingServer {
    std::string body;
    bool hold = true;
    LocalHTTPServer server{[this](const ReceivedRequest& request) {
        const nlohmann::json message = nlohmann::json::parse(request.body, nullptr, false);
        const std::string method = message.is_object() ? message.value("method", "") : "";
        if (request.method == "DELETE") {
            return ServerReply(405);
        }
        if (method == "initialize") {
            return ServerReply(200, {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "s-1"}},
                               R"({"jsonrpc":"2.0","id":1,"result":{}})");
        }
        if (method == "notifications/initialized") {
            return ServerReply(202);
        }
        ServerReply reply(200, {{"Content-Type", "text/event-stream"}}, body);
        reply.hold = hold;
        return reply;
    }};
};

TEST(MCPClient, overRealSocketsReadsAStreamOnlyUpToItsAnswer) {
    const std::string answer =
        "event: message\ndata: " + std::string(R"({"jsonrpc":"2.0","id":2,"result":{"structuredContent":{"n":1}}})") +
        "\n\n";
    const std::string progress = "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n";
    std::string flood;
    for (int i = 0; i < 20'000; ++i) {
        flood += progress;
    }
    const std::string split = "data: {\"jsonrpc\":\"2.0\",\ndata: \"id\":2,\ndata: \"result\":{\"structuredContent\":"
                              "{\"n\":1}}}\n\n";
    const struct {
        const char* name;
        std::string body;
        bool hold;
        std::optional<MCPError> error;
        bool timesOut;
    } cases[] = {
        {"the answer, then the stream stays open", answer, true, std::nullopt, false},
        {"20,000 events first, then the answer, then nothing", flood + answer, true, std::nullopt, false},
        {"one object over several data lines, held open", split, true, std::nullopt, false},
        {"a stream that ends before the answer", progress + progress, false,
         MCPError::unexpectedResponse("tools/call ended its event stream before the answer"), false},
        {"a stream that never answers and never ends", progress, true, std::nullopt, true},
        {"an error with a null id, held open",
         progress + "data: {\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32000,\"message\":\"no such "
                    "session\"}}\n\n",
         true, MCPError::rpcError(-32000, "no such session"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server;
        server.body = c.body;
        server.hold = c.hold;
        MCPClient mcp(*URL::make(server.server.url("/mcp")), "token-1", client(), {"127.0.0.1"});
        mcp.messageTimeout = c.timesOut ? 0.5 : 10;
        const auto started = std::chrono::steady_clock::now();
        try {
            EXPECT_EQ(mcp.callTool("account_balance", nlohmann::json::object()), nlohmann::json::parse(R"({"n":1})"));
            EXPECT_FALSE(c.error || c.timesOut) << "no error";
        } catch (const MCPError& error) {
            EXPECT_EQ(std::optional<MCPError>(error), c.error) << error.what();
        } catch (const HTTPAPIError& error) {
            EXPECT_TRUE(c.timesOut) << error.what();
            EXPECT_EQ(error, HTTPAPIError::timedOut());
        }
        // Nothing waits for a stream that stays open, only the one that never answers does. Waiting
        // would take the whole 10 s message limit; the margin below it is for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 9s);
        // The session is ended after its call, whatever the call gave.
        const auto requests = server.server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().method, "DELETE");
        EXPECT_EQ(requests.back().values("Mcp-Session-Id"), std::vector<std::string>{"s-1"});
    }
}

} // namespace
} // namespace tw
