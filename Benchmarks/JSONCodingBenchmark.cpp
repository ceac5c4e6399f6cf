// How long one history line and one request-log line take to encode with sorted keys, and how
// long the strict decoder takes to read a history line back.
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <benchmark/benchmark.h>

namespace {

// Encodes two kinds of log line to JSON and decodes one of them back, each in its own timed loop.
// Both structs write themselves into a keyed container, and one helper configures the encoder for
// all the benchmarks, so they share key sorting and ISO 8601 dates and differ in slash escaping.
// Encoders, sample values and the text to decode are prepared before the loops start.
struct HistoryLine {
    tw::Date at;
    std::optional<double> limit;
    std::optional<double> remaining;
    std::optional<tw::Date> resetsAt;
    double used = 0;

    void encode(tw::JSONEncoder::KeyedContainer& c) const {
        c.encode("at", at);
        c.encodeIfPresent("limit", limit);
        c.encodeIfPresent("remaining", remaining);
        c.encodeIfPresent("resetsAt", resetsAt);
        c.encode("used", used);
    }
    static HistoryLine decode(const tw::JSONDecoder::KeyedContainer& c) {
        // The values fill the aggregate by position, so they must follow the field order. limit
        // and remaining have the same type, and swapping them would still compile.
        return {c.decode<tw::Date>("at"), c.decodeIfPresent<double>("limit"), c.decodeIfPresent<double>("remaining"),
                c.decodeIfPresent<tw::Date>("resetsAt"), c.decode<double>("used")};
    }
};

// Its fields are written in declaration order, which is not alphabetical (provider comes before
// method), so sorting has real work here, whereas HistoryLine already writes its keys in order.
struct RequestLine {
    tw::Date at;
    std::string provider = "openai";
    std::string method = "GET";
    std::string url = "https://api.example.com/v1/organization/costs?start_time=1772357400&limit=31";
    int64_t status = 200;
    int64_t durationMs = 412;
    int64_t bytes = 18231;
    std::optional<std::string> error;

    void encode(tw::JSONEncoder::KeyedContainer& c) const {
        c.encode("at", at);
        c.encode("provider", provider);
        c.encode("method", method);
        c.encode("url", url);
        c.encode("status", status);
        c.encode("durationMs", durationMs);
        c.encode("bytes", bytes);
        c.encodeIfPresent("error", error);
    }
};

tw::JSONEncoder lineEncoder(bool escapeSlashes) {
    tw::JSONEncoder encoder;
    encoder.sortedKeys = true;
    // The sample URL holds five slashes, so escaping adds five backslashes to a request line; a
    // history line holds none.
    encoder.escapeSlashes = escapeSlashes;
    encoder.dateEncodingStrategy = tw::JSONEncoder::DateEncodingStrategy::iso8601;
    return encoder;
}

// Both optionals and the reset date are set, so no field is skipped. The figures agree: 61.5 used
// and 38.5 remaining make 100, and the reset is 86,400 seconds, one day, after the sample.
const HistoryLine history{tw::Date{794050200}, 100.0, 38.5, tw::Date{794136600}, 61.5};

void encodeHistoryLine(benchmark::State& state) {
    const tw::JSONEncoder encoder = lineEncoder(false);
    std::string buffer;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later passes reuse the memory the first one allocated.
        buffer.clear();
        encoder.encode(history, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(encodeHistoryLine);

void encodeRequestLogLine(benchmark::State& state) {
    const tw::JSONEncoder encoder = lineEncoder(true);
    RequestLine line;
    line.at = tw::Date{794050200};
    std::string buffer;
    for (auto _ : state) {
        buffer.clear();
        encoder.encode(line, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(encodeRequestLogLine);

void decodeHistoryLine(benchmark::State& state) {
    const std::string text = lineEncoder(false).encode(history);
    tw::JSONDecoder decoder;
    // Has to match the date strategy of lineEncoder, which wrote the text.
    decoder.dateDecodingStrategy = tw::JSONDecoder::DateDecodingStrategy::iso8601;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.decode<HistoryLine>(text));
    }
}
BENCHMARK(decodeHistoryLine);

} // namespace
