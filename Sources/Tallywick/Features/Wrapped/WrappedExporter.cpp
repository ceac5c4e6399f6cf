// The recap's video export and poster.
#include "Features/Wrapped/WrappedExporter.hpp"

#include "Features/Wrapped/Media/WrappedVideoWriter.hpp"
#include "Features/Wrapped/WrappedPoster.hpp"
#include "Features/Wrapped/WrappedSlideView.hpp"
#include "Support/Recap/WrappedSoundtrack.hpp"
#include "Support/Recap/WrappedTiming.hpp"

#include <QBuffer>
#include <QPainter>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <system_error>

namespace tw {

namespace {

// Encodes a recap as a video and paints its poster. A video job reserves a temporary file and
// opens its writer in start(), then a zero-interval timer calls step(), which draws one frame,
// hands it over and feeds sound slightly ahead of the picture. finish() sends the remaining sound,
// closes the writer and renames the file into place. Errors go through fail(), which cleans up
// before reporting, and discard() is the cleanup shared by failure, cancellation and destruction.
// The limit stored here is process-wide and is copied into each job when it is constructed.
std::optional<int64_t>& testFrameLimit() {
    static std::optional<int64_t> limit;
    return limit;
}

constexpr int width = 1080;
constexpr int height = 1920;

// A new, private file beside `to` whose name the rename later replaces.
std::filesystem::path temporaryBeside(const std::filesystem::path& to) {
    // O_EXCL makes creation fail if the name is taken, so an existing file is never opened; only
    // that case is retried, up to 16 times, and other errors are thrown at once. The empty file
    // reserves the name until the writer opens the path. Staying in the destination's directory
    // lets the final rename replace the target in one step.
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path candidate =
            to.parent_path() / ("." + to.filename().string() + "." + std::to_string(random() % 1000000000u) + ".tmp");
        const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) {
            throw std::system_error(errno, std::generic_category());
        }
    }
    throw std::system_error(EEXIST, std::generic_category());
}

} // namespace

WrappedExporter::ExportError WrappedExporter::ExportError::writer(std::string message) {
    // The text must be built before `message` is moved from in the next statement.
    std::string text = "The video could not be written: " + message;
    return ExportError(Kind::writer, std::move(message), std::move(text));
}

WrappedExporter::ExportError WrappedExporter::ExportError::render() {
    return ExportError(Kind::render, "", "A frame could not be drawn.");
}

WrappedExporter::AudioTrack::AudioTrack(const WrappedRecap& recap)
    : samples(WrappedSoundtrack::render(recap.slides, WrappedTiming::secondsPerSlide)) {}

bool WrappedExporter::AudioTrack::feed(double seconds, detail::WrappedVideoWriter& writer) {
    // An infinite time means the whole track. Sample frames hold two values each, hence the
    // doubling below. For the first video frame, 1/30 + 0.25 seconds gives about 12,495 sample
    // frames, sent as three blocks of 4096 and a shorter fourth. `written` persists between calls,
    // so a target already passed sends nothing.
    const int64_t target =
        std::isfinite(seconds) ? std::min(total(), static_cast<int64_t>(std::max(0.0, seconds) * 44100.0)) : total();
    bool appended = false;
    while (written < target) {
        const int64_t k = std::min<int64_t>(target - written, 4096);
        writer.addAudio(
            std::span<const int16_t>(samples).subspan(static_cast<size_t>(2 * written), static_cast<size_t>(2 * k)));
        written += k;
        appended = true;
    }
    if (written >= total()) {
        finished = true;
    }
    return appended;
}

WrappedExporter* WrappedExporter::exportVideo(const WrappedRecap& recap, const std::filesystem::path& to, bool sound,
                                              Progress progress, Done done, QObject* owner) {
    auto* job = new WrappedExporter(recap, to, sound, std::move(progress), std::move(done), owner);
    // The first frame waits for the next turn of the event loop, so callers can set up around it.
    QTimer::singleShot(0, job, &WrappedExporter::start);
    return job;
}

WrappedExporter::WrappedExporter(const WrappedRecap& recap, std::filesystem::path to, bool sound, Progress progress,
                                 Done done, QObject* owner)
    : QObject(owner)
    , recap_(recap)
    , destination_(std::move(to))
    , sound_(sound)
    , progress_(std::move(progress))
    , done_(std::move(done))
    , frameLimit_(testFrameLimit()) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &WrappedExporter::step);
}

void WrappedExporter::limitFramesForTesting(std::optional<int64_t> frames) {
    testFrameLimit() = frames;
}

WrappedExporter::~WrappedExporter() {
    discard();
}

int64_t WrappedExporter::frames() const {
    const int64_t all = WrappedTiming::frameCount(static_cast<int>(recap_.slides.size()));
    // The limit is clamped to the real length: of 60 frames, a limit of 90 gives 60 and a limit of
    // -5 gives 0.
    return frameLimit_ ? std::min(all, std::max<int64_t>(0, *frameLimit_)) : all;
}

void WrappedExporter::start() {
    try {
        temporary_ = temporaryBeside(destination_);
        detail::WrappedVideoWriter::Settings settings;
        settings.audio = sound_;
        writer_ = std::make_unique<detail::WrappedVideoWriter>(temporary_, settings);
    } catch (const std::exception& e) {
        fail(ExportError::writer(e.what()));
        return;
    }
    if (sound_) {
        audio_ = std::make_unique<AudioTrack>(recap_);
        if (frameLimit_) {
            // Cuts the sound to the limited picture before any is fed: 15 frames at 30 a second
            // leave 22,050 sample frames, or 44,100 values. The minimum keeps resize() from
            // padding a short track with silence.
            audio_->samples.resize(static_cast<size_t>(
                std::min<int64_t>(audio_->total(), frames() * 44100 / WrappedTiming::framesPerSecond) * 2));
        }
    }
    frame_ = QImage(width, height, QImage::Format_RGB32);
    if (frame_.isNull()) {
        fail(ExportError::render());
        return;
    }
    // With no frames the timer never starts, so step() does not run and its progress division
    // never sees a zero count.
    if (frames() == 0) {
        finish();
        return;
    }
    timer_.start();
}

void WrappedExporter::step() {
    const int64_t n = next_;
    try {
        // The same image is reused for each frame, so the previous picture has to be cleared.
        frame_.fill(Qt::black);
        {
            // The inner scope ends the painter before the image goes to the writer.
            QPainter painter(&frame_);
            if (!painter.isActive()) {
                fail(ExportError::render());
                return;
            }
            // Slides are laid out on a 360 × 640 canvas; three times that is 1080 × 1920.
            painter.scale(3, 3);
            WrappedPlayer::paintFrame(painter, recap_, n);
        }
        writer_->addFrame(frame_, n);
        if (audio_) {
            // Sound is kept a quarter of a second ahead of the end of the frame just added.
            audio_->feed(static_cast<double>(n + 1) / WrappedTiming::framesPerSecond + 0.25, *writer_);
        }
    } catch (const std::exception& e) {
        fail(ExportError::writer(e.what()));
        return;
    }
    // Counted before reporting, so the last frame reports exactly 1.
    ++next_;
    if (progress_) {
        progress_(static_cast<double>(next_) / static_cast<double>(frames()));
    }
    if (next_ >= frames()) {
        finish();
    }
}

void WrappedExporter::finish() {
    timer_.stop();
    try {
        if (audio_) {
            audio_->feed(std::numeric_limits<double>::infinity(), *writer_);
        }
        writer_->finish();
        writer_.reset();
        std::filesystem::rename(temporary_, destination_);
        // Clearing the path marks the file as delivered. If the rename throws, the path is still
        // set and fail() removes the temporary file.
        temporary_.clear();
    } catch (const std::exception& e) {
        fail(ExportError::writer(e.what()));
        return;
    }
    // The callback is moved out first, so it runs at most once and does not depend on this object
    // surviving the call.
    Done done = std::move(done_);
    deleteLater();
    if (done) {
        done(std::nullopt);
    }
}

void WrappedExporter::fail(const ExportError& error) {
    // Cleanup comes first, so the temporary file is already gone when the callback runs.
    discard();
    Done done = std::move(done_);
    deleteLater();
    if (done) {
        done(error);
    }
}

void WrappedExporter::cancel() {
    discard();
    done_ = nullptr;
    deleteLater();
}

void WrappedExporter::discard() {
    timer_.stop();
    // The writer is destroyed before its file is removed. Removal errors are ignored because the
    // destructor also comes through here, and the cleared path makes a second call harmless.
    writer_.reset();
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

QImage WrappedExporter::renderFrame(const WrappedRecap& recap, int64_t frame) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(3, 3);
    // Uses the same black fill, scale and painting call as step(), so the two must change
    // together. A frame for which the timing yields no slide stays black.
    WrappedPlayer::paintFrame(painter, recap, frame);
    return image;
}

std::optional<QByteArray> WrappedExporter::posterPNG(const WrappedRecap& recap) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::black);
    {
        // The painter has to end before the image is encoded below.
        QPainter painter(&image);
        painter.scale(3, 3);
        WrappedPoster::paint(painter, recap);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tw
