// The tray items in real StatusNotifierItem hosts: a watcher with gtk-sni-tray-standalone, or
// xfce4-panel with its notification area, started by the test on the display and session bus that
// Tests/Tray/run-with-sni-host sets up (TW_SNI_HOST names the host; without it these tests skip).
// The hosts draw the items inside their own windows, so where an item sits is read from the
// screen: each item is painted a colour of its own and found by it. The real program's start is
// watched on the bus for every item the watcher is ever given.
#include "AppKit/DBusMenuExporter.hpp"
#include "AppKit/StatusNotifierItem.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "Support/TempDirectory.hpp"
#include "TallywickTests/PrivateBus.hpp"
#include "TallywickTests/Shell/RealTray.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tw {
namespace {

using test::configurationOrder;
using test::ModelBench;
using test::ShellRecord;
using test::tenAccounts;
using test::untilTray;

// Taken from the item class, so the tests ask the same watcher that the items register with. The
// service name serves as the interface name too.
const QString watcherService = QString::fromLatin1(StatusNotifierItem::watcherService);
const QString watcherPath = QString::fromLatin1(StatusNotifierItem::watcherPath);

// Gives an invalid QVariant on an error, a timeout or an empty reply. Callers read that as false
// and ask again, so a watcher that is not there yet needs no case of its own.
QVariant watcherProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({watcherService, name});
    // Waited for by hand, with a deadline of the test's own: a host that is still starting may
    // leave a call unanswered.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(get, 2000);
    // The limit is a little longer than the call's own 2000 ms, so the call's timeout normally
    // comes first. Events are processed during the wait, which lets items living in this process
    // answer the host meanwhile.
    QElapsedTimer clock;
    clock.start();
    while (!pending.isFinished() && clock.elapsed() < 2500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QDBusMessage reply = pending.reply();
    return pending.isFinished() && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments()[0].value<QDBusVariant>().variant()
               : QVariant();
}

// The host the run names, started and stopped by the test; the watcher, where it is a program of
// its own, stays when only the host restarts.
class SniHost {
public:
    SniHost()
        : name_(qEnvironmentVariable("TW_SNI_HOST")) {}
    // The reverse of the order of starting: the host goes while its watcher is still there.
    ~SniHost() {
        stop(host_);
        stop(watcher_);
    }

    bool isNamed() const { return !name_.isEmpty(); }
    const QString& name() const { return name_; }

    bool start() {
        // Started once and then kept: on a restart watcher_ is still set, so the new host meets
        // the watcher that already knows the items.
        if (name_ == QLatin1String("gtk-sni-tray") && !watcher_) {
            watcher_ = launch(QStringLiteral("status-notifier-watcher"), {});
        }
        if (name_ == QLatin1String("gtk-sni-tray")) {
            host_ = launch(QStringLiteral("gtk-sni-tray-standalone"),
                           {QStringLiteral("--top"), QStringLiteral("--beginning"), QStringLiteral("--size"),
                            QStringLiteral("28"), QStringLiteral("--color"), QStringLiteral("#dcdcdc")});
        } else {
            // Any name other than gtk-sni-tray ends up here, and the panel then brings its own
            // watcher.
            host_ = launch(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
        }
        // A running process is not yet a host. Items may count on one only after the watcher
        // reports it, so that is what is waited for.
        return untilTray([] { return watcherProperty(QStringLiteral("IsStatusNotifierHostRegistered")).toBool(); });
    }

    // The host goes and comes back; the watcher with it only where the host is the watcher.
    bool restartHost() {
        stop(host_);
        if (name_ != QLatin1String("gtk-sni-tray")) {
            // The panel's watcher leaves the bus with it. Without this wait start could take the
            // answer of the outgoing watcher for that of the new one.
            untilTray([] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherService); });
        }
        return start();
    }

    // What the host has written to its error output since it started.
    QString errors() {
        if (host_) {
            // Reading empties the process's buffer, so the text is gathered in errors_ and a later
            // call still returns what an earlier one read.
            errors_ += QString::fromLocal8Bit(host_->readAllStandardError());
        }
        return errors_;
    }

    // Whether the program is still there, and what it said when not.
    std::string problem() const {
        // Either pointer may be null: the panel has no separate watcher, and nothing is set before
        // start. An empty string means that no launched program was found ended.
        for (QProcess* p : {watcher_.get(), host_.get()}) {
            if (p && p->state() != QProcess::Running) {
                return p->program().toStdString() + " ended: " + p->readAllStandardError().toStdString();
            }
        }
        return {};
    }

private:
    static std::unique_ptr<QProcess> launch(const QString& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        // Keeps the error output apart from the normal output, since errors searches it for the
        // host's complaints.
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        // A failure to start is not reported here. The wait for a registered host then runs out in
        // start, and problem names the program.
        process->waitForStarted(5000);
        return process;
    }

    static void stop(std::unique_ptr<QProcess>& process) {
        if (!process) {
            return;
        }
        // Asks first and kills after 5 s. The reset at the end matters as well, because start and
        // problem take a null pointer to mean not launched.
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
        process.reset();
    }

    QString name_;
    QString errors_;
    std::unique_ptr<QProcess> watcher_;
    std::unique_ptr<QProcess> host_;
};

// Declares the host as a local of the test, so it outlives the controllers declared after it. The
// skip and the assertion return from the enclosing function, so this belongs in a test body and
// cannot be wrapped in a block. The last statement takes its semicolon from the caller.
#define TW_NEED_SNI_HOST(host)                                                                                         \
    SniHost host;                                                                                                      \
    if (!host.isNamed()) {                                                                                             \
        GTEST_SKIP() << "no StatusNotifierItem host named (Tests/Tray/run-with-sni-host names one)";                   \
    }                                                                                                                  \
    ASSERT_TRUE(host.start()) << host.name().toStdString() << " did not register as a host " << host.problem()

StatusItemController::Services sessionServices(ModelBench& bench, ShellRecord& record) {
    StatusItemController::Services services = test::shellServices(bench, record, true);
    // The notifier kind puts real items on the session bus, while alerts and opened pages are
    // still just recorded.
    services.statusBar = std::make_shared<StatusBar>(StatusBar::Kind::notifier);
    return services;
}

// Colours far from each other and from any panel's grey.
const QColor probes[] = {QColor(255, 0, 0),   QColor(0, 200, 0),   QColor(0, 0, 255),   QColor(255, 220, 0),
                         QColor(255, 0, 255), QColor(0, 230, 230), QColor(255, 128, 0), QColor(128, 0, 255),
                         QColor(0, 128, 128), QColor(128, 64, 0)};

// Each channel may be off by up to 23, which allows for small changes in drawing. The closest two
// probes, (255, 128, 0) and (255, 220, 0), are 92 apart in green, so one pixel cannot match both.
bool near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) < 24 && std::abs(qGreen(pixel) - colour.green()) < 24 &&
           std::abs(qBlue(pixel) - colour.blue()) < 24;
}

QImage screen() {
    // Window 0 is the whole screen, which includes the hosts' windows. The fixed format has 32
    // bits a pixel, and the callers depend on that when they read scan lines as QRgb.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Where each colour shows in the panel strip along the top: its middle, or none.
std::vector<std::optional<QPoint>> findProbes(const QImage& shot, std::size_t count) {
    // The count must not exceed the ten probe colours, as it indexes them directly.
    std::vector<std::optional<QPoint>> found(count);
    for (std::size_t i = 0; i < count; ++i) {
        long sx = 0;
        long sy = 0;
        long n = 0;
        for (int y = 0; y < std::min(shot.height(), 64); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x) {
                if (near(line[x], probes[i])) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        }
        // Fewer than 30 matching pixels are taken for stray ones and not for an item; a filled
        // slot of 22 by 22 has 484. The check also keeps the division away from zero.
        if (n >= 30) {
            found[i] = QPoint(static_cast<int>(sx / n), static_cast<int>(sy / n));
        }
    }
    return found;
}

void saveShot(const QImage& shot, const QString& name) {
    // Pictures are kept only when TW_SHOT_DIR names a folder; otherwise this does nothing.
    const QString dir = qEnvironmentVariable("TW_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        shot.save(dir + QLatin1Char('/') + name);
    }
}

struct Row {
    std::vector<std::string> labels; // left to right
    // Keyed by label, so the accounts of a row need distinct labels.
    std::map<std::string, QPoint> at;
};

// Paints the items in the probe colours and reads their places from the screen once every one
// shows and the row holds still.
std::optional<Row> readRow(const AppModel& model, const StatusItemController& controller) {
    // One index ties everything together: state i is painted in probe i, found as entry i and
    // named by label i. More than ten states would run past the colours.
    const std::vector<AccountState> states = model.menuBarStates();
    for (std::size_t i = 0; i < states.size(); ++i) {
        StatusItem* item = controller.items().at(states[i].id());
        const QColor colour = probes[i];
        // The colour is captured by value, so the picture can still be drawn after this turn of
        // the loop has ended.
        item->setPicture([colour](QPainter& painter, const QRectF& slot) { painter.fillRect(slot, colour); },
                         QStringLiteral("probe-%1").arg(i));
    }
    std::vector<std::optional<QPoint>> last;
    int still = 0;
    bool settled = false;
    // The screen is read between spells of events, so the items' own traffic with the host keeps
    // going meanwhile.
    for (int round = 0; round < 80 && !settled; ++round) {
        // 80 rounds of 250 ms give the row about 20 s to settle, plus the time spent on reading
        // the screen.
        QElapsedTimer spell;
        spell.start();
        while (spell.elapsed() < 250) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const std::vector<std::optional<QPoint>> now = findProbes(screen(), states.size());
        const bool all = std::all_of(now.begin(), now.end(), [](const auto& p) { return p.has_value(); });
        // Counts consecutive readings that equal the one before with each item visible. A missing
        // or moved item sets it back to 0, so three repeats mean four equal readings in a row and
        // not a row still being rearranged.
        still = all && now == last ? still + 1 : 0;
        last = now;
        settled = still >= 3;
    }
    if (!settled) {
        std::size_t shown = 0;
        for (const auto& p : last) {
            shown += p.has_value() ? 1 : 0;
        }
        // Recorded as a non-fatal failure, because a function that returns a value cannot use the
        // ASSERT macros. The empty result then stops the calling test.
        ADD_FAILURE() << shown << " of " << states.size() << " items show";
        saveShot(screen(), QStringLiteral("row-missing.png"));
        return std::nullopt;
    }
    std::vector<std::pair<int, std::string>> byX;
    Row row;
    for (std::size_t i = 0; i < states.size(); ++i) {
        byX.emplace_back(last[i]->x(), states[i].account.label);
        row.at[states[i].account.label] = *last[i];
    }
    // Sorting the pairs by x turns screen positions into the order from left to right.
    std::sort(byX.begin(), byX.end());
    for (const auto& [x, label] : byX) {
        row.labels.push_back(label);
    }
    return row;
}

// Sends pointer input through the X server, so the host sees a click as it would from a user. It
// blocks until xdotool has ended.
void xdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

TEST(SniHost, ShowsEveryItemInConfigurationOrderAtEveryStartAndAfterTheHostRestarts) {
    TW_NEED_SNI_HOST(host);
    // The host stays up while bench and controller are built and destroyed five times, so each
    // start must give the right order whatever the one before left behind.
    for (int start = 0; start < 5; ++start) {
        ModelBench bench;
        ShellRecord record;
        AppModel& model = tenAccounts(bench);
        StatusItemController controller(model, sessionServices(bench, record));
        controller.start();
        // Also guards readRow, which has ten colours to give out.
        ASSERT_EQ(controller.items().size(), 10u);
        const std::optional<Row> row = readRow(model, controller);
        ASSERT_TRUE(row) << "start " << start;
        EXPECT_EQ(row->labels, configurationOrder(model)) << "start " << start;
        if (start == 0) {
            saveShot(screen(), QStringLiteral("%1-row.png").arg(host.name()));
        }
        // The controller is not started again here: its live items must return to the new host by
        // themselves and in the same order.
        if (start == 4) {
            ASSERT_TRUE(host.restartHost()) << host.problem();
            const std::optional<Row> again = readRow(model, controller);
            ASSERT_TRUE(again) << "after the host restarted";
            EXPECT_EQ(again->labels, configurationOrder(model)) << "after the host restarted";
        }
    }
}

TEST(SniHost, RightClickShowsTheMenuAndItsRowsWork) {
    TW_NEED_SNI_HOST(host);
    ModelBench bench;
    ShellRecord record;
    AppModel& model = tenAccounts(bench);
    StatusItemController controller(model, sessionServices(bench, record));
    controller.start();
    const std::optional<Row> row = readRow(model, controller);
    ASSERT_TRUE(row);
    const QPoint item = row->at.at("A03");
    // Taken once the row holds still, so that what differs later can be put down to the click.
    const QImage before = screen();

    xdotool({QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()), QStringLiteral("click"),
             QStringLiteral("3")});
    // The host draws the menu below the item: a block of changed pixels, as tall as seven rows.
    QRect menu;
    ASSERT_TRUE(untilTray([&] {
        const QImage now = screen();
        QRect changed;
        // Starts below the top 28 rows, so changes in the tray strip, such as a highlighted item,
        // are not counted as menu.
        for (int y = 28; y < now.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
            for (int x = 0; x < now.width(); ++x) {
                if (a[x] != b[x]) {
                    // Grows to the box around the changed pixels: changes at (100, 30) and (180,
                    // 120) give 81 by 91, enough to pass the test below. A tooltip a few rows high
                    // would not.
                    changed |= QRect(x, y, 1, 1);
                }
            }
        }
        menu = changed;
        return menu.height() > 80 && menu.width() > 80;
    })) << "no menu under the item";
    // The size test can pass while the menu is still being drawn, so the host gets a little longer
    // before the picture is saved.
    QThread::msleep(300);
    saveShot(screen(), QStringLiteral("%1-menu.png").arg(host.name()));
    EXPECT_LE(std::abs(menu.left() - item.x()), 200) << "the menu opens at its item";

    // The first row is Refresh all: choosing it there starts a refresh.
    int refreshes = 0;
    // Adds one only if the model is refreshing when the signal comes, so the change back at the
    // end is not counted as a second refresh.
    QObject::connect(&model, &AppModel::isRefreshingChanged,
                     [&model, &refreshes] { refreshes += model.isRefreshing() ? 1 : 0; });
    // 30 pixels in and 14 down from the menu's corner falls inside its first row.
    xdotool({QStringLiteral("mousemove"), QString::number(menu.left() + 30), QString::number(menu.top() + 14),
             QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(untilTray([&] { return refreshes == 1; })) << "Refresh all did not run";
    // Lets the refresh that the click began run to its end before the test goes on.
    bench.settle();
    // Every item's menu was read and one shown: the host found nothing in them it could not take
    // (a row's shortcut made gtk-sni-tray log two critical lines).
    const QString errors = host.errors();
    EXPECT_FALSE(errors.contains(QStringLiteral("Gtk-CRITICAL"))) << errors.toStdString();
}

// The real program on the sample set, with its own configuration folders.
class Program {
public:
    Program() {
        // Configuration, state and data all go below the temporary directory, so a run neither
        // reads nor changes the user's own settings.
        const QString config = QString::fromStdString(dir_.path().string()) + QStringLiteral("/config");
        QDir().mkpath(config + QStringLiteral("/tallywick"));
        QFile defaults(config + QStringLiteral("/tallywick/defaults.ini"));
        // Written before the start, with onboarding marked as done and the sample data switched
        // on, so the program comes up with accounts and without a first-run step.
        if (defaults.open(QIODevice::WriteOnly)) {
            defaults.write("[General]\ncom.orvane.tallywick.didOnboard=true\n"
                           "com.orvane.tallywick.showsSampleData=true\n");
            defaults.close();
            defaults.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // Begins with the test's own environment, because the program needs the same display and
        // session bus to reach the host.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("TALLYWICK_CONFIG_DIR"),
                   QString::fromStdString(dir_.path().string()) + QStringLiteral("/tallywick"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(dir_.path().string()) + "/state");
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir_.path().string()) + "/data");
        // Under AddressSanitizer a leak report at exit would change the exit code, which the quit
        // test expects to be 0.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // These may be set in the shell that runs the tests and are not to be passed on to the
        // program.
        env.remove(QStringLiteral("TALLYWICK_DEMO"));
        env.remove(QStringLiteral("TALLYWICK_SNAPSHOT"));
        process_.setProcessEnvironment(env);
        // With both outputs in one channel, a single readAll in a failure message shows everything
        // not yet read.
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program() {
        // Runs before the members are destroyed, so the program has been stopped when its
        // temporary directory goes.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
    }

    // Empty when TW_PROGRAM is not set; the tests check that before they start anything.
    static QString path() { return qEnvironmentVariable("TW_PROGRAM"); }
    void start() { process_.start(path(), {}); }
    QProcess& process() { return process_; }

private:
    test::TempDirectory dir_;
    QProcess process_;
};

// Every item the watcher announces, with the Id it had when asked right away.
class Registrations : public QObject {
    Q_OBJECT

public:
    Registrations() {
        // The signal is not repeated for a late listener, so this object must exist before the
        // program starts. The slot is named as text, which is why the class needs Q_OBJECT and the
        // moc include at the end.
        QDBusConnection::sessionBus().connect(watcherService, watcherPath, watcherService,
                                              QStringLiteral("StatusNotifierItemRegistered"), this,
                                              SLOT(registered(QString)));
    }

    std::vector<QString> services;
    std::map<QString, QString> ids;

public Q_SLOTS:
    void registered(const QString& item) {
        // Keeps repeats, while ids has one entry per item name. An item announced twice therefore
        // shows in the number of services alone.
        services.push_back(item);
        // "name/path" or a bare bus name.
        const qsizetype slash = item.indexOf(QLatin1Char('/'));
        // ":1.42/item/a" splits into ":1.42" and "/item/a"; a bare ":1.42" is kept whole and gets
        // the standard path.
        const QString service = slash < 0 ? item : item.left(slash);
        const QString path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Id")});
        // Asked inside the slot, so that an item which lives just a moment can still give its Id.
        // The call waits up to 2 s, and later announcements queue up until it returns.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
        // An item that is already gone gets a text with the error's name. It lacks the
        // "tallywick-" prefix, so the test's check of the Ids reports it.
        ids[item] = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                        ? reply.arguments()[0].value<QDBusVariant>().variant().toString()
                        : QStringLiteral("(gone: %1)").arg(reply.errorName());
    }
};

TEST(SniHost, TheProgramsStartGivesTheHostOneItemPerAccountAndNeverAMergedOne) {
    TW_NEED_SNI_HOST(host);
    ASSERT_FALSE(Program::path().isEmpty()) << "TW_PROGRAM names the program";
    for (int start = 0; start < 5; ++start) {
        // Declared before the program, so it listens from the first registration on and is
        // destroyed after it.
        Registrations seen;
        Program program;
        program.start();
        ASSERT_TRUE(program.process().waitForStarted(5000));
        // Ten items, then a second with nothing more.
        int still = 0;
        std::size_t last = 0;
        ASSERT_TRUE(untilTray([&] {
            QThread::msleep(50);
            // Counts turns without a new item once ten are there; 20 turns of 50 ms make the quiet
            // second. An eleventh item sets the count back to 0, so a late one is seen and fails
            // the check on the total.
            still = seen.services.size() == last && last >= 10 ? still + 1 : 0;
            last = seen.services.size();
            return still >= 20;
        })) << "start "
            << start << ": " << seen.services.size() << " items registered; "
            << program.process().readAll().toStdString();
        // Counts announcements, not items still present, so a merged item that was soon withdrawn
        // would make this 11.
        EXPECT_EQ(seen.services.size(), 10u) << "start " << start;
        std::set<QString> distinct;
        for (const auto& [service, id] : seen.ids) {
            EXPECT_TRUE(id.startsWith(QStringLiteral("tallywick-"))) << "start " << start << ": " << id.toStdString();
            distinct.insert(id);
        }
        // Ten announcements with a repeated Id would pass the total above; the set shows that they
        // belong to ten different items.
        EXPECT_EQ(distinct.size(), 10u) << "start " << start;
    }
}

TEST(SniHost, TheProgramsMenuAnswersAsAHostReadsItAndQuits) {
    TW_NEED_SNI_HOST(host);
    ASSERT_FALSE(Program::path().isEmpty()) << "TW_PROGRAM names the program";
    // Needed before the cast of the reply below: without the registered types Qt cannot read the
    // nested menu structure.
    DBusMenuExporter::registerTypes();
    Registrations seen;
    Program program;
    program.start();
    ASSERT_TRUE(untilTray([&] { return seen.services.size() >= 10; })) << program.process().readAll().toStdString();
    const QString item = seen.services.front();
    // Cuts off the object path, as the menu is asked for at a path of its own. A bare bus name has
    // no slash and is taken whole.
    const QString service = item.left(item.indexOf(QLatin1Char('/')) < 0 ? item.size() : item.indexOf('/'));

    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // In the dbusmenu protocol 0 is the root, -1 asks for the full depth, and an empty list of
    // names asks for all properties.
    get.setArguments({0, -1, QStringList()});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::BlockWithGui, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The reply holds the layout's revision first, so the layout itself is argument 1.
    const DBusMenuLayout layout = qdbus_cast<DBusMenuLayout>(reply.arguments().value(1));
    std::map<QString, int> ids;
    for (const DBusMenuLayout& row : layout.children) {
        // Rows without a label, such as separators, share the empty key, which is harmless as it
        // is not looked up.
        ids[row.properties.value(QStringLiteral("label")).toString()] = row.id;
    }
    ASSERT_TRUE(ids.contains(QStringLiteral("Refresh all")));
    ASSERT_TRUE(ids.contains(QStringLiteral("Quit Tallywick")));

    const auto event = [&service](int id) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // The argument types must match the protocol's signature: an int, a string, a variant and
        // an unsigned timestamp, hence the wrapped empty string and 0u.
        call.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        return QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 5000);
    };
    // The sample set refuses a refresh and says so; the program stays.
    EXPECT_EQ(event(ids[QStringLiteral("Refresh all")]).type(), QDBusMessage::ReplyMessage);
    QThread::msleep(300);
    EXPECT_EQ(program.process().state(), QProcess::Running);
    // The program must answer the click before it leaves; if it ended first, an error would come
    // back here instead of a reply.
    EXPECT_EQ(event(ids[QStringLiteral("Quit Tallywick")]).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(program.process().waitForFinished(10000)) << "Quit did not end the program";
    // Valid only once the process has finished, hence after the wait. A 0 means that Quit went
    // through an orderly exit.
    EXPECT_EQ(program.process().exitCode(), 0);
}

} // namespace
} // namespace tw

#include "SniHostTests.moc"
