// The recap window's content: on the left a 9:16 preview that plays the chosen period's recap as a
// looping story with its music; on the right the controls to choose the period, switch the sound,
// export the video, save or copy the poster and share or reveal the last saved file. Choosing a
// period switches the application's spend window; closing the window puts back the one it found.
#pragma once

#ifndef Q_MOC_RUN
#include "Config/SpendWindow.hpp"
#include "Features/Wrapped/WrappedExporter.hpp"
#include "Support/Recap/WrappedPeriod.hpp"
#include "Support/Recap/WrappedRecap.hpp"
#endif

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {

class AppModel;
namespace detail {
class WrappedSoundPlayer;
}

class WrappedView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* soundKey = "wrappedSound";

    explicit WrappedView(AppModel& model, QWidget* parent = nullptr);
    ~WrappedView() override;

    // Asks for a destination file (suggested name, file-type filter); absent when cancelled. Tests
    // replace it; by default a save dialog opening in the Desktop folder.
    std::function<std::optional<std::filesystem::path>(const QString& name, const QString& filter)> savePanel;
    // Puts PNG bytes on the clipboard; tests replace it.
    std::function<void(const QByteArray& png)> copyToClipboard;
    // Draws the poster; tests replace it to exercise a poster that cannot be drawn.
    std::function<std::optional<QByteArray>(const WrappedRecap&)> posterRenderer;

    WrappedRecap recap() const;
    void select(const WrappedPeriod& period);
    int currentSlide() const;
    void restart(int slide);
    void step(double x);
    void exportTo(const std::filesystem::path& to);
    void exportVideo();
    void savePoster();
    void copyPoster();
    void setSound(bool on);

    // For tests and the gallery.
    const WrappedPeriod& period() const { return period_; }
    const std::optional<double>& exportProgress() const { return exportProgress_; }
    const std::optional<std::filesystem::path>& exported() const { return exported_; }
    const std::optional<std::string>& message() const { return message_; }
    bool sound() const { return sound_; }
    // Where the story clock stands, in seconds (looped over the story).
    double storyTime() const;
    // Stops the clock at `seconds` into the story (gallery pictures).
    void freezeAt(double seconds);
    WrappedExporter* runningExport() const { return export_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void buildOutputs(QWidget* column, QVBoxLayout* controls);
    QWidget* buildShareRow(QWidget* column);
    void refresh();
    void prepareSound();
    void finishExport(const std::optional<std::string>& error, const std::filesystem::path& to);

    AppModel& model_;
    QElapsedTimer clock_;
    double clockOffset_ = 0; // seconds added to the clock (restart moves it)
    std::optional<double> frozenAt_;
    std::optional<double> exportProgress_;
    std::optional<std::filesystem::path> exported_;
    std::optional<std::string> message_;
    WrappedPeriod period_;
    std::optional<SpendWindow> previousWindow_;
    bool sound_ = true;
    bool shown_ = false;
    uint64_t selectGeneration_ = 0;
    std::unique_ptr<detail::WrappedSoundPlayer> player_;
    QPointer<WrappedExporter> export_;
    QTimer frameTimer_;
    QImage shadow_;
    mutable std::optional<WrappedRecap> recap_;

    QWidget* preview_ = nullptr;
    QToolButton* periodMenu_ = nullptr;
    QLabel* explanation_ = nullptr;
    QCheckBox* soundSwitch_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QWidget* shareRow_ = nullptr;
    QLabel* status_ = nullptr;

    friend class WrappedPreview;
};

} // namespace tw
