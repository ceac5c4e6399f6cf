// The fixture reading, context and request readers every provider test uses.
#include "Support/ProviderTesting.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace tw::test {

std::string providerFixture(std::string_view relative) {
    const std::filesystem::path path = std::filesystem::path(TW_FIXTURES_DIR) / "Providers" / relative;
    // Binary mode keeps line endings and other bytes exactly as recorded.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // ADD_FAILURE marks the test failed but does not stop it, so a value must still be
        // returned.
        ADD_FAILURE() << "fixture missing: " << path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string providerFixture(std::string_view stem, std::string_view name) {
    return providerFixture(std::string(stem) + "/" + std::string(name));
}

FetchContext fetchContext(const ContextOwner& owner, std::vector<std::string> allowedHosts,
                          std::shared_ptr<ScriptedHTTP> http, std::optional<std::string> secret,
                          std::optional<std::string> secondarySecret) {
    FetchContext context;
    // The owner's account ID must be a valid UUID text, since the result is dereferenced
    // unchecked.
    context.accountID = *UUID::fromString(owner.accountID);
    context.label = owner.label;
    context.secret = std::move(secret);
    context.secondarySecret = std::move(secondarySecret);
    context.allowedHosts = std::move(allowedHosts);
    context.http = std::move(http);
    context.now = owner.now;
    context.windowDays = 30;
    return context;
}

std::optional<ProviderError> fetchError(const UsageFetchStrategy& strategy, const FetchContext& context) {
    try {
        (void)strategy.fetch(context);
        // Does not throw, so control goes on to the empty result at the end.
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const ProviderError& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another error: " << error.what();
    }
    return std::nullopt;
}

std::vector<URLQueryItem> queryOf(const RecordedRequest& request) {
    // A URL without a query gives an empty list, so tests can compare it directly.
    return URLComponents(request.request.url).queryItems.value_or(std::vector<URLQueryItem>{});
}

std::string addressOf(const RecordedRequest& request) {
    const std::string& url = request.url();
    return url.substr(0, url.find('?'));
}

std::vector<JSONValue> jsonRows(const std::vector<std::string>& texts) {
    std::vector<JSONValue> rows;
    for (const std::string& text : texts) {
        std::optional<JSONValue> row = JSONValue::parse(text);
        if (!row) {
            ADD_FAILURE() << "not JSON: " << text;
        }
        // Text that does not parse still adds a null row, so row i always belongs to text i.
        rows.push_back(row ? std::move(*row) : JSONValue());
    }
    return rows;
}

std::map<std::string, double> metricValues(const std::vector<SpendMetric>& metrics) {
    std::map<std::string, double> values;
    for (const SpendMetric& metric : metrics) {
        // When an ID occurs twice, the later metric's value replaces the earlier one.
        values[metric.id] = metric.value;
    }
    return values;
}

} // namespace tw::test
