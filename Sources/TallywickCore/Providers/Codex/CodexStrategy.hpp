// Reads the Codex plan windows from its usage service with the token the Codex command-line tool
// keeps in its auth file, then adds the sessions per project.
#pragma once

#include "Providers/Codex/CodexSessionScanner.hpp"
#include "Providers/UsageFetchStrategy.hpp"

namespace tw {

class CodexStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 20;

    // The descriptor's strategy reads the process-wide scanner; tests pass their own.
    CodexStrategy();
    explicit CodexStrategy(CodexSessionScanner& scanner);

    std::string id() const override { return "codex.plan-usage"; }
    std::string displayName() const override { return "Codex CLI token"; }
    // The auth file is always <home>/.codex/auth.json: CODEX_HOME moves the sessions, not the sign-in.
    UsageSnapshot fetch(const FetchContext& context) const override;

private:
    CodexSessionScanner* scanner_;
};

} // namespace tw
