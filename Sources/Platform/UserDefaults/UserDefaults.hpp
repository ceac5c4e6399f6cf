// The application's small store of interface choices (onboarding done, sample data on, the widget
// binary's time, sort orders), standing on QSettings in INI form at
// ${XDG_CONFIG_HOME:-$HOME/.config}/tallywick/defaults.ini. The file is private to the user (0600)
// and its folder 0700; only the application uses it, never the core.
#pragma once

#include <QSettings>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class UserDefaults {
public:
    // The application's file (see above); absent folder parts are created when the first value is
    // written. Without a home folder the values live in memory only, for this run.
    UserDefaults();
    // A file of the caller's choosing (tests).
    explicit UserDefaults(std::filesystem::path fileURL);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // ${XDG_CONFIG_HOME:-$HOME/.config}/tallywick/defaults.ini (a relative XDG_CONFIG_HOME is ignored);
    // absent without a home folder.
    static std::optional<std::filesystem::path> defaultFileURL();

    // `fallback` when the key is absent or holds something that is not a Boolean.
    bool boolValue(std::string_view key, bool fallback = false) const;
    std::optional<double> doubleValue(std::string_view key) const;
    // Absent when the key is absent or holds a list.
    std::optional<std::string> stringValue(std::string_view key) const;

    // Each write reaches the file before it returns; a file that cannot be written keeps the value
    // for this run only.
    void set(std::string_view key, bool value);
    void set(std::string_view key, double value);
    // Named apart from set(): a string literal would otherwise pick the Boolean overload.
    void setString(std::string_view key, std::string_view value);
    void remove(std::string_view key);

    const std::optional<std::filesystem::path>& fileURL() const noexcept { return fileURL_; }

private:
    void flush();

    std::optional<std::filesystem::path> fileURL_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace tw
