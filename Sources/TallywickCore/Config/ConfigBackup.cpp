// Backup sealing: PBKDF2-HMAC-SHA256 for the key, AES-256-GCM for the contents, a compact JSON envelope.
// Every buffer that holds the key or the plaintext wipes itself; the passphrase is only ever borrowed.
#include "Config/ConfigBackup.hpp"

#include "CryptoKit/AESGCM.hpp"
#include "CryptoKit/Base64.hpp"
#include "CryptoKit/CryptoError.hpp"
#include "CryptoKit/PBKDF2.hpp"
#include "CryptoKit/Random.hpp"
#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"

#include <cstdint>

namespace tw {

namespace {

constexpr std::string_view formatName = "tallywick-backup";
constexpr int64_t formatVersion = 1;
constexpr int64_t sealingRounds = 600'000;
constexpr std::size_t saltSize = 16;
constexpr std::size_t keySize = AESGCM::keySize;

std::string base64Field(const JSONDecoder::KeyedContainer& c, std::string_view key) {
    const std::string text = c.decode<std::string>(key);
    std::optional<std::string> bytes = Base64::decode(text);
    if (!bytes) {
        CodingPath path = c.codingPath();
        path.push_back(CodingKey::key(key));
        throw DecodingError::dataCorrupted(std::move(path), "Encountered Data is not valid Base64.");
    }
    return std::move(*bytes);
}

JSONEncoder compactEncoder() {
    JSONEncoder encoder;
    encoder.sortedKeys = false;
    encoder.prettyPrinted = false;
    encoder.escapeSlashes = false;
    encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::deferredToDate;
    return encoder;
}

// Overwrites every string of a parsed plaintext (the secrets among them) before the tree is freed.
void wipeStrings(nlohmann::json& value) noexcept {
    if (value.is_string()) {
        secureWipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (nlohmann::json& element : value) {
            wipeStrings(element);
        }
    }
}

struct WipedTree {
    nlohmann::json& tree;
    ~WipedTree() { wipeStrings(tree); }
};

// The plaintext of `contents`, written into one buffer that never grows: every growth would free a copy
// of the secrets written so far without wiping it. The configuration holds no secret, so measuring it
// costs nothing; an escaped secret takes at most six bytes per byte.
SecureBytes plaintextOf(const ConfigBackup::Contents& contents) {
    const JSONEncoder encoder = compactEncoder();
    std::size_t bound = encoder.encode(contents.config).size() + 64;
    for (const auto& [id, secrets] : contents.secrets) {
        const std::size_t secretBytes =
            (secrets.primary ? secrets.primary->size() : 0) + (secrets.secondary ? secrets.secondary->size() : 0);
        bound += 128 + 6 * secretBytes;
    }
    std::string text;
    text.reserve(bound);
    try {
        encoder.encode(contents, text);
    } catch (...) {
        secureWipe(text);
        throw;
    }
    return SecureBytes::adopt(std::move(text));
}

SecureBytes deriveKey(std::string_view passphrase, std::string_view salt, int64_t rounds) {
    // Callers have bounded `rounds` to [600000, 10000000], well inside the derivation's range.
    return PBKDF2::deriveSHA256(passphrase, salt, static_cast<std::uint32_t>(rounds), keySize);
}

} // namespace

// --- Secrets ---

void ConfigBackup::Secrets::encode(JSONEncoder::KeyedContainer& c) const {
    c.encodeIfPresent("primary", primary);
    c.encodeIfPresent("secondary", secondary);
}

ConfigBackup::Secrets ConfigBackup::Secrets::decode(const JSONDecoder::KeyedContainer& c) {
    Secrets secrets;
    secrets.primary = c.decodeIfPresent<std::string>("primary");
    secrets.secondary = c.decodeIfPresent<std::string>("secondary");
    return secrets;
}

// --- Contents ---

void ConfigBackup::Contents::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("config", config);
    c.nestedUnkeyedContainer("secrets", [&](JSONEncoder::UnkeyedContainer& array) {
        for (const auto& [id, entry] : secrets) {
            array.encode(id);
            array.encode(entry);
        }
    });
}

ConfigBackup::Contents ConfigBackup::Contents::decode(const JSONDecoder::KeyedContainer& c) {
    Contents contents;
    contents.config = c.decode<AppConfig>("config");
    JSONDecoder::UnkeyedContainer array = c.nestedUnkeyedContainer("secrets");
    if (array.count() % 2 != 0) {
        throw DecodingError::dataCorrupted(array.codingPath(),
                                           "Expected pairs of an account identifier and its secrets.");
    }
    while (!array.isAtEnd()) {
        const UUID id = array.decode<UUID>();
        contents.secrets.insert_or_assign(id, array.decode<Secrets>());
    }
    return contents;
}

// --- Envelope ---

void ConfigBackup::Envelope::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("format", format);
    c.encode("version", version);
    c.encode("rounds", rounds);
    c.encode("salt", Base64::encode(salt));
    c.encode("sealed", Base64::encode(sealed));
}

ConfigBackup::Envelope ConfigBackup::Envelope::decode(const JSONDecoder::KeyedContainer& c) {
    Envelope envelope;
    envelope.format = c.decode<std::string>("format");
    envelope.version = c.decode<int64_t>("version");
    envelope.rounds = c.decode<int64_t>("rounds");
    envelope.salt = base64Field(c, "salt");
    envelope.sealed = base64Field(c, "sealed");
    return envelope;
}

// --- Errors ---

ConfigBackup::BackupError ConfigBackup::BackupError::passphraseTooShort() {
    return {Kind::passphraseTooShort,
            "Use a passphrase of at least " + NumberText::integer(minimumPassphraseLength) + " characters."};
}

ConfigBackup::BackupError ConfigBackup::BackupError::notABackup() {
    return {Kind::notABackup, "That file is not a Tallywick backup."};
}

ConfigBackup::BackupError ConfigBackup::BackupError::wrongPassphrase() {
    return {Kind::wrongPassphrase, "Wrong passphrase, or the file was changed after it was exported."};
}

// --- Sealing and opening ---

std::string ConfigBackup::seal(const Contents& contents, std::string_view passphrase,
                               const std::optional<detail::BackupRandomness>& fixed) {
    if (Text::characterCount(passphrase) < static_cast<std::size_t>(minimumPassphraseLength)) {
        throw BackupError::passphraseTooShort();
    }
    const SecureBytes plaintext = plaintextOf(contents);
    return detail::sealBackupPlaintext(plaintext, passphrase, fixed);
}

ConfigBackup::Contents ConfigBackup::open(std::string_view data, std::string_view passphrase) {
    const SecureBytes plaintext = detail::openBackupPlaintext(data, passphrase);
    std::optional<nlohmann::json> tree = detail::parseJSON(plaintext.view());
    if (!tree) {
        throw BackupError::notABackup();
    }
    const WipedTree wiped{*tree};
    try {
        JSONDecoder decoder;
        decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::deferredToDate;
        return decoder.decode<Contents>(*tree);
    } catch (const DecodingError&) {
        throw BackupError::notABackup();
    }
}

// --- Sealing and opening bytes ---

namespace detail {

std::string sealBackupPlaintext(std::string_view plaintext, std::string_view passphrase,
                                const std::optional<BackupRandomness>& fixed) {
    // Checked before anything is drawn or derived: the user only has to type a longer passphrase.
    if (Text::characterCount(passphrase) < static_cast<std::size_t>(ConfigBackup::minimumPassphraseLength)) {
        throw ConfigBackup::BackupError::passphraseTooShort();
    }
    ConfigBackup::Envelope envelope;
    envelope.format = std::string(formatName);
    envelope.version = formatVersion;
    envelope.rounds = sealingRounds;
    envelope.salt = fixed ? fixed->salt : randomBytes(saltSize);
    const SecureBytes key = deriveKey(passphrase, envelope.salt, envelope.rounds);
    envelope.sealed =
        fixed ? AESGCM::seal(key, plaintext, std::string_view(fixed->nonce)) : AESGCM::seal(key, plaintext);
    return compactEncoder().encode(envelope);
}

SecureBytes openBackupPlaintext(std::string_view data, std::string_view passphrase) {
    if (data.size() > maximumBackupFileBytes) {
        throw ConfigBackup::BackupError::notABackup();
    }
    ConfigBackup::Envelope envelope;
    try {
        envelope = JSONDecoder().decode<ConfigBackup::Envelope>(data);
    } catch (const DecodingError&) {
        throw ConfigBackup::BackupError::notABackup();
    }
    // The round count comes from the file: bounded on both sides before any derivation starts, so a
    // crafted file cannot hold the caller for hours.
    if (envelope.format != formatName || envelope.version != formatVersion || envelope.rounds < sealingRounds ||
        envelope.rounds > maximumBackupRounds) {
        throw ConfigBackup::BackupError::notABackup();
    }
    // Too short to hold a nonce and a tag: no key can open it, so the derivation is skipped.
    if (envelope.sealed.size() < AESGCM::nonceSize + AESGCM::tagSize) {
        throw ConfigBackup::BackupError::wrongPassphrase();
    }
    const SecureBytes key = deriveKey(passphrase, envelope.salt, envelope.rounds);
    try {
        return AESGCM::open(key, envelope.sealed);
    } catch (const CryptoError& error) {
        if (error.isAuthenticationFailure()) {
            throw ConfigBackup::BackupError::wrongPassphrase();
        }
        throw;
    }
}

} // namespace detail

} // namespace tw
