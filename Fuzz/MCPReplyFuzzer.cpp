// The MCP client's reading of a reply body as it arrives (a JSON object or an event stream). The
// first byte chooses where the body is cut into two pieces. Whatever the body, reading it in pieces
// finds exactly what reading it whole finds, and a reader that has its answer asks for no more.
#include "FuzzInput.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Support/MCP/MCPReplyReader.hpp"

#include <optional>
#include <span>

namespace {

struct Outcome {
    std::optional<nlohmann::json> answer;
    bool failed = false;

    bool operator==(const Outcome&) const = default;
};

Outcome read(std::span<const uint8_t> body, std::size_t cut) {
    tw::detail::MCPReplyReader reader(2, 4096);
    Outcome outcome;
    try {
        bool more = reader.take(body.first(cut));
        if (more) {
            more = reader.take(body.subspan(cut));
        }
        outcome.answer = reader.finish();
        if (!more && !outcome.answer) {
            tw::fuzz::finding("the reader stopped without an answer");
        }
    } catch (const tw::HTTPAPIError&) {
        outcome.failed = true;
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::span<const uint8_t> body(data + 1, size - 1);
    const std::size_t cut = body.empty() ? 0 : data[0] % (body.size() + 1);
    if (!(read(body, cut) == read(body, body.size()))) {
        tw::fuzz::finding("the answer depends on where the body was cut");
    }
    return 0;
}
