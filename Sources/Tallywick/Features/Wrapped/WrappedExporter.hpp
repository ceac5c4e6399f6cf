// Turns a recap into files to post: an MP4 video in portrait 1080 × 1920 at 30 frames a second with
// the generated music, and a PNG poster of the same size. The video is drawn one frame per turn of
// the event loop, so the window keeps painting and stays responsive; it is encoded into a temporary
// file beside the destination and renamed over it only when complete, so a failed or cancelled
// export leaves no partial file and never costs the user an earlier file of that name.
#pragma once

#include "Foundation/Error.hpp"
#include "Support/Recap/WrappedRecap.hpp"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

namespace detail {
class WrappedVideoWriter;
}

class WrappedExporter : public QObject {
    Q_OBJECT

public:
    // What went wrong with an export, in the user's words.
    class ExportError : public Error {
    public:
        enum class Kind { writer, render };
        static ExportError writer(std::string message);
        static ExportError render();
        Kind kind() const { return kind_; }
        const std::string& detail() const { return detail_; }
        bool operator==(const ExportError& other) const { return kind_ == other.kind_ && detail_ == other.detail_; }

    protected:
        const std::string& message() const noexcept override { return text_; }

    private:
        ExportError(Kind kind, std::string detail, std::string text)
            : kind_(kind)
            , detail_(std::move(detail))
            , text_(std::move(text)) {}
        Kind kind_;
        std::string detail_;
        std::string text_;
    };

    // The recap's sound track and how much of it the encoder has been given.
    struct AudioTrack {
        std::vector<int16_t> samples;
        int64_t written = 0; // frames
        bool finished = false;

        explicit AudioTrack(const WrappedRecap& recap);
        int64_t total() const { return static_cast<int64_t>(samples.size() / 2); }
        // Hands the encoder the track up to `seconds` (infinite: all of it); true when it gave any.
        bool feed(double seconds, detail::WrappedVideoWriter& writer);
    };

    using Progress = std::function<void(double)>;
    // Called once at the end: nothing on success, the failure otherwise. Not called when the export
    // is cancelled or its owner goes away first.
    using Done = std::function<void(const std::optional<ExportError>&)>;

    // Starts exporting `recap` to `to` and returns at once; the export belongs to `owner` and ends
    // (cancelled, its temporary file removed) when the owner is destroyed. It deletes itself after
    // reporting.
    static WrappedExporter* exportVideo(const WrappedRecap& recap, const std::filesystem::path& to, bool sound,
                                        Progress progress, Done done, QObject* owner);
    // The poster as PNG bytes; absent when it cannot be drawn.
    static std::optional<QByteArray> posterPNG(const WrappedRecap& recap);
    // Frame `frame` of the video as the encoder receives it.
    static QImage renderFrame(const WrappedRecap& recap, int64_t frame);

    ~WrappedExporter() override;

    // Stops the export without reporting; the temporary file is removed.
    void cancel();
    bool isRunning() const { return timer_.isActive(); }
    // For tests: ends the video after `frames` frames (the sound track is cut to match).
    void limitFrames(int64_t frames) { frameLimit_ = frames; }
    // For tests that start exports through other code: every export started afterwards ends after
    // `frames` frames; absent lifts the limit.
    static void limitFramesForTesting(std::optional<int64_t> frames);

private:
    WrappedExporter(const WrappedRecap& recap, std::filesystem::path to, bool sound, Progress progress, Done done,
                    QObject* owner);
    void start();
    void step();
    void finish();
    void fail(const ExportError& error);
    void discard();
    int64_t frames() const;

    WrappedRecap recap_;
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    bool sound_;
    Progress progress_;
    Done done_;
    std::unique_ptr<detail::WrappedVideoWriter> writer_;
    std::unique_ptr<AudioTrack> audio_;
    QImage frame_;
    QTimer timer_;
    int64_t next_ = 0;
    std::optional<int64_t> frameLimit_;
};

} // namespace tw
