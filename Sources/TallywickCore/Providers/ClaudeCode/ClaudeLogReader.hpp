// Reads the usage lines of one assistant log from a byte offset: bounded chunks read with plain
// descriptor reads, a byte search for the usage key so that lines without it are never parsed, and
// one selective JSON read per remaining line that touches only the counted fields. Names are collected per read (model,
// folder, branch, session) and only interned afterwards, so several logs can be read at once and still fill the
// process-wide tables in listing order.
#pragma once

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/FileDescriptor.hpp"
#include "Providers/ClaudeCode/ClaudeUsageRecord.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

// One usage line's fields as written, before any name is interned. The views point into the line.
struct ClaudeLogLine {
    uint64_t requestIDHash = 0;
    Date at;
    std::string_view model;
    std::optional<std::string_view> folder;
    std::optional<std::string_view> branch;
    uint64_t sessionHash = 0;
    std::array<int64_t, 5> tokens{}; // in the order of ClaudeTokenCounts
};

// The session id last hashed and its hash: the lines of one log name one session, so a reader
// hashes each session once rather than once a line.
struct SessionHashMemo {
    std::string session;
    uint64_t hash = FNV1a64::hash("");
};

simdjson::ondemand::parser makeClaudeLogParser();
// The line must be followed by simdjson::SIMDJSON_PADDING readable bytes. Absent unless it is an
// assistant response with usage, a model and a readable timestamp.
std::optional<ClaudeLogLine> parseClaudeLogLine(simdjson::ondemand::parser& parser, const char* data, size_t length,
                                                SessionHashMemo* memo = nullptr);

// What one read of a log found. Each record's model and context index point into `models` and
// `contexts` here.
struct ClaudeLogChunk {
    struct Context {
        std::optional<std::string> folder;
        std::optional<std::string> branch;
        uint64_t sessionHash = 0;
        bool operator==(const Context&) const = default;
    };
    std::vector<ClaudeUsageRecord> records;
    std::vector<std::string> models;
    std::vector<Context> contexts;
};

class ClaudeLogReader {
public:
    ClaudeLogReader();

    struct Outcome {
        int64_t consumed = 0;
        int64_t bytesRead = 0;
        int64_t linesParsed = 0;
    };

    // Appends what [from, size) holds to `out`; absent when a read fails. A final line without its
    // line feed counts only when it yields a record.
    std::optional<Outcome> read(const FileDescriptor& fd, int64_t from, int64_t size, ClaudeLogChunk& out);
    // Drops what one unusually long line made the reader hold.
    void shrink();

private:
    size_t capacity() const;
    void resize(size_t bytes);
    bool handleLine(size_t start, size_t end, ClaudeLogChunk& out);
    int32_t modelIndex(std::string_view model, ClaudeLogChunk& out);
    int32_t contextIndex(const ClaudeLogLine& line, ClaudeLogChunk& out);

    std::vector<char> buffer_;
    simdjson::ondemand::parser parser_;
    SessionHashMemo session_;
};

} // namespace tw::detail
