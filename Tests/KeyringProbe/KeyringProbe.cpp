// A keyring client in a process of its own, for tests that point it at a session bus of their
// choosing (none, one that refuses, one without a keyring, a keyring that goes away mid-session).
// GLib keeps one session-bus connection and one Secret Service proxy per process, so every such bus
// needs a fresh process. It reads one command per line from standard input and answers one line each:
//   write <reference> <secret>       read <reference> <0|1>       delete <reference>
//   foreign <service> <0|1>          together <reference>:<0|1> …
// answers "ok", "ok <value>" or "ok -" for absent, or "error <case> <status> <text>"; `together`
// reads every reference at once, each on a thread of its own, and answers "<reference>=<answer>"
// for each, in the order given, joined by "; ".
//
// Given a folder as well, it runs the application's account administration on that keyring, with
// its configuration, history, request log, log file and system log all in the folder:
//   add <provider> <secret> [<second>]   edit <account> <secret>   import <file> <passphrase>
//   refresh <account>                    remove <account>          report
//   refresh-all
// answering "ok …" or "error <text>" with the sentence the user would read. `refresh` answers the
// account's failure sentence ("-" for none), `refresh-all` every configured account's, joined by
// " | ", after one forced refresh of them all; `import` the counts and the keyring's sentence,
// `remove` what the removal left in the keyring ("-" for nothing), and `report` writes report.txt,
// the support report, into the folder.
//
// TALLYWICK_PROBE_ANSWER_BOUND_MS, when set, shortens the keyring layer's answer bound.
#include "Config/ConfigStore.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/RawEnum.hpp"
#include "History/HistoryStore.hpp"
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/NullLogger.hpp"
#include "HostAPI/Redaction.hpp"
#include "MacHTTPClient.hpp"
#include "MacKeychain.hpp"
#include "MacLogger.hpp"
#include "Providers/ProviderID.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Security/SecItem.hpp"
#include "Support/Diagnostics/DiagnosticReport.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Engine/UsageCoordinator.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* caseName(tw::KeychainError::Kind kind) {
    using Kind = tw::KeychainError::Kind;
    switch (kind) {
    case Kind::notFound:
        return "notFound";
    case Kind::accessDenied:
        return "accessDenied";
    case Kind::interactionRequired:
        return "interactionRequired";
    case Kind::ownershipRequired:
        return "ownershipRequired";
    case Kind::unexpectedStatus:
        return "unexpectedStatus";
    case Kind::encodingFailed:
        return "encodingFailed";
    }
    return "?";
}

std::string answer(const tw::MacKeychain& keychain, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    std::string name;
    std::string argument;
    words >> command >> name >> argument;
    try {
        if (command == "write") {
            keychain.write(name, argument);
            return "ok";
        }
        if (command == "read") {
            const auto value = keychain.read(name, argument == "1");
            return "ok " + value.value_or("-");
        }
        if (command == "delete") {
            keychain.delete_(name);
            return "ok";
        }
        if (command == "together") {
            std::vector<std::string> references;
            std::vector<std::string> answers;
            std::string word;
            for (std::istringstream rest(line.substr(command.size())); rest >> word;) {
                references.push_back(word);
            }
            answers.resize(references.size());
            std::vector<std::thread> readers;
            for (size_t i = 0; i < references.size(); ++i) {
                readers.emplace_back([&, i] {
                    const std::string& asked = references[i];
                    const size_t colon = asked.rfind(':');
                    answers[i] = answer(keychain, "read " + asked.substr(0, colon) + " " + asked.substr(colon + 1));
                });
            }
            std::string joined;
            for (size_t i = 0; i < readers.size(); ++i) {
                readers[i].join();
                joined += (i > 0 ? "; " : "") + references[i].substr(0, references[i].rfind(':')) + "=" + answers[i];
            }
            return joined;
        }
        if (command == "foreign") {
            const auto value = keychain.readForeign(name, std::nullopt, argument == "1");
            return value ? "ok " + std::string(value->begin(), value->end()) : "ok -";
        }
        return "error usage 0 unknown command";
    } catch (const tw::KeychainError& error) {
        return std::string("error ") + caseName(error.kind()) + " " + std::to_string(error.status()) + " " +
               error.what();
    }
}

// The administration of accounts as the application runs it, on the bus's keyring.
class Administration {
public:
    explicit Administration(const std::filesystem::path& folder)
        : folder_(folder)
        , logger_(std::make_shared<tw::MacLogger>(
              tw::MacLogger::defaultCapacity, tw::LogLevel::debug, folder / "tallywick.log",
              [folder](int, std::string_view message) {
                  std::ofstream(folder / "syslog.txt", std::ios::app) << message << '\n';
              }))
        , keychain_(std::make_shared<tw::MacKeychain>(tw::MacKeychain::service(), logger_)) {
        auto configStore = std::make_shared<tw::ConfigStore>(folder / "config.json", logger_);
        auto historyStore = std::make_shared<tw::HistoryStore>(folder / "history", logger_);
        auto networkLog = std::make_shared<tw::NetworkLog>(folder / "network.jsonl");
        tw::UsageFetcher fetcher(keychain_, std::make_shared<tw::MacHTTPClient>(logger_), logger_, tw::Environment{},
                                 networkLog);
        coordinator_ = std::make_unique<tw::UsageCoordinator>(configStore, historyStore, std::move(fetcher), logger_,
                                                              folder / "alert-ledger.json");
    }

    std::string answer(const std::string& line) {
        std::istringstream input(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(input), std::istream_iterator<std::string>()};
        try {
            return "ok " + run(words);
        } catch (const std::exception& error) {
            // The sentence a sheet or pane shows for the failure.
            return "error " + tw::Redaction::scrub(error.what());
        }
    }

private:
    std::string run(const std::vector<std::string>& words) {
        const auto word = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
        const std::string& command = words.empty() ? std::string() : words[0];
        if (command == "add") {
            const auto provider = tw::fromRaw<tw::ProviderID>(word(1));
            if (!provider) {
                return "unknown provider";
            }
            const std::optional<std::string> second = words.size() > 3 ? std::optional(word(3)) : std::nullopt;
            return coordinator_->addAccount(*provider, "Account", word(2), second, *keychain_).id.uuidString();
        }
        if (command == "edit") {
            coordinator_->updateSecret(*tw::UUID::fromString(word(1)), word(2), false, *keychain_);
            return "-";
        }
        if (command == "import") {
            std::ifstream file(word(1), std::ios::binary);
            const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            const auto imported = coordinator_->importBackup(data, word(2), *keychain_);
            return std::to_string(imported.added) + " " + std::to_string(imported.keysNotStored) + " " +
                   imported.keyFailure;
        }
        if (command == "refresh") {
            const auto id = *tw::UUID::fromString(word(1));
            coordinator_->refresh(id, false, tw::RefreshReason::account, tw::Date::now());
            const auto state = coordinator_->state(id, tw::Date::now());
            return state && state->errorMessage ? *state->errorMessage : "-";
        }
        if (command == "remove") {
            return coordinator_->removeAccount(*tw::UUID::fromString(word(1)), *keychain_).value_or("-");
        }
        if (command == "refresh-all") {
            coordinator_->refreshDue(true, false, tw::Date::now());
            std::string joined;
            for (const tw::AccountState& state : coordinator_->states(tw::Date::now())) {
                joined += (joined.empty() ? "" : " | ") + state.errorMessage.value_or("-");
            }
            return joined;
        }
        if (command == "report") {
            std::vector<tw::DiagnosticReport::AccountLine> lines;
            for (const tw::AccountState& state : coordinator_->states(tw::Date::now())) {
                lines.push_back(tw::DiagnosticReport::AccountLine::from(state));
            }
            std::ofstream(folder_ / "report.txt")
                << tw::DiagnosticReport::render("test", {}, lines, logger_->debugLog(), {}, tw::Date::now());
            return "-";
        }
        return "unknown command";
    }

    std::filesystem::path folder_;
    std::shared_ptr<tw::MacLogger> logger_;
    std::shared_ptr<tw::MacKeychain> keychain_;
    std::unique_ptr<tw::UsageCoordinator> coordinator_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: TallywickKeyringProbe <service> [<folder>]\n";
        return 2;
    }
    if (const char* bound = std::getenv("TALLYWICK_PROBE_ANSWER_BOUND_MS")) {
        tw::SecItem::setAnswerBound(std::chrono::milliseconds(std::atoll(bound)));
    }
    std::string line;
    if (argc == 3) {
        Administration administration(argv[2]);
        while (std::getline(std::cin, line)) {
            std::cout << administration.answer(line) << std::endl;
        }
        return 0;
    }
    const tw::MacKeychain keychain(argv[1], std::make_shared<tw::NullLogger>());
    while (std::getline(std::cin, line)) {
        std::cout << answer(keychain, line) << std::endl;
    }
    return 0;
}
