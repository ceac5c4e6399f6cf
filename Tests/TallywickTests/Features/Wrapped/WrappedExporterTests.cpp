// The recap video and poster, end to end: a short export read back with the demuxer, the files a
// failed or cancelled export leaves (none), and the poster's size.
#include "Features/Wrapped/WrappedExporter.hpp"

#include "Support/TempDirectory.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fstream>

namespace tw {
namespace {

WrappedRecap storyless() {
    return WrappedRecap({}, DateInterval(Date::now(), 86400.0), "March so far", Calendar(TimeZone::utc()));
}

struct Outcome {
    bool done = false;
    std::optional<WrappedExporter::ExportError> error;
    std::vector<double> progress;
};

// Runs the export to its end (or until `stopAfter` frames, when the owner is destroyed).
Outcome run(const std::filesystem::path& to, bool sound, int64_t frames, std::optional<int> destroyOwnerAfter = {}) {
    Outcome outcome;
    QEventLoop loop;
    auto* owner = new QObject;
    WrappedExporter* job = WrappedExporter::exportVideo(
        storyless(), to, sound,
        [&](double p) {
            outcome.progress.push_back(p);
            if (destroyOwnerAfter && static_cast<int>(outcome.progress.size()) == *destroyOwnerAfter) {
                // The owner goes away between frames, as a window closing does.
                QTimer::singleShot(0, &loop, [&] {
                    delete owner;
                    owner = nullptr;
                    loop.quit();
                });
            }
        },
        [&](const std::optional<WrappedExporter::ExportError>& error) {
            outcome.done = true;
            outcome.error = error;
            loop.quit();
        },
        owner);
    job->limitFrames(frames);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    delete owner;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return outcome;
}

struct Probe {
    std::vector<std::string> codecs;
    int width = 0;
    int height = 0;
    double seconds = 0;
};

Probe probe(const std::filesystem::path& file) {
    Probe p;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
        return p;
    }
    avformat_find_stream_info(format, nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* codec = format->streams[i]->codecpar;
        p.codecs.push_back(avcodec_get_name(codec->codec_id));
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            p.width = codec->width;
            p.height = codec->height;
        }
    }
    p.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    return p;
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WrappedExporter, writesAPortraitVideoWithItsSoundTrack) {
    test::TempDirectory dir;
    const std::filesystem::path to = dir / "Tallywick Wrapped.mp4";
    { std::ofstream(to) << "an older export"; }
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound);
        const Outcome outcome = run(to, sound, 12);
        ASSERT_TRUE(outcome.done);
        ASSERT_FALSE(outcome.error) << outcome.error->what();
        ASSERT_EQ(outcome.progress.size(), 12u);
        EXPECT_EQ(outcome.progress.back(), 1.0);
        const Probe p = probe(to);
        EXPECT_EQ(p.codecs, sound ? (std::vector<std::string>{"h264", "aac"}) : (std::vector<std::string>{"h264"}));
        EXPECT_EQ(p.width, 1080);
        EXPECT_EQ(p.height, 1920);
        EXPECT_NEAR(p.seconds, 0.4, 0.1);
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Tallywick Wrapped.mp4"})) << "no temporary file stays";
    }
}

TEST(WrappedExporter, aFailedOrCancelledExportLeavesNoFileAndKeepsTheOldOne) {
    test::TempDirectory dir;
    const Outcome missing = run(dir / "no such folder" / "a.mp4", true, 3);
    ASSERT_TRUE(missing.done);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->kind(), WrappedExporter::ExportError::Kind::writer);
    EXPECT_TRUE(std::string(missing.error->what()).starts_with("The video could not be written: "));

    const std::filesystem::path to = dir / "kept.mp4";
    { std::ofstream(to) << "an older export"; }
    const Outcome cancelled = run(to, true, 30, 3);
    EXPECT_FALSE(cancelled.done) << "a cancelled export does not report";
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"kept.mp4"}));
    std::ifstream in(to);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "an older export");
}

TEST(WrappedExporter, errorsReadAsTheUserSeesThem) {
    EXPECT_STREQ(WrappedExporter::ExportError::render().what(), "A frame could not be drawn.");
    EXPECT_STREQ(WrappedExporter::ExportError::writer("stopped").what(), "The video could not be written: stopped");
}

TEST(WrappedExporter, thePosterAndFramesAre1080By1920) {
    const std::optional<QByteArray> png = WrappedExporter::posterPNG(storyless());
    ASSERT_TRUE(png);
    const QImage poster = QImage::fromData(*png, "PNG");
    EXPECT_EQ(poster.size(), QSize(1080, 1920));
    const QImage first = WrappedExporter::renderFrame(storyless(), 0);
    EXPECT_EQ(first.size(), QSize(1080, 1920));
    // Frame 96 opens the second slide exactly like frame 0 opens the first: only the background
    // (which drifts with time) and the segments differ, the text block is not yet visible.
    const QImage second = WrappedExporter::renderFrame(storyless(), 96);
    const QImage middle = WrappedExporter::renderFrame(storyless(), 40);
    EXPECT_NE(first, middle);
    EXPECT_NE(second, middle);
}

} // namespace
} // namespace tw
