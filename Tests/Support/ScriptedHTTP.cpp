// Recording and replaying of scripted HTTP exchanges.
#include "Support/ScriptedHTTP.hpp"

#include "Concurrency/Task.hpp"
#include "HostAPI/HostPolicy.hpp"

#include <span>
#include <utility>

#include <gtest/gtest.h>

namespace tw::test {

// Copies the body text byte for byte into the response, so the view need not outlive the call.
Reply Reply::status(int64_t statusCode, std::string_view body, std::map<std::string, std::string> headers) {
    return Reply(HTTPResponse(statusCode, std::move(headers), std::vector<uint8_t>(body.begin(), body.end())));
}

Reply Reply::json(std::string_view body, int64_t statusCode) {
    return status(statusCode, body, {{"Content-Type", "application/json"}});
}

Reply Reply::response(HTTPResponse response) {
    return Reply(std::move(response));
}

Reply Reply::error(HTTPAPIError error) {
    return Reply(std::move(error));
}

Reply Reply::handler(Handler handler) {
    return Reply(std::move(handler));
}

// The head is stored with an empty body; the bytes come from the piece source when the reply is
// answered.
Reply Reply::streamed(int64_t statusCode, std::map<std::string, std::string> headers, PieceSource pieces) {
    return Reply(Stream{HTTPResponse(statusCode, std::move(headers), {}), std::move(pieces)});
}

Reply Reply::streamed(int64_t statusCode, std::map<std::string, std::string> headers, std::vector<std::string> pieces) {
    // The closure owns the list and keeps no position, so copies of the reply can each be read
    // from the start. Two pieces answer indexes 0 and 1, and index 2 ends the stream.
    return streamed(statusCode, std::move(headers), [pieces = std::move(pieces)](std::size_t index) {
        return index < pieces.size() ? std::optional<std::string>(pieces[index]) : std::nullopt;
    });
}

// Turns the stored outcome into a result for a plain send: a response is copied, an error thrown,
// a stream gathered into one body, and a handler called.
HTTPResponse Reply::answer(const HTTPRequest& request) const {
    if (const auto* response = std::get_if<HTTPResponse>(&outcome_)) {
        return *response;
    }
    if (const auto* error = std::get_if<HTTPAPIError>(&outcome_)) {
        throw *error;
    }
    if (const auto* stream = std::get_if<Stream>(&outcome_)) {
        HTTPResponse whole = stream->head;
        for (std::size_t index = 0;; ++index) {
            // Checked before the source is asked, so indexes 0 to 999,999 are read and the last of
            // them must report the end at the latest. The throw is needed because the recorded
            // failure alone would not leave the loop.
            if (index == mostPieces) {
                ADD_FAILURE() << "a stream that never ends was read whole";
                throw HTTPAPIError::timedOut();
            }
            const std::optional<std::string> piece = stream->pieces(index);
            if (!piece) {
                return whole;
            }
            whole.body.insert(whole.body.end(), piece->begin(), piece->end());
        }
    }
    // The other three alternatives are handled above, so the outcome can only be a handler here.
    return std::get<Handler>(outcome_)(request);
}

HTTPResponse Reply::answer(const HTTPRequest& request, const HTTPAPI::BodyReader& reader) const {
    const auto* stream = std::get_if<Stream>(&outcome_);
    if (stream == nullptr) {
        HTTPResponse response = answer(request);
        // The body is taken out first, so the reader sees a head without it and the caller gets
        // the same bodiless response back.
        std::vector<uint8_t> body = std::exchange(response.body, {});
        // An empty body never reaches the reader. With a single piece there is nothing left to
        // stop, so the reader's result is not used.
        if (!body.empty()) {
            reader(response, body);
        }
        return response;
    }
    for (std::size_t index = 0;; ++index) {
        if (index == mostPieces) {
            ADD_FAILURE() << "the reader never stopped a stream that never ends";
            throw HTTPAPIError::timedOut();
        }
        const std::optional<std::string> piece = stream->pieces(index);
        if (!piece) {
            return stream->head;
        }
        // Tested for every piece after the source returns, so a source that waits or cancels the
        // task is noticed before its piece is delivered.
        if (Task::isCancelled()) {
            throw HTTPAPIError::cancelled();
        }
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(piece->data()), piece->size());
        // An empty piece is skipped and does not end the stream. A false result from the reader
        // does, and counts as a normal finish with the head returned.
        if (!bytes.empty() && !reader(stream->head, bytes)) {
            return stream->head;
        }
    }
}

std::string RecordedRequest::bodyText() const {
    return request.body ? std::string(request.body->begin(), request.body->end()) : std::string();
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    // Same rule as a response's header look-up.
    return HTTPResponse(0, request.headers, {}).header(name);
}

ScriptedHTTP& ScriptedHTTP::enqueue(Reply reply) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(reply));
    return *this;
}

ScriptedHTTP& ScriptedHTTP::enqueueFor(std::string urlPrefix, Reply reply) {
    std::lock_guard lock(mutex_);
    oneShot_.push_back(Routed{std::move(urlPrefix), std::move(reply)});
    return *this;
}

ScriptedHTTP& ScriptedHTTP::always(std::string urlPrefix, Reply reply) {
    std::lock_guard lock(mutex_);
    standing_.push_back(Routed{std::move(urlPrefix), std::move(reply)});
    return *this;
}

ScriptedHTTP& ScriptedHTTP::enforceHostPolicy(bool enforce) {
    std::lock_guard lock(mutex_);
    enforce_ = enforce;
    return *this;
}

HTTPResponse ScriptedHTTP::send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const {
    // Outside the lock: a handler may block until the test cancels it while other requests run.
    return choose(request, allowedHosts).answer(request);
}

HTTPResponse ScriptedHTTP::sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                         const BodyReader& reader) const {
    // The lock is already released when the reader runs, so a reader may send further requests
    // through this object.
    return choose(request, allowedHosts).answer(request, reader);
}

// Does the recording and choosing under one lock, so concurrent requests cannot take the same
// one-shot or queued reply. The reply is returned as a copy, to be answered after the lock is
// gone.
Reply ScriptedHTTP::choose(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const {
    std::optional<Reply> chosen;
    {
        std::lock_guard lock(mutex_);
        const auto refusal = enforce_ ? detail::HostPolicy::refusal(request.url, allowedHosts) : std::nullopt;
        // Recorded before anything can throw, so refused, cancelled and unanswered requests all
        // show up in requests(). Only those stopped by the host policy carry the refused flag.
        recorded_.push_back(RecordedRequest{request, allowedHosts, refusal.has_value()});
        if (refusal) {
            throw *refusal;
        }
        // A cancelled caller gets what the real client gives it, before any answer is used up.
        if (Task::isCancelled()) {
            throw HTTPAPIError::cancelled();
        }
        const std::string& url = request.url.absoluteString();
        for (auto& routed : oneShot_) {
            if (!routed.used && url.starts_with(routed.prefix)) {
                // Marked instead of erased, which keeps the order of the others and lets
                // unusedReplies count what is left.
                routed.used = true;
                chosen = routed.reply;
                break;
            }
        }
        // Standing replies are not used up. One with a matching prefix therefore keeps the plain
        // queue from being reached for that URL.
        if (!chosen) {
            for (const auto& routed : standing_) {
                if (url.starts_with(routed.prefix)) {
                    chosen = routed.reply;
                    break;
                }
            }
        }
        if (!chosen && queueNext_ < queue_.size()) {
            // The index moves on and the queue keeps its elements, so the remaining count is the
            // size less the index.
            chosen = queue_[queueNext_++];
        }
    }
    if (!chosen) {
        ADD_FAILURE() << "no scripted reply for " << request.method << " " << request.url.absoluteString();
        throw HTTPAPIError::transport("no scripted reply");
    }
    return std::move(*chosen);
}

// Returns a copy, which stays unchanged while other threads go on sending.
std::vector<RecordedRequest> ScriptedHTTP::requests() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::size_t ScriptedHTTP::requestCount() const {
    std::lock_guard lock(mutex_);
    return recorded_.size();
}

RecordedRequest ScriptedHTTP::lastRequest() const {
    std::lock_guard lock(mutex_);
    if (recorded_.empty()) {
        // The recorded failure does not end the function, and there is no request to return, so it
        // throws as well.
        ADD_FAILURE() << "no request was sent";
        throw HTTPAPIError::transport("no request was sent");
    }
    return recorded_.back();
}

std::size_t ScriptedHTTP::unusedReplies() const {
    std::lock_guard lock(mutex_);
    // With three queued replies, one of them taken, and two one-shots, one of them used, this
    // gives 2 + 1 = 3.
    std::size_t count = queue_.size() - queueNext_;
    for (const auto& routed : oneShot_) {
        count += routed.used ? 0 : 1;
    }
    return count;
}

} // namespace tw::test
