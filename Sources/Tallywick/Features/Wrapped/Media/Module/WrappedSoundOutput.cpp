// The recap's looping sound output on Qt Multimedia.
#include "Features/Wrapped/Media/Module/WrappedSoundOutput.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::detail {

// The track as an endless stream of bytes: reading past the end starts again at the beginning.
class LoopingPCM : public QIODevice {
public:
    // Takes over the samples, which must be interleaved 16-bit stereo, so one frame is two samples
    // or four bytes.
    explicit LoopingPCM(std::vector<int16_t> samples, QObject* parent)
        : QIODevice(parent)
        , samples_(std::move(samples)) {}

    // Wraps the frame into the track and stores it as a byte offset. The double modulo brings
    // negative frames into range too. With 441,000 frames, frame 485,100 wraps to 44,100 and gives
    // offset 176,400. An empty track gets offset 0 and so avoids a modulo by zero.
    void seekToFrame(int64_t frame) {
        const int64_t frames = static_cast<int64_t>(samples_.size() / 2);
        offset_ = frames > 0 ? static_cast<size_t>(((frame % frames) + frames) % frames) * 4 : 0;
    }
    bool isSequential() const override { return true; }
    // The loop has no end, so a large constant stands for the data left instead of the distance to
    // the track's end.
    qint64 bytesAvailable() const override { return std::numeric_limits<int32_t>::max(); }

protected:
    // Fills the whole request, going round the track as often as needed. With 12 bytes of track,
    // offset 8 and a request for 10, it copies 4 bytes, then 6 from the start, and leaves the
    // offset at 6. The offset stays below the track's size, so every pass copies at least one
    // byte.
    qint64 readData(char* data, qint64 maxSize) override {
        const size_t total = samples_.size() * 2;
        if (total == 0) {
            return 0;
        }
        const auto* bytes = reinterpret_cast<const char*>(samples_.data());
        qint64 done = 0;
        while (done < maxSize) {
            const size_t chunk = std::min(static_cast<size_t>(maxSize - done), total - offset_);
            std::memcpy(data + done, bytes + offset_, chunk);
            done += static_cast<qint64>(chunk);
            offset_ = (offset_ + chunk) % total;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::vector<int16_t> samples_;
    size_t offset_ = 0;
};

std::unique_ptr<WrappedSoundOutput> WrappedSoundOutput::make(std::vector<int16_t> interleaved, QObject* parent) {
    if (interleaved.empty() || QMediaDevices::defaultAudioOutput().isNull()) {
        return nullptr;
    }
    return std::unique_ptr<WrappedSoundOutput>(new WrappedSoundOutput(std::move(interleaved), parent));
}

WrappedSoundOutput::WrappedSoundOutput(std::vector<int16_t> interleaved, QObject* parent)
    : QObject(parent) {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    // Both the source and the sink are children of this object, which deletes them.
    source_ = new LoopingPCM(std::move(interleaved), this);
    source_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
}

// Stops the sink while the source is still alive: the children are deleted only after this body
// has run, and the sink reads from the source until it is stopped.
WrappedSoundOutput::~WrappedSoundOutput() {
    if (sink_) {
        sink_->stop();
    }
}

void WrappedSoundOutput::play(double seconds) {
    // The sink must let go of the source before the offset moves; the restart below then begins at
    // the new position.
    sink_->stop();
    // NaN, infinite and negative times count as 0; 2.5 seconds becomes frame 110,250.
    source_->seekToFrame(static_cast<int64_t>(std::max(0.0, std::isfinite(seconds) ? seconds : 0.0) * 44100));
    sink_->start(source_);
}

void WrappedSoundOutput::pause() {
    sink_->suspend();
}

void WrappedSoundOutput::stop() {
    sink_->stop();
}

// True only while the sink is active, so a suspended, stopped or idle sink counts as not playing.
bool WrappedSoundOutput::isPlaying() const {
    return sink_->state() == QAudio::ActiveState;
}

} // namespace tw::detail
