// Today's spend from the log scanner, with the activity and projects beside it.
#include "Providers/ClaudeCode/ClaudeCodeLocalLogStrategy.hpp"

#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/UsageSnapshot.hpp"

namespace tw {

// Builds a snapshot from the local session logs, without any request. The default constructor
// delegates to the other one with the process-wide scanner; a scanner passed in is held by
// pointer, not owned, and must outlive the strategy. `fetch` asks that scanner for the summary
// first and stops if there is none, then adds activity and projects for the same environment and
// moment.
ClaudeCodeLocalLogStrategy::ClaudeCodeLocalLogStrategy()
    : ClaudeCodeLocalLogStrategy(ClaudeCodeLogScanner::shared()) {}

ClaudeCodeLocalLogStrategy::ClaudeCodeLocalLogStrategy(ClaudeCodeLogScanner& scanner)
    : scanner_(&scanner) {}

UsageSnapshot ClaudeCodeLocalLogStrategy::fetch(const FetchContext& context) const {
    auto summary = scanner_->summary(context.environment, context.now);
    if (!summary) {
        throw ProviderError::notAvailable(std::string(ClaudeCodeDescriptor::providerName),
                                          "no Claude Code session logs were found on this computer");
    }
    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::claudeCode;
    snapshot.used = summary->todayValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, "Session quota not read yet"};
    snapshot.activity = scanner_->activity(context.environment, context.now);
    snapshot.projects = scanner_->projects(context.environment, context.now);
    // The summary is moved out last, because today's value is read from it above.
    snapshot.spendSummary = std::move(summary);
    snapshot.quotaNeedsApproval = true;
    return snapshot;
}

} // namespace tw
