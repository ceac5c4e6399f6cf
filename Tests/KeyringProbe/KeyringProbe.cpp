// A keyring client in a process of its own, for tests that point it at a session bus of their
// choosing (none, one that refuses, one without a keyring, a keyring that goes away mid-session).
// GLib keeps one session-bus connection and one Secret Service proxy per process, so every such bus
// needs a fresh process. It reads one command per line from standard input and answers one line each:
//   write <reference> <secret>       read <reference> <0|1>       delete <reference>
//   foreign <service> <0|1>
// answers "ok", "ok <value>" or "ok -" for absent, or "error <case> <status> <text>".
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/NullLogger.hpp"
#include "MacKeychain.hpp"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: TallywickKeyringProbe <service>\n";
        return 2;
    }
    const tw::MacKeychain keychain(argv[1], std::make_shared<tw::NullLogger>());
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << answer(keychain, line) << std::endl;
    }
    return 0;
}
