// Loading, migrating, setting aside and atomically saving config.json.
#include "Config/ConfigStore.hpp"

#include "Foundation/FileDescriptor.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tw {
namespace {

constexpr std::string_view category = "config";
// Far above any real configuration; a larger file is treated as one that does not decode.
constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

using detail::FileDescriptor;

// Copies `source` to a new private file `target`. Fails, touching nothing, when `target` exists
// already; a partial copy is removed.
bool copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    const FileDescriptor in = FileDescriptor::open(source, O_RDONLY | O_CLOEXEC);
    if (!in.valid()) {
        return false;
    }
    FileDescriptor out = FileDescriptor::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (!out.valid()) {
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(65536);
    for (off_t offset = 0;;) {
        const auto got = in.readFully(buffer, offset);
        ok = got.has_value();
        if (!ok || *got == 0) {
            break;
        }
        ok = out.writeAll({buffer.data(), *got}) == 0;
        if (!ok) {
            break;
        }
        offset += static_cast<off_t>(*got);
    }
    ok = ok && ::fsync(out.get()) == 0;
    ok = out.close() == 0 && ok;
    if (!ok) {
        ::unlink(target.c_str());
    }
    return ok;
}

} // namespace

namespace detail {

std::string encodeConfigFile(const AppConfig& config) {
    JSONEncoder encoder;
    encoder.sortedKeys = true;
    encoder.prettyPrinted = true;
    encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
    return encoder.encode(config);
}

AppConfig decodeConfigFile(std::string_view bytes) {
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    return decoder.decode<AppConfig>(bytes);
}

} // namespace detail

const std::string& ConfigStore::LoadFailure::unreadableReason() {
    static const std::string reason =
        "config.json could not be read, so no accounts are shown. Your keys are untouched in the keyring.";
    return reason;
}

ConfigStore::ConfigStore(std::optional<std::filesystem::path> fileURL, std::shared_ptr<const LoggerAPI> logger)
    : fileURL_(fileURL ? std::move(*fileURL) : defaultFileURL(processEnvironment()))
    , logger_(logger ? std::move(logger) : std::make_shared<NullLogger>()) {}

std::string ConfigStore::path() const {
    return fileURL_.string();
}

AppConfig ConfigStore::load() {
    const std::lock_guard lock(mutex_);
    return loadLocked();
}

std::optional<ConfigStore::LoadFailure> ConfigStore::lastLoadFailure() const {
    const std::lock_guard lock(mutex_);
    return loadFailure_;
}

AppConfig ConfigStore::save(const AppConfig& config) {
    const std::lock_guard lock(mutex_);
    return saveLocked(config);
}

AppConfig ConfigStore::mutate(const std::function<void(AppConfig&)>& change) {
    const std::lock_guard lock(mutex_);
    AppConfig config = loadLocked();
    change(config);
    return saveLocked(config);
}

void ConfigStore::invalidate() {
    const std::lock_guard lock(mutex_);
    cached_.reset();
}

void ConfigStore::acknowledgeLoadFailure() {
    const std::lock_guard lock(mutex_);
    loadFailure_.reset();
    cached_.reset();
}

AppConfig ConfigStore::loadLocked() {
    if (cached_) {
        return *cached_;
    }
    removeStaleTemporaries(fileURL_);
    std::optional<std::string> bytes;
    try {
        bytes = readFile(fileURL_, maximumFileBytes + 1);
    } catch (const std::exception&) {
        // The file is there but cannot be read (permissions, a folder in its place). No copy can be
        // made, but it is protected like an undecodable one: a save now would replace the user's
        // accounts with the defaults.
        recordFailureLocked(std::nullopt);
        return *cached_;
    }
    if (!bytes) {
        cached_ = AppConfig{};
        return *cached_;
    }
    AppConfig decoded;
    try {
        if (bytes->size() > maximumFileBytes) {
            throw MessageError("config.json is larger than any configuration.");
        }
        decoded = detail::decodeConfigFile(*bytes);
    } catch (const std::exception&) {
        recordFailureLocked(backUpUnreadableFile());
        return *cached_;
    }
    loadFailure_.reset();
    AppConfig migrated = migrate(decoded, *logger_);
    cached_ = migrated;
    if (migrated.schemaVersion != decoded.schemaVersion) {
        try {
            saveLocked(migrated);
        } catch (const std::exception&) {
            // The migrated copy stays cached; the next successful save writes it.
        }
    }
    return migrated;
}

void ConfigStore::recordFailureLocked(std::optional<std::string> backupPath) {
    loadFailure_ = LoadFailure{LoadFailure::unreadableReason(), std::move(backupPath)};
    logger_->error(category, "config.json was unreadable; refusing to overwrite it");
    cached_ = AppConfig{};
}

std::optional<std::string> ConfigStore::backUpUnreadableFile() {
    std::string stamp = ISO8601::string(Date::now());
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string name = "config.unreadable-" + stamp + ".json";
    const std::filesystem::path copy = fileURL_.parent_path() / name;
    if (!copyToNewFile(fileURL_, copy)) {
        return std::nullopt;
    }
    logger_->error(category, "copied the unreadable config to " + name);
    return copy.string();
}

AppConfig ConfigStore::saveLocked(const AppConfig& config) {
    // A store that has not looked at the file since it was dropped from the cache does not know
    // whether the file decodes; find out before writing over it.
    if (!cached_) {
        loadLocked();
    }
    if (loadFailure_) {
        throw ConfigStoreError::refusingToOverwriteUnreadableConfig(*loadFailure_);
    }
    AppConfig written = config;
    written.schemaVersion = AppConfig::currentSchemaVersion();
    const std::string bytes = detail::encodeConfigFile(written);
    // A bare file name lives in the working directory, which exists; there is no folder to make.
    if (fileURL_.has_parent_path()) {
        createPrivateDirectories(fileURL_.parent_path());
    }
    writeAtomically(fileURL_, bytes, 0600);
    cached_ = written;
    return written;
}

std::filesystem::path ConfigStore::defaultDirectory(const Environment& environment) {
    if (auto directory = configurationDirectory(environment)) {
        return std::move(*directory);
    }
    // No home at all: keep the files beside the working directory rather than nowhere.
    std::error_code error;
    return std::filesystem::current_path(error) / ".config" / std::string(directoryName());
}

std::filesystem::path ConfigStore::defaultFileURL(const Environment& environment) {
    return defaultDirectory(environment) / std::string(fileName());
}

AppConfig ConfigStore::migrate(AppConfig config, const LoggerAPI& logger) {
    if (config.schemaVersion <= 1) {
        logger.info(category, "migrating config from schema " + NumberText::integer(config.schemaVersion));
        config.display.showLabels = false;
        config.schemaVersion = AppConfig::currentSchemaVersion();
    }
    for (AccountConfig& account : config.accounts) {
        if (Text::trimmed(account.label).empty()) {
            account.label = std::string(rawValue(account.providerID));
        }
    }
    return config;
}

ConfigStoreError::ConfigStoreError(Kind kind, ConfigStore::LoadFailure failure)
    : MessageError([&] {
        std::string text = "Tallywick will not save over a config file it could not read. " + failure.reason;
        if (failure.backupPath) {
            text += " A copy is at " + *failure.backupPath + ".";
        }
        return text;
    }())
    , kind_(kind)
    , failure_(std::move(failure)) {}

ConfigStoreError ConfigStoreError::refusingToOverwriteUnreadableConfig(ConfigStore::LoadFailure failure) {
    return ConfigStoreError(Kind::refusingToOverwriteUnreadableConfig, std::move(failure));
}

} // namespace tw
