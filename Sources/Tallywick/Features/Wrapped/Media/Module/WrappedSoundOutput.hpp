// Inside the recap's media library: plays the recap's sound track from memory in an endless loop through the default
// audio output, and jumps to a slide's start on request. Where the machine has no audio output there is no player at
// all, and the recap stays silent.
#pragma once

#include "Features/Wrapped/Media/WrappedMediaModule.hpp"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace tw::detail {

class LoopingPCM;

class WrappedSoundOutput final : public QObject, public RecapSoundOutput {
    Q_OBJECT

public:
    // Null when there is no audio output or the track is empty.
    static std::unique_ptr<WrappedSoundOutput> make(std::vector<int16_t> interleaved, QObject* parent = nullptr);
    ~WrappedSoundOutput() override;

    // Plays from `seconds` into the track (wrapped into its length).
    void play(double seconds) override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

private:
    WrappedSoundOutput(std::vector<int16_t> interleaved, QObject* parent);

    LoopingPCM* source_ = nullptr;
    QAudioSink* sink_ = nullptr;
};

} // namespace tw::detail
