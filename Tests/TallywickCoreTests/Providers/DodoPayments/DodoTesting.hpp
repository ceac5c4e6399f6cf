// A scripted Dodo Payments server for tests: it tells the six lists a fetch reads apart by path and
// status, answers each from its own queue (an empty page once that is used up), and is safe to call
// from the concurrent reads of the extra lists.
#pragma once

#include "Foundation/URLComponents.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {

class DodoServer {
public:
    // "payments", "failed", "refunds", "disputes", "active", "cancelled"; "?" for anything else.
    static std::string listOf(const HTTPRequest& request) {
        const URLComponents parts(request.url);
        std::string status;
        for (const URLQueryItem& item : parts.queryItems.value_or(std::vector<URLQueryItem>{})) {
            if (item.name == "status") {
                status = item.value.value_or("");
            }
        }
        const std::string path = parts.path();
        if (path == "/payments") {
            return status == "succeeded" ? "payments" : status == "failed" ? "failed" : "?";
        }
        if (path == "/refunds" || path == "/disputes") {
            return path.substr(1);
        }
        if (path == "/subscriptions") {
            return status == "active" || status == "cancelled" ? status : "?";
        }
        return "?";
    }

    // The replies of one list, in the order its requests arrive.
    void script(const std::string& list, std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        replies_[list] = std::move(replies);
        next_[list] = 0;
    }
    void script(const std::string& list, Reply reply) { script(list, std::vector<Reply>{std::move(reply)}); }

    // Forgets every scripted reply.
    void clear() {
        std::lock_guard lock(mutex_);
        replies_.clear();
        next_.clear();
    }

    // Installs the server as the standing answer of `http`.
    void serve(ScriptedHTTP& http) {
        http.always("https://", Reply::handler([this](const HTTPRequest& request) { return answer(request); }));
    }

    // The lists of the recorded requests, in the order they were sent.
    static std::vector<std::string> listsOf(const ScriptedHTTP& http) {
        std::vector<std::string> lists;
        for (const RecordedRequest& request : http.requests()) {
            lists.push_back(listOf(request.request));
        }
        return lists;
    }

private:
    HTTPResponse answer(const HTTPRequest& request) {
        const std::string list = listOf(request);
        std::optional<Reply> reply;
        {
            std::lock_guard lock(mutex_);
            std::vector<Reply>& queued = replies_[list];
            std::size_t& next = next_[list];
            if (next < queued.size()) {
                reply = queued[next++];
            }
        }
        return reply.value_or(Reply::json(R"({"items":[]})")).answer(request);
    }

    std::mutex mutex_;
    std::map<std::string, std::vector<Reply>> replies_;
    std::map<std::string, std::size_t> next_;
};

} // namespace tw::test
