// Revealing a folder or a file: the file manager on a private bus receives the item's file URI; without
// a file manager the opener gets an existing directory, or the folder that holds an existing file (a
// link's own folder), never the file itself, a missing path or a relative path. Also the clipboard
// holding exactly the copied text.
#include "AppKit/Pasteboard.hpp"
#include "AppKit/Workspace.hpp"
#include "Support/TempDirectory.hpp"
#include "TallywickTests/PrivateBus.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tw {

// org.freedesktop.FileManager1 as a test registers it: records every ShowItems call.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The object is registered before the name is claimed, so a caller that finds the name also
    // finds something to answer it. If the object fails to register, && stops there and the name
    // is never requested.
    explicit FakeFileManager(QDBusConnection connection)
        : connection_(std::move(connection)) {
        registered_ = connection_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                                 QDBusConnection::ExportAllSlots) &&
                      connection_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    // Undoes the constructor in reverse: the name goes first, so it is not left pointing at a
    // connection without the object.
    ~FakeFileManager() override {
        connection_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        connection_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }

    bool isRegistered() const { return registered_; }
    const std::vector<QStringList>& shown() const { return shown_; }

public Q_SLOTS:
    // D-Bus calls reach this slot by its exact name and argument types, a string list and a
    // string. The second argument is accepted to match the signature and then ignored.
    void ShowItems(const QStringList& uris, const QString&) { shown_.push_back(uris); }

private:
    QDBusConnection connection_;
    bool registered_ = false;
    std::vector<QStringList> shown_;
};

namespace {

using Outcome = Workspace::Outcome;

// Stands in for the desktop's opener: it notes each path and reports success without opening
// anything. The returned function holds a pointer to this Recorder, so the Recorder must outlive
// the Workspace that is given it and must not move.
struct Recorder {
    std::vector<std::filesystem::path> opened;
    Workspace::DirectoryOpener opener() {
        return [this](const std::filesystem::path& path) {
            opened.push_back(path);
            return true;
        };
    }
};

// Turns the callback into a return value by waiting until the outcome is set. If none has arrived
// when the wait ends, the result is refused, so a silent call cannot pass for a success.
Outcome reveal(const Workspace& workspace, const std::string& path) {
    std::optional<Outcome> outcome;
    workspace.activateFileViewerSelecting(path, [&outcome](Outcome o) { outcome = o; });
    test::waitFor([&outcome] { return outcome.has_value(); });
    return outcome.value_or(Outcome::refused);
}

TEST(Reveal, fileURIsAreEncodedAndOnlyAbsolute) {
    struct Case {
        std::string path;
        const char* uri;
    };
    // Escaping works on UTF-8 bytes and leaves slashes alone: ü is C3 BC and becomes %C3%BC, and a
    // literal % becomes %25. The explicit length 12 keeps the NUL and the b after it; without it
    // the string would end at "/home/me/a", a valid path, and the case would test nothing.
    const Case cases[] = {
        {"/home/me/code/shop", "file:///home/me/code/shop"},
        {"/home/me/My Repo", "file:///home/me/My%20Repo"},
        {"/home/me/\xC3\xBC#1?x%", "file:///home/me/%C3%BC%231%3Fx%25"},
        {"relative/shop", ""},
        {"", ""},
        {std::string("/home/me/a\0b", 12), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Workspace::fileURI(c.path).toStdString(), c.uri) << c.path;
    }
}

TEST(Reveal, theFileManagerGetsTheFoldersURI) {
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << bus.problem().toStdString();
    }
    // The manager and the workspace use separate connections, so the call crosses the bus as it
    // would between two programs.
    FakeFileManager manager(bus.connect(QStringLiteral("file-manager")));
    ASSERT_TRUE(manager.isRegistered());
    Recorder recorder;
    const Workspace workspace(bus.connect(QStringLiteral("app")), recorder.opener());

    EXPECT_EQ(reveal(workspace, "/home/me/My Repo"), Outcome::shown);
    // A path that no longer exists is still the file manager's to handle.
    EXPECT_EQ(reveal(workspace, "/gone/away"), Outcome::shown);
    // A relative path has no file URI, so it is refused without a call; the count of two below
    // confirms that the manager never saw it.
    EXPECT_EQ(reveal(workspace, "code/shop"), Outcome::refused);
    ASSERT_EQ(manager.shown().size(), 2u);
    EXPECT_EQ(manager.shown()[0], QStringList{QStringLiteral("file:///home/me/My%20Repo")});
    EXPECT_EQ(manager.shown()[1], QStringList{QStringLiteral("file:///gone/away")});
    // While the manager answers, the opener is not used, even for the path that does not exist.
    EXPECT_TRUE(recorder.opened.empty());
}

TEST(Reveal, withoutAFileManagerOnlyAFolderIsOpenedNeverAFile) {
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << bus.problem().toStdString();
    }
    test::TempDirectory dir;
    std::filesystem::create_directories(dir / "repo");
    // A desktop entry is a file that an opener might launch instead of display, so handing it over
    // would matter; the test expects its folder instead.
    dir.write("notes.desktop", "[Desktop Entry]\nExec=touch /tmp/should-never-run\n");
    std::filesystem::create_symlink(dir / "repo", dir / "link-to-repo");
    std::filesystem::create_symlink(dir / "notes.desktop", dir / "link-to-file");
    std::filesystem::create_symlink(dir / "repo" / "gone", dir / "repo" / "dangling");
    // Expected paths are canonical because the opener receives resolved ones: link-to-repo must
    // arrive as repo, and the temporary directory may itself lie behind a link.
    const std::filesystem::path repo = std::filesystem::canonical(dir / "repo");
    const std::filesystem::path folder = std::filesystem::canonical(dir.path());

    struct Case {
        std::string path;
        Outcome outcome;
        std::optional<std::filesystem::path> opened;
    };
    // A dangling link still exists as an entry, so its folder opens. A missing name opens nothing
    // even though its parent, the temporary directory, is there.
    const Case cases[] = {
        {(dir / "repo").string(), Outcome::openedDirectory, repo},
        {(dir / "link-to-repo").string(), Outcome::openedDirectory, repo},
        {(dir / "notes.desktop").string(), Outcome::openedDirectory, folder},
        {(dir / "link-to-file").string(), Outcome::openedDirectory, folder},
        {(dir / "repo" / "dangling").string(), Outcome::openedDirectory, repo},
        {(dir / "missing").string(), Outcome::notOpened, std::nullopt},
        {(dir / "missing" / "report.txt").string(), Outcome::notOpened, std::nullopt},
        {"repo", Outcome::refused, std::nullopt},
    };
    // There are two ways to have no file manager: a working bus where nobody owns the name, and a
    // connection that never came up. Both must fall back identically, so every case runs against
    // each.
    Recorder connected;
    const Workspace onBus(bus.connect(QStringLiteral("app")), connected.opener());
    Recorder offline;
    const Workspace noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("no-bus")),
        offline.opener());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Iterates over pointers so that the recorders themselves are emptied, not copies; each
        // case then compares just its own openings.
        for (auto* side : {&connected, &offline}) {
            side->opened.clear();
        }
        EXPECT_EQ(reveal(onBus, c.path), c.outcome);
        EXPECT_EQ(reveal(noBus, c.path), c.outcome);
        // Comparing whole lists also catches a folder opened twice, or anything opened when
        // nothing should be.
        const std::vector<std::filesystem::path> expected =
            c.opened ? std::vector<std::filesystem::path>{*c.opened} : std::vector<std::filesystem::path>{};
        EXPECT_EQ(connected.opened, expected);
        EXPECT_EQ(offline.opened, expected);
    }

    // An opener that cannot start (no xdg-open on this desktop) opened nothing, and says so, so the
    // view can tell the user where the item is instead of doing nothing visible.
    const Workspace noOpener(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("no-bus")),
        [](const std::filesystem::path&) { return false; });
    EXPECT_EQ(reveal(noOpener, (dir / "repo").string()), Outcome::notOpened);
    EXPECT_FALSE(Workspace::showedSomething(Outcome::notOpened));
    EXPECT_FALSE(Workspace::showedSomething(Outcome::refused));
    EXPECT_TRUE(Workspace::showedSomething(Outcome::shown));
    EXPECT_TRUE(Workspace::showedSomething(Outcome::openedDirectory));
    EXPECT_EQ(Workspace::unshownSentence("/home/me/Tallywick Report.txt"),
              "No file manager answered, so nothing opened. It is at /home/me/Tallywick Report.txt.");
}

TEST(Pasteboard, holdsExactlyTheTextAsPlainText) {
    // Fills the clipboard with HTML and a URL first, so a format left behind by setString would
    // show in the list below. The clipboard takes ownership of the object, hence no delete.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>earlier</b>"));
    rich->setUrls({QUrl(QStringLiteral("https://example.com"))});
    QGuiApplication::clipboard()->setMimeData(rich);

    // The non-ASCII letter checks that UTF-8 survives the round trip, and the angle brackets that
    // the text is not treated as markup.
    const std::string path = "/home/me/My Repo/\xC3\xBC <tag>";
    Pasteboard::setString(path);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(data->text().toStdString(), path);
}

} // namespace
} // namespace tw

#include "RevealTests.moc"
