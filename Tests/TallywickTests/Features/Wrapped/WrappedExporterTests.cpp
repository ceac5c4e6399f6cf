// The recap video and poster, end to end: a short export read back with the demuxer, the files a
// failed or cancelled export leaves (none), the poster's size, and the media library loaded only
// when an export first needs it.
#include "Features/Wrapped/WrappedExporter.hpp"

#include "Features/Wrapped/Media/WrappedMediaLibrary.hpp"

#include "Support/TempDirectory.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <fstream>

namespace tw {
namespace {

// Exports a recap built from no accounts and judges the result from outside. run() starts a job
// and spins a local event loop until it reports, is cancelled or times out, turning the callbacks
// into a plain Outcome. probe() and firstPicture() then reopen the written file with FFmpeg, so
// the checks rest on what a player would read and not on what the exporter claims. The
// still-picture tests call renderFrame() and posterPNG() directly and need no event loop.
WrappedRecap storyless() {
    return WrappedRecap({}, DateInterval(Date::now(), 86400.0), "March so far", Calendar(TimeZone::utc()));
}

// Three endings can be told apart: done without an error is success, done with an error is a
// reported failure, and not done means the finish callback never ran, through cancellation or the
// timeout.
struct Outcome {
    bool done = false;
    std::optional<WrappedExporter::ExportError> error;
    // One entry per progress call, so the size doubles as a count of calls: a 12-frame export is
    // expected to leave 12 entries, the last of them 1.0.
    std::vector<double> progress;
};

// Runs the export to its end (or until `stopAfter` frames, when the owner is destroyed).
Outcome run(const std::filesystem::path& to, bool sound, int64_t frames, std::optional<int> destroyOwnerAfter = {}) {
    // The callbacks hold references to these locals, so none of them may run after run() returns.
    Outcome outcome;
    QEventLoop loop;
    auto* owner = new QObject;
    WrappedExporter* job = WrappedExporter::exportVideo(
        storyless(), to, sound,
        [&](double p) {
            outcome.progress.push_back(p);
            // Equality, not "at least", schedules the deletion once: with 3, the third call starts
            // the timer and a fourth would not start another.
            if (destroyOwnerAfter && static_cast<int>(outcome.progress.size()) == *destroyOwnerAfter) {
                // The owner goes away between frames, as a window closing does.
                QTimer::singleShot(0, &loop, [&] {
                    // Runs from the event loop and not inside the progress callback, so the job is
                    // not torn down while its own call is still on the stack.
                    delete owner;
                    // Makes the delete after the loop a no-op, where it would otherwise free the
                    // owner twice.
                    owner = nullptr;
                    // A cancelled export does not call the finish callback, so without this the
                    // loop would run on until the timeout.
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
    // Set before the loop starts, so the limit is in place for the work that the loop drives.
    job->limitFrames(frames);
    // A stuck export ends the wait after 60 seconds with done still false, instead of hanging the
    // test run.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    delete owner;
    // Objects released with deleteLater() would otherwise wait for an event loop that has already
    // ended. Flushing them here lets their destructors finish before the caller looks at the
    // folder.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return outcome;
}

struct Probe {
    std::vector<std::string> codecs;
    int width = 0;
    int height = 0;
    double seconds = 0;
};

// A file that cannot be opened gives the default Probe, which then fails the caller's
// expectations. The codec names keep stream order, so a test expecting h264 then aac also requires
// the video stream to come first.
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
    // FFmpeg counts the duration in millionths of a second: 400000 becomes 0.4. The cast comes
    // before the division to keep the fraction.
    p.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    return p;
}

// The first picture of the file's video stream, decoded to RGB.
QImage firstPicture(const std::filesystem::path& file) {
    QImage out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) {
        return out;
    }
    avformat_find_stream_info(format, nullptr);
    // A negative index means no video stream. The codec and decoder then stay null, the decoding
    // block is skipped and a null image is returned.
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool got = false;
        // A decoder may take several packets before it gives out a picture, so a failed receive
        // just moves on to the next packet.
        while (!got && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) {
                got = avcodec_receive_frame(decoder, frame) >= 0;
            }
            // av_read_frame() hands over a new reference each time, so packets of other streams
            // must be released too.
            av_packet_unref(packet);
        }
        if (!got) {
            // A null packet starts draining: in a short file the decoder can still hold its first
            // picture when the packets run out.
            avcodec_send_packet(decoder, nullptr);
            got = avcodec_receive_frame(decoder, frame) >= 0;
        }
        if (got) {
            // Format_RGB888 and AV_PIX_FMT_RGB24 both store red, green, blue in byte order;
            // changing one alone would break the colour comparison.
            out = QImage(frame->width, frame->height, QImage::Format_RGB888);
            SwsContext* convert =
                sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                               frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[1] = {out.bits()};
            // QImage pads rows to a multiple of four bytes, so the stride comes from the image:
            // 1080 pixels need exactly 3240 bytes, but 1081 would need 3243 and occupy 3244.
            const int strides[1] = {static_cast<int>(out.bytesPerLine())};
            sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(convert);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return out;
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Asks the kernel which files this process has mapped, independently of the library's own
// isLoaded(). The match is on a substring, so a version suffix after ".so" does not matter.
bool mapped(std::string_view library) {
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return text.find(library) != std::string::npos;
}

// Each test runs in a process of its own, so nothing before this one showed a recap.
TEST(WrappedExporter, loadsTheMediaLibraryOnFirstUse) {
    ASSERT_FALSE(detail::WrappedMediaLibrary::isLoaded());
    EXPECT_FALSE(mapped("libtallywick-recap-media.so"));
    EXPECT_FALSE(mapped("libQt6Multimedia.so"));
    test::TempDirectory dir;
    const Outcome outcome = run(dir / "first.mp4", true, 3);
    ASSERT_TRUE(outcome.done);
    // The streamed message is evaluated only when the assertion fails, so the empty optional is
    // not dereferenced on success.
    ASSERT_FALSE(outcome.error) << outcome.error->what();
    EXPECT_TRUE(detail::WrappedMediaLibrary::isLoaded());
    EXPECT_TRUE(mapped("libtallywick-recap-media.so"));
    EXPECT_TRUE(mapped("libQt6Multimedia.so"));
    EXPECT_EQ(probe(dir / "first.mp4").codecs, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_EQ(detail::WrappedMediaLibrary::loadError(), "");
}

TEST(WrappedExporter, writesAPortraitVideoWithItsSoundTrack) {
    test::TempDirectory dir;
    const std::filesystem::path to = dir / "Tallywick Wrapped.mp4";
    { std::ofstream(to) << "an older export"; }
    // Both passes write to the same path: the first replaces the text file, the second replaces
    // the first video. Finding h264 alone after the second shows that the sound version is gone.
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
        // 12 frames at 30 a second last 0.4 seconds; the tolerance is worth three frames.
        EXPECT_NEAR(p.seconds, 0.4, 0.1);
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Tallywick Wrapped.mp4"}))
            << "no temporary file stays";
    }
    // The encoded first picture is the drawn first frame, colours the right way round (within what
    // the compression changes).
    const QImage decoded = firstPicture(to);
    const QImage drawn = WrappedExporter::renderFrame(storyless(), 0);
    ASSERT_EQ(decoded.size(), QSize(1080, 1920));
    for (const QPoint at : {QPoint(540, 300), QPoint(200, 1500), QPoint(900, 900)}) {
        const QColor a = decoded.pixelColor(at);
        const QColor b = drawn.pixelColor(at);
        EXPECT_NEAR(a.red(), b.red(), 12) << at.x() << "," << at.y();
        EXPECT_NEAR(a.green(), b.green(), 12) << at.x() << "," << at.y();
        EXPECT_NEAR(a.blue(), b.blue(), 12) << at.x() << "," << at.y();
    }
}

TEST(WrappedExporter, aFailedOrCancelledExportLeavesNoFileAndKeepsTheOldOne) {
    test::TempDirectory dir;
    // The parent folder does not exist, and the failure must arrive through the finish callback,
    // not as a missing report.
    const Outcome missing = run(dir / "no such folder" / "a.mp4", true, 3);
    ASSERT_TRUE(missing.done);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->kind(), WrappedExporter::ExportError::Kind::writer);
    EXPECT_TRUE(std::string(missing.error->what()).starts_with("The video could not be written: "));

    const std::filesystem::path to = dir / "kept.mp4";
    { std::ofstream(to) << "an older export"; }
    // The owner is destroyed after the third progress call of a 30-frame job, so the export is cut
    // off midway.
    const Outcome cancelled = run(to, true, 30, 3);
    EXPECT_FALSE(cancelled.done) << "a cancelled export does not report";
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"kept.mp4"}));
    // The name alone could belong to a replaced file, so the contents are compared as well.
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
    // Frame 40 lies about 42% into the first slide's 96 frames, away from both slide openings.
    const QImage middle = WrappedExporter::renderFrame(storyless(), 40);
    EXPECT_NE(first, middle);
    EXPECT_NE(second, middle);
}

} // namespace
} // namespace tw
