// The user-facing texts of keyring failures: what happened and what to do, never a bare status.
#include "HostAPI/KeychainError.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/Redaction.hpp"

#include <utility>

namespace tw {

namespace {

// The one step the user takes for every failure that a locked keyring explains. The account card
// recognises a keyring row by these words.
constexpr std::string_view kUnlockStep = "Unlock your keyring when it asks";

// The statuses the keyring layer gives for outcomes that explain themselves.
constexpr int32_t kPromptDismissed = -128;
// storeUnconfirmed carries this status too, with the reason timedOut, so the number alone does not
// prove that no keyring is running. Code that must tell the two apart reads reason().
constexpr int32_t kNotAvailable = -25291;
constexpr int32_t kInteractionNotAllowed = -25308;

// Only these three statuses explain themselves: -25308 gives locked, while a status such as -1
// gives unknown. The other reasons (refused, timedOut, noSessionBus, creationDismissed) cannot be
// derived here, so a caller that knows one must pass it to the longer unexpectedStatus.
KeychainError::Reason reasonOf(int32_t status) {
    switch (status) {
    case kPromptDismissed:
        return KeychainError::Reason::promptDismissed;
    case kInteractionNotAllowed:
        return KeychainError::Reason::locked;
    case kNotAvailable:
        return KeychainError::Reason::noKeyring;
    default:
        return KeychainError::Reason::unknown;
    }
}

// Has no leading blank: whoever appends it supplies the one that separates the sentences.
constexpr std::string_view kCheckRunning = "Check that your keyring is running and unlocked, then try again.";

// Turns a reason into the whole text the user reads. Only the refused case looks at serviceMessage
// and keyManagerInstalled; for every other reason they have no effect.
std::string unexpectedText(KeychainError::Reason reason, std::string_view serviceMessage, bool keyManagerInstalled) {
    using Reason = KeychainError::Reason;
    // A std::string copy, because a string_view cannot simply be joined to the literals with +.
    const std::string unlock(kUnlockStep);
    switch (reason) {
    case Reason::noKeyring:
        return "No keyring is running, so Tallywick cannot keep keys. Start your desktop's keyring (GNOME Keyring or "
               "KWallet), then try again.";
    case Reason::noSessionBus:
        return "Tallywick cannot reach the session bus, so it cannot reach your keyring. Start Tallywick from your "
               "desktop session, then try again.";
    case Reason::promptDismissed:
        return "Your keyring stayed locked because its unlock prompt was dismissed or could not be shown. " + unlock +
               ", then try again.";
    case Reason::locked:
        return "Your keyring is locked, so Tallywick could not use it. " + unlock + ", then try again.";
    case Reason::refused: {
        // Empty when the keyring sent no message, or one that is not UTF-8 or holds nothing but
        // blanks and control characters. The sentence then closes right after "request", with no
        // colon.
        const std::string quoted = detail::keyringMessageLine(serviceMessage, KeychainError::serviceMessageLimit);
        std::string text = "The keyring refused the request";
        if (!quoted.empty()) {
            text.append(": ").append(quoted);
            // The quoted text may bring its own closing mark, and a shortened one ends in "…". A
            // full stop is added only where none of these is present: "no such object" gains one,
            // "Failed!" does not.
            const bool ended =
                quoted.ends_with('.') || quoted.ends_with('!') || quoted.ends_with('?') || quoted.ends_with("…");
            if (!ended) {
                text.append(".");
            }
        } else {
            text.append(".");
        }
        if (keyManagerInstalled) {
            return text + " Check the keyring in Passwords and Keys, then try again.";
        }
        return text + " " + std::string(kCheckRunning);
    }
    case Reason::creationDismissed:
        return "Tallywick could not keep the key because no keyring exists yet, and the prompt to create one was "
               "dismissed or could not be shown. Try again and choose a password for the new keyring when it asks; "
               "if no prompt appears, create a keyring with your desktop's keyring manager first.";
    case Reason::timedOut:
        return "The keyring did not answer. Check that your keyring is running and responding, then try again.";
    // Leaves the switch for the general text below it. With no default label, a compiler that
    // warns about unhandled enumerators can point at a newly added Reason; until it gets a case,
    // it reads as this general failure.
    case Reason::unknown:
        break;
    }
    return "The keyring could not complete the request. " + std::string(kCheckRunning);
}

} // namespace

// Takes a finished text, so each factory words its own. Kinds other than unexpectedStatus pass
// status 0 and Reason::unknown, which keeps isTimedOut() false for them.
KeychainError::KeychainError(Kind kind, std::string name, int32_t status, Reason reason, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , name_(std::move(name))
    , status_(status)
    , reason_(reason) {}

KeychainError KeychainError::notFound(std::string name) {
    // Built in its own statement before `name` is moved from: arguments of one call have no fixed
    // order, so building it inside the call could read an emptied name. The two factories after
    // this one do the same.
    std::string text = "No keyring item for " + name + ".";
    return KeychainError(Kind::notFound, std::move(name), 0, Reason::unknown, std::move(text));
}

KeychainError KeychainError::accessDenied(std::string name) {
    std::string text = "Keyring access denied for " + name +
                       ": the keyring stayed locked because its unlock prompt was dismissed or could not be shown. " +
                       std::string(kUnlockStep) + ", then retry.";
    return KeychainError(Kind::accessDenied, std::move(name), 0, Reason::unknown, std::move(text));
}

KeychainError KeychainError::interactionRequired(std::string name) {
    std::string text = name + " needs your approval. " + std::string(kUnlockStep) + ", then refresh.";
    return KeychainError(Kind::interactionRequired, std::move(name), 0, Reason::unknown, std::move(text));
}

// On the Secret Service an item has no owning build: a read that may not prompt fails on an item only
// because its keyring is locked, and unlocking it is all the user has to do.
KeychainError KeychainError::ownershipRequired(std::string name) {
    return KeychainError(Kind::ownershipRequired, std::move(name), 0, Reason::unknown,
                         "This key is in a locked keyring, so it cannot be read without your approval. " +
                             std::string(kUnlockStep) + ", then refresh.");
}

KeychainError KeychainError::unexpectedStatus(int32_t status) {
    return unexpectedStatus(status, reasonOf(status));
}

// Status and reason are stored as given, without checking that they agree. Equality looks at the
// status but not at the reason, so two errors with the same status are equal even when their texts
// differ.
KeychainError KeychainError::unexpectedStatus(int32_t status, Reason reason, std::string_view serviceMessage,
                                              bool keyManagerInstalled) {
    return KeychainError(Kind::unexpectedStatus, {}, status, reason,
                         unexpectedText(reason, serviceMessage, keyManagerInstalled));
}

namespace {

// Why the keyring left items it was asked to delete, as the middle of a sentence.
std::string whyNotDeleted(const KeychainError& cause) {
    using Reason = KeychainError::Reason;
    // The reason is asked first because it is the more precise; the kind decides only when the
    // reason settles nothing.
    switch (cause.reason()) {
    case Reason::timedOut:
        return "the keyring did not answer";
    case Reason::noKeyring:
        return "no keyring is running";
    case Reason::noSessionBus:
        return "the session bus cannot be reached";
    case Reason::promptDismissed:
    case Reason::locked:
        return "your keyring stayed locked";
    case Reason::refused:
        return "the keyring refused";
    case Reason::unknown:
    case Reason::creationDismissed:
        break;
    }
    // accessDenied and ownershipRequired carry Reason::unknown, so only their kind reveals that
    // the lock was the obstacle.
    return cause.isAccessDenied() || cause.isOwnershipRequired() ? "your keyring stayed locked"
                                                                 : "the keyring could not do it";
}

// Gives “A”, then “A” and “B”, then “A”, “B” and “C”. An empty list gives an empty string, so the
// callers' sentences need at least one label.
std::string quotedList(const std::vector<std::string>& labels) {
    std::string items;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            items += i + 1 == labels.size() ? " and " : ", ";
        }
        items += "“" + labels[i] + "”";
    }
    return items;
}

// Starts with a blank and ends the sentence, since it directly follows "it" or "them".
constexpr std::string_view kRemoveByHand = " with your desktop's keyring manager once the keyring works again.";

} // namespace

std::string KeychainError::leftInKeyring(const std::vector<std::string>& labels, const KeychainError& cause) {
    const bool one = labels.size() == 1;
    return "The account was removed, but its " + std::string(one ? "key" : "keys") + " could not be deleted because " +
           whyNotDeleted(cause) + ": " + (one ? "the item " : "the items ") + quotedList(labels) +
           " may still be in your keyring. Remove " + (one ? "it" : "them") + std::string(kRemoveByHand);
}

std::string KeychainError::leftAfterReset(const std::vector<std::string>& labels, const KeychainError& cause) {
    const bool one = labels.size() == 1;
    // Three labels are still listed; four become "4 items named “Tallywick: …”". That prefix is
    // the one KeychainAPI::itemLabel writes, so the two must change together for the user to find
    // the items.
    const std::string items =
        labels.size() <= 3 ? std::string(one ? "the item " : "the items ") + quotedList(labels)
                           : NumberText::integer(static_cast<int64_t>(labels.size())) + " items named “Tallywick: …”";
    return "Every account was removed, but " + std::string(one ? "one key" : "some keys") +
           " could not be deleted because " + whyNotDeleted(cause) + ": " + items + " may" +
           " still be in your keyring. Remove " + (one ? "it" : "them") + std::string(kRemoveByHand);
}

// The reason timedOut makes isTimedOut() true, so a KeychainPass that sees this error stops asking
// the keyring. The label appears only in the text; name() stays empty.
KeychainError KeychainError::storeUnconfirmed(std::string_view label) {
    return KeychainError(Kind::unexpectedStatus, {}, kNotAvailable, Reason::timedOut,
                         "The keyring stopped answering after it was handed the key, so it may have stored the key all "
                         "the same, as the item “" +
                             std::string(label) +
                             "”. Check that your keyring is running and responding, then try again; should that item "
                             "stay behind with no account using it, remove it with your desktop's keyring manager.");
}

KeychainError KeychainError::encodingFailed() {
    return KeychainError(Kind::encodingFailed, {}, 0, Reason::unknown, "Keyring value was not valid UTF-8.");
}

namespace detail {

std::string keyringMessageLine(std::string_view message, size_t limit) {
    if (!Text::isValidUTF8(message)) {
        return {};
    }
    // Redaction runs on the full message, before blanks are collapsed and the end is cut, because
    // a cut could leave part of a secret that a rule no longer recognises.
    const std::string scrubbed = Redaction::scrub(message);
    // C0 controls, DEL and the C1 block (U+0080...U+009F, two bytes in UTF-8) all end a line or move
    // the cursor somewhere; with spaces and tabs they collapse into one blank.
    std::string line;
    line.reserve(scrubbed.size());
    bool blank = false;
    for (size_t i = 0; i < scrubbed.size(); ++i) {
        const auto byte = static_cast<unsigned char>(scrubbed[i]);
        // In valid UTF-8 the byte 0xC2 only ever starts a two-byte character. The range check on
        // the second byte matters: 0xC2 0xA9 is “©” and must be kept.
        const bool c1 = byte == 0xC2 && i + 1 < scrubbed.size() &&
                        static_cast<unsigned char>(scrubbed[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(scrubbed[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || byte == ' ' || c1) {
            if (c1) {
                // Skips the second byte too; left alone, it would be copied as a stray
                // continuation byte and break the UTF-8.
                ++i;
            }
            blank = true;
            continue;
        }
        // A blank is written only once a visible character follows it and something stands before
        // it, so "\n Error:\t\tlocked\n" becomes "Error: locked".
        if (blank && !line.empty()) {
            line.push_back(' ');
        }
        blank = false;
        line.push_back(scrubbed[i]);
    }
    line = Text::trimmed(line);
    if (Text::characterCount(line) <= limit) {
        return line;
    }
    // Trimmed again because the cut may fall just after a blank. The "…" comes on top of the
    // limit: with 160, a message of 161 characters keeps at most 160 and the mark.
    return Text::trimmed(Text::prefixCharacters(line, limit)) + "…";
}

} // namespace detail

} // namespace tw
