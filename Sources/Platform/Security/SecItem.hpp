// Generic-password keychain items on the Secret Service (libsecret over D-Bus). The outcomes are
// reported as the keychain status numbers the rest of the system already tells apart, so the
// keychain store keeps one set of rules whatever secret store sits underneath. There is no
// fallback of any kind: without a Secret Service every call answers errSecNotAvailable. A call can
// also say which failure lay behind its status, so the user is told what happened in words.
//
// No call waits on any one answer of the service for longer than the answer bound, except while the
// keyring shows the user a prompt: that wait is the user's, and it lasts until the user answers. A
// keyring that answers every step, however slowly, is waited on. A call whose bound ran out answers
// errSecNotAvailable with the failure `timedOut`, or `unconfirmed` when the service had been handed
// the value to store. Every call shares one session on the keyring with the rest of the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

using OSStatus = int32_t;

inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecUserCanceled = -128;
inline constexpr OSStatus errSecNoAccessForItem = -25243;
inline constexpr OSStatus errSecNotAvailable = -25291;
inline constexpr OSStatus errSecAuthFailed = -25293;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;

class SecItem {
public:
    // Which items a call addresses. Our own items carry the schema "com.orvane.tallywick.GenericPassword"
    // with the string attributes "service" and "account"; a foreign query matches the same attribute
    // names under any schema, because another program's items carry its own schema name.
    struct Query {
        std::string service;
        std::optional<std::string> account; // absent: any account of the service
        bool foreign = false;
        // Fail with errSecInteractionNotAllowed rather than show an unlock prompt. A parameter of the
        // one call, so calls that may prompt and calls that may not run side by side.
        bool noAuthenticationUI = false;
    };

    enum class Return { attributes, data };

    // What a failed call learned beyond its status. Several outcomes share one status number (no
    // service, no bus and a refusal are all errSecNotAvailable), so the failure says which it was.
    struct Failure {
        enum class Kind {
            none,              // nothing beyond the status
            noService,         // nothing owns (or can be started for) the Secret Service on the bus
            noBus,             // the session bus cannot be reached, or its connection closed
            promptDismissed,   // the unlock prompt was dismissed, or could not be shown
            locked,            // locked, and no prompt was allowed
            refused,           // the service answered with an error; `message` is its text, as given
            creationDismissed, // no keyring existed yet, and the prompt to create one was dismissed or failed
            timedOut,          // the service left a step unanswered for the answer bound
            unconfirmed,       // the service was handed the value to store, then left the step unanswered
                               // for the answer bound: the value may have been stored
        };
        Kind kind = Kind::none;
        std::string message;
        // Whether the keyring was asked to show the user a prompt during the call, whatever its status.
        bool prompted = false;
    };

    // Every call fills `failure`, when given, for a status other than errSecSuccess and
    // errSecItemNotFound, and leaves it as it was otherwise; `prompted` it sets on every call.

    // Searches match the attributes alone, never the schema name, so an item is found whether its
    // keyring is locked or not.
    // Looks up the first matching item. With Return::data the secret is placed in `data` (absent when
    // the item holds none); with Return::attributes only existence is checked, and a locked item still
    // answers errSecSuccess because nothing has to be unlocked to see it.
    // A locked item with noAuthenticationUI answers errSecInteractionNotAllowed; otherwise the
    // keyring's unlock prompt is shown, and a dismissed prompt answers errSecUserCanceled.
    static OSStatus copyMatching(const Query& query, Return what, std::optional<std::vector<uint8_t>>* data,
                                 Failure* failure = nullptr);

    // Creates a new item in the default collection with the given label, in place of any item the
    // keyring holds with the same attributes.
    static OSStatus add(const Query& query, std::string_view label, std::span<const uint8_t> value,
                        Failure* failure = nullptr);

    // Replaces the secret of the existing item in place; its label and attributes are kept. Where
    // several items match, the first keeps the secret and the others are deleted. errSecItemNotFound
    // when there is none.
    static OSStatus update(const Query& query, std::span<const uint8_t> value, Failure* failure = nullptr);

    // Deletes every matching item; errSecItemNotFound when there is none.
    static OSStatus deleteItems(const Query& query, Failure* failure = nullptr);

    // How long a call waits for any one answer of the service outside a prompt the user sees:
    // kAnswerBound unless a test shortens it. A running keyring answers in milliseconds, and one the
    // bus has to start on demand comes up within a second or two; four seconds is twice that, short
    // enough that a pass over many accounts, which waits out a silent keyring once, still ends within
    // ten seconds.
    static constexpr std::chrono::milliseconds kAnswerBound{4000};
    static void setAnswerBound(std::chrono::milliseconds bound) noexcept;
    static std::chrono::milliseconds answerBound() noexcept;

    // The schema name of our own items.
    static const std::string& schemaName();
};

} // namespace tw
