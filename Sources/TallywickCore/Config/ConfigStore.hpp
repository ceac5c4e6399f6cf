// The one owner of config.json and of the in-memory copy of it. It caches the configuration so the
// frequent loads never touch the disk, migrates old files, and never writes over a file it could not
// read: an undecodable file is first copied aside, and every save is refused until the failure is
// acknowledged. Every operation runs under the store's mutex, file access included, so calls from
// different threads happen one at a time and a read-modify-write through `mutate` loses no update.
#pragma once

#include "Config/AppConfig.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/Error.hpp"
#include "HostAPI/LoggerAPI.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class ConfigStore {
public:
    struct LoadFailure {
        std::string reason;
        // Full path of the copy set aside; absent when no copy could be made.
        std::optional<std::string> backupPath;

        // The one reason a load failure gives.
        static const std::string& unreadableReason();

        bool operator==(const LoadFailure&) const = default;
    };

    static constexpr std::string_view directoryName() { return "tallywick"; }
    static constexpr std::string_view fileName() { return "config.json"; }

    // Uses `fileURL`, or `defaultFileURL` of the process environment when absent. Reads nothing yet.
    // Without a logger the store's lines are dropped.
    ConfigStore(std::optional<std::filesystem::path> fileURL, std::shared_ptr<const LoggerAPI> logger);
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    std::string path() const;

    // Never fails. The cached copy when there is one; otherwise the file's configuration (migrated,
    // and written back at once when migration changed its schema), or the default configuration
    // when the file is missing, cannot be read or cannot be decoded (the last two record a failure).
    AppConfig load();
    std::optional<LoadFailure> lastLoadFailure() const;
    // Writes `config` with the current schema version and returns what was written. Throws
    // ConfigStoreError while a load failure is pending, or the encoding or file error; on a failure
    // the file is untouched or wholly replaced and the cached copy is unchanged.
    AppConfig save(const AppConfig& config);
    // Loads, applies `change` to the loaded copy and saves, all in one turn of the store, so two
    // edits made at the same time both land. `change` must not do I/O or call the store.
    AppConfig mutate(const std::function<void(AppConfig&)>& change);
    // Drops the cached copy, so the next load reads the file again.
    void invalidate();
    // Clears a pending failure and drops the cached copy.
    void acknowledgeLoadFailure();

    // TALLYWICK_CONFIG_DIR when set and not empty (made absolute), else ${XDG_CONFIG_HOME}/tallywick
    // when XDG_CONFIG_HOME is absolute, else the home directory + ".config/tallywick". An empty HOME
    // counts as absent.
    static std::filesystem::path defaultDirectory(const Environment& environment);
    static std::filesystem::path defaultFileURL(const Environment& environment);
    // Brings an older layout to the current schema and gives blank labels their provider's name.
    static AppConfig migrate(AppConfig config, const LoggerAPI& logger);

private:
    AppConfig loadLocked();
    AppConfig saveLocked(const AppConfig& config);
    std::optional<std::string> backUpUnreadableFile();
    void recordFailureLocked(std::optional<std::string> backupPath);

    const std::filesystem::path fileURL_;
    const std::shared_ptr<const LoggerAPI> logger_;
    mutable std::mutex mutex_;
    std::optional<AppConfig> cached_;
    std::optional<LoadFailure> loadFailure_;
};

// The store's refusal to write over a file it could not read.
class ConfigStoreError : public MessageError {
public:
    enum class Kind { refusingToOverwriteUnreadableConfig };

    static ConfigStoreError refusingToOverwriteUnreadableConfig(ConfigStore::LoadFailure failure);

    Kind kind() const noexcept { return kind_; }
    bool isRefusingToOverwriteUnreadableConfig() const noexcept {
        return kind_ == Kind::refusingToOverwriteUnreadableConfig;
    }
    const ConfigStore::LoadFailure& failure() const noexcept { return failure_; }

    bool operator==(const ConfigStoreError& other) const { return kind_ == other.kind_ && failure_ == other.failure_; }

private:
    ConfigStoreError(Kind kind, ConfigStore::LoadFailure failure);

    Kind kind_;
    ConfigStore::LoadFailure failure_;
};

namespace detail {

// The file form of the configuration: sorted keys, pretty, whole-second ISO 8601 dates, upper-case
// UUIDs. Decoding throws on anything the records refuse.
std::string encodeConfigFile(const AppConfig& config);
AppConfig decodeConfigFile(std::string_view bytes);

} // namespace detail

} // namespace tw
