// The passphrase-protected backup of the whole configuration and every account's keychain secrets: the
// file's envelope, the sealed contents and the two operations that turn one into the other. Nothing here
// reads or writes files or the keychain; callers hand in and take out bytes.
#pragma once

#include "Config/AppConfig.hpp"
#include "CryptoKit/SecureBytes.hpp"
#include "Foundation/Error.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/UUID.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

namespace detail {

// Fixed salt (16 bytes) and nonce (12 bytes) in place of fresh random ones, for known-answer tests only:
// a nonce must never be reused with the same key.
struct BackupRandomness {
    std::string salt;
    std::string nonce;
};

} // namespace detail

struct ConfigBackup {
    // In user-perceived characters, not bytes.
    static constexpr int64_t minimumPassphraseLength = 8;

    // The keychain secrets of one account; either may be missing.
    struct Secrets {
        std::optional<std::string> primary;
        std::optional<std::string> secondary;

        bool operator==(const Secrets&) const = default;

        void encode(JSONEncoder::KeyedContainer& c) const;
        static Secrets decode(const JSONDecoder::KeyedContainer& c);
    };

    // What is sealed. Its JSON form differs from config.json: dates are seconds since 2001 with their
    // fraction, keys keep declaration order, and "secrets" is an array of account id, secrets, id, ...
    struct Contents {
        AppConfig config;
        std::map<UUID, Secrets> secrets; // an account may be missing

        bool operator==(const Contents&) const = default;

        void encode(JSONEncoder::KeyedContainer& c) const;
        // Both keys required. An odd "secrets" array or an element of the wrong type fails the whole
        // contents; ids read in either case, and a repeated id keeps its later entry.
        static Contents decode(const JSONDecoder::KeyedContainer& c);
    };

    // The file itself. `salt` and `sealed` hold raw bytes; the JSON form carries them in Base64.
    struct Envelope {
        std::string format;
        int64_t version = 0;
        int64_t rounds = 0;
        std::string salt;
        std::string sealed; // nonce ‖ ciphertext ‖ tag

        bool operator==(const Envelope&) const = default;

        void encode(JSONEncoder::KeyedContainer& c) const;
        // Strict: all five keys, the right JSON types and valid standard Base64 with padding.
        static Envelope decode(const JSONDecoder::KeyedContainer& c);
    };

    class BackupError : public MessageError {
    public:
        enum class Kind { passphraseTooShort, notABackup, wrongPassphrase };

        static BackupError passphraseTooShort();
        static BackupError notABackup();
        static BackupError wrongPassphrase();

        Kind kind() const noexcept { return kind_; }
        bool operator==(const BackupError& other) const noexcept { return kind_ == other.kind_; }

    private:
        BackupError(Kind kind, std::string text)
            : MessageError(std::move(text))
            , kind_(kind) {}
        Kind kind_;
    };

    // The bytes of a new backup file. Throws BackupError::passphraseTooShort before any work is done,
    // CancellationError when the ambient token stops the key derivation, EncodingError, CryptoError.
    // `fixed` replaces the random salt and nonce in known-answer tests; never pass it otherwise.
    static std::string seal(const Contents& contents, std::string_view passphrase,
                            const std::optional<detail::BackupRandomness>& fixed = std::nullopt);

    // The contents of a backup file. Throws BackupError::notABackup or ::wrongPassphrase; an error of the
    // key derivation (CancellationError) is passed on unchanged. Any passphrase length is accepted.
    static Contents open(std::string_view data, std::string_view passphrase);
};

namespace detail {

// What a file may ask of us. A larger file, or a round count that would keep the caller busy for
// minutes, is refused as not being a backup before any work is done.
inline constexpr std::size_t maximumBackupFileBytes = 16 * 1024 * 1024;
inline constexpr int64_t maximumBackupRounds = 10'000'000;

// Seals already-encoded plaintext into the envelope's bytes. Throws BackupError::passphraseTooShort,
// CancellationError from the derivation, CryptoError.
std::string sealBackupPlaintext(std::string_view plaintext, std::string_view passphrase,
                                const std::optional<BackupRandomness>& fixed = std::nullopt);

// Checks the envelope, derives the key and opens the sealed bytes; the plaintext comes back in a buffer
// that wipes itself. Throws BackupError::notABackup or ::wrongPassphrase, and passes on an error of the
// derivation (CancellationError) unchanged.
SecureBytes openBackupPlaintext(std::string_view data, std::string_view passphrase);

} // namespace detail

} // namespace tw
