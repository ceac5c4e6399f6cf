// The recap window's content.
#include "Features/Wrapped/WrappedView.hpp"

#include "AppKit/Workspace.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Wrapped/Media/WrappedSoundPlayer.hpp"
#include "Features/Wrapped/WrappedExporter.hpp"
#include "Features/Wrapped/WrappedSlideView.hpp"
#include "Foundation/FileManager.hpp"
#include "Model/AppModel.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Recap/WrappedSoundtrack.hpp"
#include "Support/Recap/WrappedTiming.hpp"
#include "UserDefaults/UserDefaults.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tw {

namespace {

// Runs the recap window: a steady clock becomes a story time, the preview paints the slide for
// that time, and the controls change the period or sound and produce the video or poster.
// refresh() drops the cached recap, builds it again from the model and sets the controls from the
// optional members for progress, saved file and message. Choosing a period is asynchronous:
// select() asks the model for another spend window, and its callback then prepares the music and
// restarts the story. The callbacks given to the model and the exporter hold a QPointer, because
// they can arrive after the window is gone.
QIcon symbolIcon(const char* name, const QColor& ink) {
    return QIcon(QPixmap::fromImage(SymbolTable::image(name, 13, ink, SymbolWeight::regular, 2.0)));
}

// Starts in the home folder when the desktop folder does not exist. Qt returns an empty string for
// a cancelled dialog, which becomes an absent path here so that callers can simply stop.
std::optional<std::filesystem::path> dialogSave(QWidget* parent, const QString& name, const QString& filter) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString folder = QDir(desktop).exists() ? desktop : QDir::homePath();
    const QString chosen = QFileDialog::getSaveFileName(parent, QString(), folder + "/" + name, filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.toStdString());
}

} // namespace

// The 360 × 640 story preview: draws the slide at the clock's time, steps on clicks and covers
// itself while the application switches its spend window.
class WrappedPreview : public QWidget {
public:
    // The view is also the parent widget, so Qt deletes the preview together with it and the
    // preview needs no owner of its own.
    explicit WrappedPreview(WrappedView& view)
        : QWidget(&view)
        , view_(view) {
        // This is exactly the canvas the slides are drawn on, so painting needs no scaling, and
        // step() relies on the width of 360 for its click zones.
        setFixedSize(360, 640);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 18, 18);
        // The clip stays set for the rest of the paint, so the dark cover below gets the same
        // rounded corners as the slide.
        painter.setClipPath(clip);
        const WrappedRecap recap = view_.recap();
        WrappedPlayer::paint(painter, recap, view_.storyTime());
        // The cover is drawn over the slide, not in place of it, so the story keeps moving
        // underneath while the model works.
        if (view_.model_.isChangingWindow()) {
            painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.55f));
            painter.setPen(Qt::white);
            QFont f = Tokens::Typography::body();
            f.setPixelSize(14);
            painter.setFont(f);
            const QString text = QString::fromStdString(
                "Fetching " + view_.period_.title(Date::now(), Calendar::tallywick()) + "\u2026");
            // Moving the top edge down by 40 puts the centre of the text at y = 340, just below
            // the spinner, which spans 284 to 316.
            painter.drawText(QRectF(rect()).adjusted(0, 40, 0, 0), Qt::AlignCenter, text);
            // A spinner: an arc that turns with the clock.
            const double angle = std::fmod(view_.clock_.elapsed() / 1000.0, 1.0) * 360.0;
            painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // turns the spinner clockwise and 270 * 16 leaves a quarter open. At 1250 ms the
            // fraction is 0.25 and the start angle is -90 degrees. The raw clock is used, so
            // restarting the story does not make the spinner jump.
            painter.drawArc(QRectF(width() / 2.0 - 16, height() / 2.0 - 36, 32, 32), static_cast<int>(-angle * 16),
                            270 * 16);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            view_.step(event->position().x());
        }
    }

private:
    WrappedView& view_;
};

// The order matters: the check box made in buildControls() reads sound_, the frame timer connects
// to the preview made there, and refresh() uses the widgets without null checks. The spend window
// is left alone until showEvent(), so constructing the view does not change the model's window.
WrappedView::WrappedView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , period_(WrappedPeriod::thisMonth(Date::now(), Calendar::tallywick())) {
    // Sound is on when there is no defaults store or nothing has been stored under the key.
    sound_ = model_.defaults() ? model_.defaults()->boolValue(soundKey, true) : true;
    savePanel = [this](const QString& name, const QString& filter) { return dialogSave(this, name, filter); };
    copyToClipboard = [](const QByteArray& png) {
        auto* data = new QMimeData;
        // The image is offered twice: as the exact PNG bytes for programs that read that type, and
        // decoded for those that ask the clipboard for a picture. The clipboard takes ownership of
        // the data object.
        data->setData(QStringLiteral("image/png"), png);
        data->setImageData(QImage::fromData(png, "PNG"));
        QApplication::clipboard()->setMimeData(data);
    };
    posterRenderer = [](const WrappedRecap& recap) { return WrappedExporter::posterPNG(recap); };
    clock_.start();
    buildControls();
    // Sixteen milliseconds give about 60 frames a second. refresh() stops this timer during an
    // export and while the story is frozen.
    frameTimer_.setInterval(16);
    // update() has several overloads, so the one without arguments must be named for the
    // connection.
    connect(&frameTimer_, &QTimer::timeout, preview_, qOverload<>(&QWidget::update));
    frameTimer_.start();
    connect(&model_, &AppModel::statesChanged, this, &WrappedView::refresh);
    connect(&model_, &AppModel::configChanged, this, &WrappedView::refresh);
    connect(&model_, &AppModel::isChangingWindowChanged, this, &WrappedView::refresh);
    refresh();
}

WrappedView::~WrappedView() {
    player_.reset();
    if (export_) {
        export_->cancel();
    }
    // Absent when the window was never shown, in which case the model's spend window was never
    // switched from here and must stay as it is.
    if (previousWindow_) {
        model_.setSpendWindow(*previousWindow_);
    }
}

void WrappedView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The preview's soft shadow (black at 35 %, 8 points down), blurred once and kept.
    if (shadow_.isNull()) {
        // The shape is drawn at about a tenth of its final size, and enlarging it gives most of
        // the blur. Across the width, the margin of 4 in 44 pixels becomes 40 of the 440 points
        // painted below, which matches the 40 added on each side of the preview.
        QImage small(44, 76, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
        p.drawRoundedRect(QRectF(4, 4, 36, 68), 2, 2);
        p.end();
        shadow_ = small.scaled(22, 38, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(preview_->geometry()).translated(0, 8);
    // A parent paints before its children, so the preview covers the middle and only the soft edge
    // remains visible.
    painter.drawImage(frame.adjusted(-40, -40, 40, 40), shadow_);
}

// Creates every widget that refresh() touches, so it must run once, before the first refresh.
void WrappedView::buildControls() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    row->setAlignment(Qt::AlignTop);
    preview_ = new WrappedPreview(*this);
    row->addWidget(preview_, 0, Qt::AlignTop);

    auto* column = new QWidget(this);
    column->setFixedWidth(230);
    auto* controls = new QVBoxLayout(column);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Your Wrapped"), column);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    controls->addWidget(title);

    periodMenu_ = new QToolButton(column);
    periodMenu_->setAutoRaise(true);
    periodMenu_->setPopupMode(QToolButton::InstantPopup);
    periodMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* menu = new Menu(periodMenu_);
    // The entries are made anew at each opening, so that "today" and the recent months follow the
    // current date even in a window left open for days.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const Date now = Date::now();
        const Calendar calendar = Calendar::tallywick();
        // Each choice is a check item, so the menu shows which period the recap covers now.
        const auto choice = [this](QMenu* into, const QString& title, const WrappedPeriod& period) {
            // The period is captured by value because the reference passed in may belong to the
            // month loop's temporary list, which is gone by the time an entry is clicked.
            QAction* action = into->addAction(title, this, [this, period] { select(period); });
            action->setCheckable(true);
            action->setChecked(period == period_);
            return action;
        };
        choice(menu, QStringLiteral("Today"), WrappedPeriod::today());
        choice(menu, QStringLiteral("This month"), WrappedPeriod::thisMonth(now, calendar));
        choice(menu, QStringLiteral("This year"), WrappedPeriod::thisYear(now, calendar));
        menu->addSeparator();
        Menu* months = menu->addSubmenu(QStringLiteral("Month"));
        for (const WrappedPeriod& month : WrappedPeriod::recentMonths(now, calendar)) {
            choice(months, QString::fromStdString(month.title(now, calendar)), month);
        }
    });
    periodMenu_->setMenu(menu);
    controls->addWidget(periodMenu_, 0, Qt::AlignLeft);

    explanation_ = new QLabel(column);
    explanation_->setWordWrap(true);
    explanation_->setFont(Tokens::Typography::body());
    controls->addWidget(explanation_);

    soundSwitch_ = new QCheckBox(QStringLiteral("Music and sound"), column);
    // Set before the signal is connected, so showing the stored choice does not call setSound(),
    // which would write it back and restart the story.
    soundSwitch_->setChecked(sound_);
    connect(soundSwitch_, &QCheckBox::toggled, this, &WrappedView::setSound);
    controls->addWidget(soundSwitch_);

    auto* divider = new detail::Divider(Qt::Horizontal, column);
    controls->addSpacing(4);
    controls->addWidget(divider);
    controls->addSpacing(4);

    buildOutputs(column, controls);
    status_ = new QLabel(column);
    // Messages contain file names and error texts, which must appear literally even if they look
    // like markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setFont(Tokens::Typography::caption());
    controls->addWidget(status_);
    controls->addStretch(1);
    auto* footnote = new QLabel(QStringLiteral("Rendered on this computer. Nothing is uploaded."), column);
    footnote->setFont(Tokens::Typography::caption());
    footnote->setWordWrap(true);
    QPalette footPalette = footnote->palette();
    footPalette.setColor(QPalette::WindowText, Tokens::Colors::tertiaryText(palette()));
    footnote->setPalette(footPalette);
    controls->addWidget(footnote);
    QPalette secondary = explanation_->palette();
    secondary.setColor(QPalette::WindowText, Tokens::Colors::secondaryText(palette()));
    explanation_->setPalette(secondary);
    status_->setPalette(secondary);
    row->addWidget(column, 0, Qt::AlignTop);
    // As tall as the preview, so the stretch above the footnote pushes it down level with the
    // preview's lower edge.
    column->setMinimumHeight(640);
}

// Builds the output buttons, the progress display and the share row. refresh() decides which are
// enabled or visible, so no state is set here.
void WrappedView::buildOutputs(QWidget* column, QVBoxLayout* controls) {
    const QColor ink = palette().color(QPalette::ButtonText);
    exportButton_ = new QPushButton(symbolIcon("film", Qt::white), QStringLiteral("Export video"), column);
    // The one prominent action: filled with the accent colour.
    exportButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
                       " border-radius: 6px; padding: 6px; }"
                       "QPushButton:disabled { background: palette(mid); }"));
    exportButton_->setMinimumHeight(32);
    connect(exportButton_, &QPushButton::clicked, this, &WrappedView::exportVideo);
    saveButton_ = new QPushButton(symbolIcon("photo", ink), QStringLiteral("Save image"), column);
    saveButton_->setMinimumHeight(32);
    connect(saveButton_, &QPushButton::clicked, this, &WrappedView::savePoster);
    copyButton_ = new QPushButton(symbolIcon("doc.on.doc", ink), QStringLiteral("Copy image"), column);
    copyButton_->setMinimumHeight(32);
    connect(copyButton_, &QPushButton::clicked, this, &WrappedView::copyPoster);
    glassButton(*saveButton_, false);
    glassButton(*copyButton_, false);
    for (QPushButton* button : {exportButton_, saveButton_, copyButton_}) {
        controls->addWidget(button);
    }

    progressBar_ = new QProgressBar(column);
    // A thousand steps let the bar move more finely than the whole percentages in the label.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressLabel_ = new QLabel(column);
    progressLabel_->setFont(Tokens::Typography::caption());
    controls->addWidget(progressBar_);
    controls->addWidget(progressLabel_);

    controls->addWidget(buildShareRow(column));
}

// The last saved file's row: share it (open it, or put it on the clipboard) or show it in its folder.
QWidget* WrappedView::buildShareRow(QWidget* column) {
    const QColor ink = palette().color(QPalette::ButtonText);
    shareRow_ = new QWidget(column);
    auto* share = new QHBoxLayout(shareRow_);
    share->setContentsMargins(0, 0, 0, 0);
    auto* shareButton = new QPushButton(symbolIcon("square.and.arrow.up", ink), QStringLiteral("Share"), shareRow_);
    shareButton->setFlat(true);
    // No share service on this desktop: offer to open the file or put it on the clipboard for a post.
    auto* shareMenu = new Menu(shareButton);
    // The actions read exported_ when clicked instead of holding a path, so this one row serves
    // whichever file was saved last.
    shareMenu->addAction(QStringLiteral("Open"), this, [this] {
        if (exported_) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(exported_->string())));
        }
    });
    shareMenu->addAction(QStringLiteral("Copy file"), this, [this] {
        if (exported_) {
            auto* data = new QMimeData;
            // A file URL goes on the clipboard, not the file's contents, so the file must still
            // exist when it is pasted.
            data->setUrls({QUrl::fromLocalFile(QString::fromStdString(exported_->string()))});
            QApplication::clipboard()->setMimeData(data);
        }
    });
    shareButton->setMenu(shareMenu);
    auto* reveal = new QPushButton(QStringLiteral("Show in Folder"), shareRow_);
    reveal->setFlat(true);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (exported_) {
            // Copied because exported_ may be reset or replaced before the outcome arrives.
            const std::string path = exported_->string();
            Workspace().activateFileViewerSelecting(
                path, [view = QPointer<WrappedView>(this), path](Workspace::Outcome outcome) {
                    // Nothing came up: the status line says where the file is instead.
                    if (view && !Workspace::showedSomething(outcome)) {
                        view->message_ = Workspace::unshownSentence(path);
                        view->refresh();
                    }
                });
        }
    });
    share->addWidget(shareButton);
    share->addWidget(reveal);
    share->addStretch(1);
    return shareRow_;
}

// Built on first use and cached until refresh() drops it; callers get a copy, which stays valid
// after that. The title comes from period_ but the figures come from the model, so a change of
// period must go through select(), which moves both.
WrappedRecap WrappedView::recap() const {
    if (!recap_) {
        recap_ = WrappedRecap(model_.filtered(model_.menuBarStates()), model_.spendWindowInterval(),
                              period_.title(Date::now(), Calendar::tallywick()), Calendar::tallywick());
    }
    return *recap_;
}

void WrappedView::refresh() {
    // Built again from the model's figures after every change, not on every frame of the preview.
    recap_.reset();
    const WrappedRecap current = recap();
    const bool exporting = exportProgress_.has_value();
    const bool changing = model_.isChangingWindow();
    periodMenu_->setText(QString::fromStdString(period_.title(Date::now(), Calendar::tallywick())));
    periodMenu_->setIcon(symbolIcon("calendar", palette().color(QPalette::ButtonText)));
    // The period is locked during an export and while an earlier change is still running. Video
    // export is blocked in the same two cases, but the image buttons only during an export.
    periodMenu_->setEnabled(!exporting && !changing);
    explanation_->setText(current.hasStory()
                              ? QStringLiteral("A story to post. Click the right of the preview for the next slide, "
                                               "the left to go back.")
                              : QStringLiteral("Nothing to celebrate in this period yet. Try a longer one, like this "
                                               "year."));
    exportButton_->setEnabled(!exporting && !changing);
    saveButton_->setEnabled(!exporting);
    copyButton_->setEnabled(!exporting);
    progressBar_->setVisible(exporting);
    progressLabel_->setVisible(exporting);
    if (exporting) {
        // Both values are cut off, not rounded: a fraction of 0.625 sets the bar to 625 and the
        // label to 62%.
        progressBar_->setValue(static_cast<int>(*exportProgress_ * 1000));
        progressLabel_->setText(QStringLiteral("Rendering %1%").arg(static_cast<int>(*exportProgress_ * 100)));
    }
    shareRow_->setVisible(exported_.has_value());
    status_->setVisible(message_.has_value());
    status_->setText(QString::fromStdString(message_.value_or("")));
    // With the timer stopped, the preview repaints through the update at the end of this method,
    // so each progress report still draws one frame. The timer is started only when idle, because
    // starting a running QTimer begins its interval again and frequent refreshes would hold back
    // frames.
    if (exporting || frozenAt_) {
        frameTimer_.stop();
    } else if (!frameTimer_.isActive()) {
        frameTimer_.start();
    }
    preview_->update();
}

// A show event can come more than once, for example after hiding the window, so the setup runs
// only the first time.
void WrappedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    // Must be read before select() switches the window; otherwise the destructor would put back
    // the recap's own choice.
    previousWindow_ = model_.config().display.spendWindow;
    select(period_);
}

void WrappedView::select(const WrappedPeriod& period) {
    period_ = period;
    // The saved file shows the previous period, so its share row disappears with the change.
    exported_.reset();
    // Choosing one period makes this 1 and a second choice makes it 2. If the first request then
    // finishes, its callback holds 1, finds 2 and does nothing.
    const uint64_t generation = ++selectGeneration_;
    // Shows the new title at once, without waiting for the model to finish.
    refresh();
    QPointer<WrappedView> self(this);
    model_.setSpendWindow(period.window(Date::now(), Calendar::tallywick()), [self, generation] {
        // Only the latest choice prepares the sound and restarts; an earlier one finishing late
        // must not start the story of a period no longer chosen.
        if (!self || generation != self->selectGeneration_) {
            return;
        }
        // restart() plays whatever player_ holds, so the new period's music has to be in place
        // first.
        self->prepareSound();
        self->restart(0);
        self->refresh();
    });
}

// A frozen time wins over the clock. Otherwise the time is the elapsed seconds plus the offset,
// wrapped to the length of the story, so it depends on the number of slides in the current recap.
double WrappedView::storyTime() const {
    if (frozenAt_) {
        return *frozenAt_;
    }
    const int count = static_cast<int>(recap().slides.size());
    return WrappedTiming::loopTime(static_cast<double>(clock_.elapsed()) / 1000.0 + clockOffset_, count);
}

void WrappedView::freezeAt(double seconds) {
    frozenAt_ = seconds;
    refresh();
}

int WrappedView::currentSlide() const {
    const auto at = WrappedTiming::at(static_cast<int>(recap().slides.size()), storyTime());
    // A recap without slides has no position, and 0 stands in for it.
    return at ? at->index : 0;
}

// Moves to the start of a slide by changing the offset; the clock itself keeps running. With 12 s
// elapsed, restarting at slide 0 sets the offset to -12, so the story time begins at 0. The music
// is started from the same second to keep it in step. While the story is frozen, the picture does
// not move.
void WrappedView::restart(int slide) {
    clockOffset_ = slide * WrappedTiming::secondsPerSlide - static_cast<double>(clock_.elapsed()) / 1000.0;
    if (sound_ && player_) {
        player_->play(slide * WrappedTiming::secondsPerSlide);
    }
    preview_->update();
}

void WrappedView::step(double x) {
    const int count = static_cast<int>(recap().slides.size());
    // Without this check the remainder below would divide by zero.
    if (count == 0) {
        return;
    }
    // The left third of the 360-point preview goes back and the rest goes forward.
    const int target = currentSlide() + (x < 120 ? -1 : 1);
    // Adding the count keeps the value from being negative, so both ends wrap. With five slides,
    // going back from 0 gives (-1 + 5) % 5 = 4, and going on from 4 gives (5 + 5) % 5 = 0.
    restart((target + count) % count);
}

// The music is rendered even when the sound is off, so that switching it on later has something to
// play.
void WrappedView::prepareSound() {
    std::vector<int16_t> samples = WrappedSoundtrack::render(recap().slides, WrappedTiming::secondsPerSlide);
    // The old player is released before its successor is made, so two never exist side by side.
    player_.reset();
    player_ = detail::WrappedSoundPlayer::make(std::move(samples));
}

// Reached from the check box and by direct calls. In a direct call, setChecked() emits the signal
// and enters this method a second time; the switch then already agrees, so the nesting ends there.
void WrappedView::setSound(bool on) {
    sound_ = on;
    if (soundSwitch_->isChecked() != on) {
        soundSwitch_->setChecked(on);
    }
    if (model_.defaults()) {
        model_.defaults()->set(soundKey, on);
    }
    if (on) {
        // Goes back to the start of the current slide so that music and picture begin together.
        // Switching the sound off only pauses the player, and the story runs on undisturbed.
        restart(currentSlide());
    } else if (player_) {
        player_->pause();
    }
}

void WrappedView::exportVideo() {
    const std::optional<std::filesystem::path> to =
        savePanel(QStringLiteral("Tallywick Wrapped.mp4"), QStringLiteral("MPEG-4 video (*.mp4)"));
    if (to) {
        exportTo(*to);
    }
}

void WrappedView::exportTo(const std::filesystem::path& to) {
    // Having a value here, even 0, is what marks an export as running for refresh(), so it is set
    // before any progress arrives.
    exportProgress_ = 0.0;
    message_.reset();
    if (player_) {
        player_->pause();
    }
    QPointer<WrappedView> self(this);
    // The exporter is handed the recap and the sound setting as they are now. Progress reports go
    // straight to refresh(), while the end of the export, successful or not, goes through
    // finishExport().
    export_ = WrappedExporter::exportVideo(
        recap(), to, sound_,
        [self](double fraction) {
            if (self) {
                self->exportProgress_ = fraction;
                self->refresh();
            }
        },
        [self, to](const std::optional<WrappedExporter::ExportError>& error) {
            if (self) {
                self->finishExport(error ? std::optional<std::string>(error->what()) : std::nullopt, to);
            }
        },
        this);
    refresh();
}

void WrappedView::finishExport(const std::optional<std::string>& error, const std::filesystem::path& to) {
    if (error) {
        message_ = *error;
    } else {
        // Set only on success; after a failure the row for an earlier saved file stays.
        exported_ = to;
        message_ = "Saved " + to.filename().string() + ": 1080 x 1920, ready for Reels, TikTok and X.";
    }
    // Cleared before refresh(), which then enables the controls and starts the frame timer again.
    // restart(0) follows to resume the music that exportTo() paused.
    exportProgress_.reset();
    refresh();
    restart(0);
}

// The poster is drawn before the file dialog opens, so a failed drawing is reported without first
// asking for a destination. Cancelling the dialog leaves the previous message and file in place.
void WrappedView::savePoster() {
    const std::optional<QByteArray> png = posterRenderer(recap());
    if (!png) {
        message_ = "The image could not be drawn.";
        refresh();
        return;
    }
    const std::optional<std::filesystem::path> to =
        savePanel(QStringLiteral("Tallywick Wrapped.png"), QStringLiteral("PNG image (*.png)"));
    if (!to) {
        return;
    }
    try {
        // Replaced whole or not at all: an interrupted write never leaves half a picture.
        writeAtomically(*to, std::string_view(png->constData(), static_cast<size_t>(png->size())));
        exported_ = *to;
        message_ = "Saved " + to->filename().string() + ".";
    } catch (const std::exception& e) {
        message_ = e.what();
    }
    refresh();
}

// Leaves exported_ alone, so the share row keeps offering the last file saved to disk.
void WrappedView::copyPoster() {
    const std::optional<QByteArray> png = posterRenderer(recap());
    if (!png) {
        return;
    }
    copyToClipboard(*png);
    message_ = "Copied. Paste it straight into a post.";
    refresh();
}

} // namespace tw
