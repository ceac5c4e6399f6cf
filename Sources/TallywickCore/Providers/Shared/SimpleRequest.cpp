// The three ways a simple-balance provider takes its key.
#include "Providers/Shared/SimpleRequest.hpp"

#include "Foundation/Error.hpp"
#include "Foundation/URLComponents.hpp"

#include <map>
#include <optional>
#include <utility>

namespace tw {

namespace {

// Each builder captures its address by value and returns a closure that turns a key into a GET
// through jsonGet, so the closure can outlive the call that made it. The bearer and header
// builders differ in the header that carries the key, while query rebuilds the address for each
// key. An Accept header given by the caller is kept, since try_emplace fills in only a missing
// one.
HTTPRequest jsonGet(URL url, std::map<std::string, std::string> headers) {
    headers.try_emplace("Accept", "application/json");
    return HTTPRequest(std::move(url), "GET", std::move(headers), std::nullopt, SimpleRequest::timeout);
}

} // namespace

SimpleRequest::Builder SimpleRequest::bearer(URL url) {
    return [url = std::move(url)](const std::string& key) {
        return jsonGet(url, {{"Authorization", "Bearer " + key}});
    };
}

SimpleRequest::Builder SimpleRequest::header(std::string name, URL url) {
    return [name = std::move(name), url = std::move(url)](const std::string& key) {
        return jsonGet(url, {{name, key}});
    };
}

SimpleRequest::Builder SimpleRequest::query(std::string address, std::string parameter) {
    return [address = std::move(address), parameter = std::move(parameter)](const std::string& key) {
        std::optional<URLComponents> components = URLComponents::make(address);
        if (components) {
            // An address without a query has no item list yet, so an empty one is made before the
            // key is appended.
            if (!components->queryItems) {
                components->queryItems.emplace();
            }
            components->queryItems->emplace_back(parameter, key);
            if (std::optional<URL> url = components->url()) {
                return jsonGet(std::move(*url), {});
            }
        }
        // The text never holds the key: it is the address of a constant, not of a request.
        throw UnknownError("could not build the request address");
    };
}

} // namespace tw
