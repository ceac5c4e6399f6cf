// Report text assembly. The redaction runs once over the finished text, so a secret that slipped into any
// part (an environment value, a crash report, a log line, even a heading) is caught wherever it stands.
#include "Support/Diagnostics/DiagnosticReport.hpp"

#include "Foundation/ISO8601Format.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/Redaction.hpp"

namespace tw {

namespace {

// Names the folder the crash handler writes to and the export reads from, in both of its forms.
constexpr std::string_view noCrashReports =
    "None found. Tallywick writes these to $XDG_STATE_HOME/tallywick/DiagnosticReports (by default "
    "~/.local/state/tallywick/DiagnosticReports) when it actually crashes; a window closing on its own leaves none.";
// The leading line feed puts the notice on a line of its own, even when the cut falls in the
// middle of a line.
constexpr std::string_view trimmedNotice = "\n\u2026 trimmed, the rest is the binary images table.";
constexpr std::string_view partSeparator = " \u00B7 ";

std::string count(std::size_t n) {
    return NumberText::integer(static_cast<int64_t>(n));
}

// The limit counts bytes, not characters, and covers the contents alone, without the heading or
// the notice. A report of exactly 40000 bytes is kept whole and gets no notice; one of 40001 loses
// its last byte and gets it.
std::string crashBlock(const DiagnosticReport::CrashLine& crash) {
    std::string block = "===== " + crash.name + " =====\n";
    if (crash.contents.size() <= DiagnosticReport::maximumCrashBytes) {
        block += crash.contents;
    } else {
        // A character cut in two by the limit becomes one U+FFFD instead of broken bytes.
        block += Text::decodingReplacingInvalid(
            std::string_view(crash.contents).substr(0, DiagnosticReport::maximumCrashBytes));
        block += trimmedNotice;
    }
    return block;
}

// The separator goes only between items, so one item comes back unchanged and an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += lines[i];
    }
    return text;
}

} // namespace

// The values are matched to the fields of AccountLine by position. Enabled and hasSnapshot are
// both bool, so swapping them here or reordering them in the struct would still compile and report
// the wrong state.
DiagnosticReport::AccountLine DiagnosticReport::AccountLine::from(const AccountState& state) {
    return AccountLine{state.account.label,   std::string(rawValue(state.account.providerID)),
                       state.account.enabled, state.snapshot.has_value(),
                       state.errorMessage,    state.consecutiveFailures,
                       state.lastAttemptAt};
}

std::string DiagnosticReport::render(std::string_view version,
                                     const std::vector<std::pair<std::string, std::string>>& environment,
                                     const std::vector<AccountLine>& accounts, std::string_view log,
                                     const std::vector<CrashLine>& crashes, Date now) {
    // These two lines come before the caller's pairs, so the section has content even when
    // `environment` is empty.
    std::vector<std::string> environmentLines{"Generated " + ISO8601Format::string(now),
                                              "Tallywick " + std::string(version)};
    for (const auto& [key, value] : environment) {
        environmentLines.push_back(key + ": " + value);
    }

    std::vector<std::string> accountLines;
    for (const AccountLine& account : accounts) {
        accountLines.push_back(describe(account));
    }

    std::vector<std::string> crashBlocks;
    for (const CrashLine& crash : crashes) {
        crashBlocks.push_back(crashBlock(crash));
    }

    // An empty account list, crash list or log gets a sentence in place of its body, which tells a
    // reader that the part was looked at and had nothing in it.
    const std::vector<Section> sections{
        {"Environment", joined(environmentLines, "\n")},
        {"Accounts (" + count(accounts.size()) + ")",
         accounts.empty() ? std::string("None configured.") : joined(accountLines, "\n")},
        {"Crash reports (" + count(crashes.size()) + ")",
         crashes.empty() ? std::string(noCrashReports) : joined(crashBlocks, "\n\n")},
        {"Debug log", log.empty() ? std::string("Empty.") : std::string(log)},
    };

    std::string text = "# Tallywick diagnostic report";
    for (const Section& section : sections) {
        text += "\n\n## " + section.title + "\n\n" + section.body;
    }
    // The line feed is added after scrubbing, so the report ends in one whatever the redaction did
    // to the last line.
    std::string report = Redaction::scrub(text);
    report += '\n';
    return report;
}

std::string DiagnosticReport::fileName(Date now) {
    // "2026-12-16T10:30:00Z" always has this fixed shape (four-digit years, UTC).
    const std::string iso = ISO8601Format::string(now);
    // For 2026-12-16T10:30:00Z the three cuts give 2026-12-16, 10 and 30, skipping the T and the
    // colons. Seconds are dropped, so two reports made within the same minute get the same name.
    return "tallywick-report-" + iso.substr(0, 10) + "-" + iso.substr(11, 2) + iso.substr(14, 2) + ".txt";
}

// Only the label with its provider and the data state are always present. The other parts appear
// when they have something to say, so an enabled account without failures, attempts or an error
// gives just "- label [provider] · has data".
std::string DiagnosticReport::describe(const AccountLine& line) {
    std::vector<std::string> parts{line.label + " [" + line.providerID + "]"};
    if (!line.enabled) {
        parts.emplace_back("disabled");
    }
    parts.emplace_back(line.hasSnapshot ? "has data" : "no data yet");
    if (line.consecutiveFailures > 0) {
        parts.push_back(NumberText::integer(line.consecutiveFailures) +
                        (line.consecutiveFailures == 1 ? " failure in a row" : " failures in a row"));
    }
    if (line.lastAttempt) {
        parts.push_back("last tried " + ISO8601Format::string(*line.lastAttempt));
    }
    // An error that is present but blank is treated like none, which avoids a bare "error: " at
    // the end of the line.
    if (line.error && !line.error->empty()) {
        parts.push_back("error: " + *line.error);
    }
    return "- " + joined(parts, partSeparator);
}

} // namespace tw
