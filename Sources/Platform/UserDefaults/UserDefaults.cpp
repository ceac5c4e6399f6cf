// QSettings in INI form behind the few typed reads and writes the application needs.
#include "UserDefaults/UserDefaults.hpp"

#include "Foundation/Environment.hpp"
#include "Foundation/FileManager.hpp"

#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// The file must exist with mode 0600 before QSettings first saves: its atomic save keeps the mode of
// the file it replaces, and would otherwise create it with the umask's.
void preparePrivateFile(const std::filesystem::path& path) {
    try {
        createPrivateDirectories(path.parent_path());
    } catch (const FileError&) {
        return; // the save then fails too, and the values stay in memory
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

} // namespace

UserDefaults::UserDefaults()
    : fileURL_(defaultFileURL()) {
    if (fileURL_) {
        settings_ = std::make_unique<QSettings>(QString::fromStdString(fileURL_->string()), QSettings::IniFormat);
    } else {
        // No home: a scratch store that never reaches a file.
        settings_ = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    }
}

UserDefaults::UserDefaults(std::filesystem::path fileURL)
    : fileURL_(std::move(fileURL))
    , settings_(std::make_unique<QSettings>(QString::fromStdString(fileURL_->string()), QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

std::optional<std::filesystem::path> UserDefaults::defaultFileURL() {
    const Environment& environment = processEnvironment();
    if (const auto found = environment.find("XDG_CONFIG_HOME"); found != environment.end() && !found->second.empty()) {
        const std::filesystem::path configHome(found->second);
        if (configHome.is_absolute()) {
            return configHome / "tallywick" / "defaults.ini";
        }
    }
    if (const auto home = homeDirectory(environment)) {
        return *home / ".config" / "tallywick" / "defaults.ini";
    }
    return std::nullopt;
}

bool UserDefaults::boolValue(std::string_view key, bool fallback) const {
    const QVariant value = settings_->value(keyText(key));
    if (!value.isValid()) {
        return fallback;
    }
    // The INI form keeps every value as text: only the two spellings QSettings writes count.
    const QString text = value.toString();
    if (text == QStringLiteral("true")) {
        return true;
    }
    if (text == QStringLiteral("false")) {
        return false;
    }
    return fallback;
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    const QVariant value = settings_->value(keyText(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toString().toDouble(&ok); // QString::toDouble is locale-independent
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    const QVariant value = settings_->value(keyText(key));
    // The INI form reads a text with unquoted commas as a list, which is no single string.
    if (!value.isValid() || value.userType() == QMetaType::QStringList) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void UserDefaults::set(std::string_view key, bool value) {
    settings_->setValue(keyText(key), value);
    flush();
}

void UserDefaults::set(std::string_view key, double value) {
    settings_->setValue(keyText(key), value);
    flush();
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    settings_->setValue(keyText(key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    flush();
}

void UserDefaults::remove(std::string_view key) {
    settings_->remove(keyText(key));
    flush();
}

void UserDefaults::flush() {
    if (!fileURL_) {
        return;
    }
    preparePrivateFile(*fileURL_);
    settings_->sync();
}

} // namespace tw
