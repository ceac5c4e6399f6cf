// The support report's exact text, the cut of long crash reports on a character boundary, redaction of the
// finished text wherever a secret stands, the account lines and the file name.
#include "Support/Diagnostics/DiagnosticReport.hpp"

#include "Providers/ProviderID.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using Environment = std::vector<std::pair<std::string, std::string>>;

const Environment machine{{"Linux", "6.1.0"}, {"Architecture", "x86_64"}, {"Running from", "/opt/tallywick"}};

std::string crashSection(const std::string& report) {
    const std::size_t start = report.find("## Crash reports");
    return report.substr(start, report.find("## Debug log") - start);
}

TEST(DiagnosticReport, rendersTheEmptyReportExactly) {
    Environment environment = machine;
    environment.emplace_back("Accounts", "0");
    const std::string expected = "# Tallywick diagnostic report\n"
                                 "\n"
                                 "## Environment\n"
                                 "\n"
                                 "Generated 2026-12-16T10:30:59Z\n"
                                 "Tallywick 0.1.0 (20)\n"
                                 "Linux: 6.1.0\n"
                                 "Architecture: x86_64\n"
                                 "Running from: /opt/tallywick\n"
                                 "Accounts: 0\n"
                                 "\n"
                                 "## Accounts (0)\n"
                                 "\n"
                                 "None configured.\n"
                                 "\n"
                                 "## Crash reports (0)\n"
                                 "\n"
                                 "None found. Tallywick writes these to "
                                 "$XDG_STATE_HOME/tallywick/DiagnosticReports (by default "
                                 "~/.local/state/tallywick/DiagnosticReports) when it actually crashes; a window "
                                 "closing on its own leaves none.\n"
                                 "\n"
                                 "## Debug log\n"
                                 "\n"
                                 "Empty.\n";
    EXPECT_EQ(DiagnosticReport::render("0.1.0 (20)", environment, {}, "", {}, dateAt("2026-12-16T10:30:59.9Z")),
              expected);
}

TEST(DiagnosticReport, rendersAccountsCrashesAndLogInOrder) {
    const std::vector<DiagnosticReport::AccountLine> accounts{
        {"Main", "stripe", true, true, std::nullopt, 0, std::nullopt},
        {"Spare", "openai", false, false, std::nullopt, 0, std::nullopt},
    };
    const std::vector<DiagnosticReport::CrashLine> crashes{
        {"Tallywick-2026-12-15-101010.crash", "signal 11\nframe 0"},
        {"Tallywick-2026-12-14-090909.crash", "signal 6"},
    };
    const std::string expected = "# Tallywick diagnostic report\n"
                                 "\n"
                                 "## Environment\n"
                                 "\n"
                                 "Generated 2026-12-16T10:30:00Z\n"
                                 "Tallywick 0.1.0 (20)\n"
                                 "\n"
                                 "## Accounts (2)\n"
                                 "\n"
                                 "- Main [stripe] · has data\n"
                                 "- Spare [openai] · disabled · no data yet\n"
                                 "\n"
                                 "## Crash reports (2)\n"
                                 "\n"
                                 "===== Tallywick-2026-12-15-101010.crash =====\n"
                                 "signal 11\n"
                                 "frame 0\n"
                                 "\n"
                                 "===== Tallywick-2026-12-14-090909.crash =====\n"
                                 "signal 6\n"
                                 "\n"
                                 "## Debug log\n"
                                 "\n"
                                 "10:00:00.000 [info] refresh: done\n"
                                 "10:00:01.000 [warn] http: slow\n";
    EXPECT_EQ(DiagnosticReport::render("0.1.0 (20)", {}, accounts,
                                       "10:00:00.000 [info] refresh: done\n10:00:01.000 [warn] http: slow", crashes,
                                       dateAt("2026-12-16T10:30:00Z")),
              expected);
}

TEST(DiagnosticReport, cutsLongCrashReportsOnACharacterBoundary) {
    const std::string notice = "\n… trimmed, the rest is the binary images table.";
    const std::string replacement = "\xEF\xBF\xBD";
    const std::size_t limit = DiagnosticReport::maximumCrashBytes;
    struct Case {
        const char* name;
        std::string contents;
        std::string expectedBlockBody;
    };
    const std::string a(limit, 'a');
    const std::vector<Case> cases{
        {"exactly the limit stays whole", a, a},
        {"one byte over is cut to the limit", a + "b", a + notice},
        {"a character ending on the limit stays", std::string(limit - 2, 'a') + "é" + "tail",
         std::string(limit - 2, 'a') + "é" + notice},
        {"a two-byte letter cut after its first byte", std::string(limit - 1, 'a') + "é",
         std::string(limit - 1, 'a') + replacement + notice},
        {"a three-byte sign cut after two bytes", std::string(limit - 2, 'a') + "€",
         std::string(limit - 2, 'a') + replacement + notice},
        {"an emoji cut after one byte", std::string(limit - 1, 'a') + "🐎",
         std::string(limit - 1, 'a') + replacement + notice},
        {"an emoji cut after three bytes", std::string(limit - 3, 'a') + "🐎",
         std::string(limit - 3, 'a') + replacement + notice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report =
            DiagnosticReport::render("0.1.0 (20)", {}, {}, "", {{"Tallywick-x.crash", c.contents}}, Date{});
        EXPECT_EQ(crashSection(report),
                  "## Crash reports (1)\n\n===== Tallywick-x.crash =====\n" + c.expectedBlockBody + "\n\n");
    }
}

TEST(DiagnosticReport, redactsSecretsWhereverTheyStand) {
    const std::string key = "sk-ant-api03-AbCdEf0123456789";
    const std::vector<DiagnosticReport::AccountLine> accounts{
        {"Claude", "anthropic", true, false, "HTTP 401: invalid x-api-key " + key, 2, std::nullopt},
    };
    const std::string report =
        DiagnosticReport::render("0.1.0 (20)", {{"Running from", "/home/u/" + key}}, accounts,
                                 "12:00:00.000 [debug] http: GET /v1?api_key=plain-secret&x=1",
                                 {{"Tallywick-1.crash", "Authorization: Bearer abc.def"}}, Date{});
    EXPECT_EQ(report.find(key), std::string::npos);
    EXPECT_EQ(report.find("plain-secret"), std::string::npos);
    EXPECT_EQ(report.find("abc.def"), std::string::npos);
    EXPECT_NE(report.find("error: HTTP 401: invalid x-api-key <redacted>"), std::string::npos);
    EXPECT_NE(report.find("Running from: /home/u/<redacted>"), std::string::npos);
    EXPECT_NE(report.find("/v1?api_key=<redacted>&x=1"), std::string::npos);
    EXPECT_NE(report.find("Authorization: <redacted>"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');
    EXPECT_NE(report[report.size() - 2], '\n');
}

TEST(DiagnosticReport, describesAnAccountInItsFixedOrder) {
    struct Case {
        const char* name;
        DiagnosticReport::AccountLine line;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"healthy, empty error text",
         {"Main", "stripe", true, true, "", 0, std::nullopt},
         "- Main [stripe] · has data"},
        {"everything",
         {"Side", "rev-ai", false, false, "Rate limited", 3, dateAt("2026-12-16T10:29:59.999Z")},
         "- Side [rev-ai] · disabled · no data yet · 3 failures in a row · last tried 2026-12-16T10:29:59Z · "
         "error: Rate limited"},
        {"one failure keeps the plural",
         {"A", "openai", true, true, std::nullopt, 1, std::nullopt},
         "- A [openai] · has data · 1 failure in a row"},
        {"a negative count is no failure",
         {"A", "openai", true, true, std::nullopt, -2, std::nullopt},
         "- A [openai] · has data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiagnosticReport::describe(c.line), c.expected);
    }
}

TEST(DiagnosticReport, takesAnAccountLineFromItsState) {
    AccountState state;
    state.account.label = "Transcripts";
    state.account.providerID = ProviderID::revAI;
    state.account.enabled = false;
    state.snapshot = UsageSnapshot{};
    state.errorMessage = "Rate limited";
    state.consecutiveFailures = 3;
    state.lastAttemptAt = dateAt("2026-12-16T10:29:00Z");
    state.needsUserAction = true;

    const auto line = DiagnosticReport::AccountLine::from(state);
    EXPECT_EQ(line, (DiagnosticReport::AccountLine{"Transcripts", "rev-ai", false, true, "Rate limited", 3,
                                                   dateAt("2026-12-16T10:29:00Z")}));

    AccountState fresh;
    fresh.account.label = "New";
    fresh.account.providerID = ProviderID::stripe;
    EXPECT_EQ(DiagnosticReport::describe(DiagnosticReport::AccountLine::from(fresh)), "- New [stripe] · no data yet");
}

TEST(DiagnosticReport, namesTheFileByUTCMinute) {
    struct Case {
        const char* time;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"2026-12-16T10:30:00Z", "tallywick-report-2026-12-16-1030.txt"},
        {"2026-12-16T05:30:00-05:00", "tallywick-report-2026-12-16-1030.txt"},
        {"2026-12-31T23:59:59.999Z", "tallywick-report-2026-12-31-2359.txt"},
        {"2030-02-03T04:05:06Z", "tallywick-report-2030-02-03-0405.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(DiagnosticReport::fileName(dateAt(c.time)), c.expected);
    }
}

} // namespace
} // namespace tw
