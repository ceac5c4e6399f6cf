// The recap video writer: every call goes to the media library's encoder, its failures become
// Failure.
#include "Features/Wrapped/Media/WrappedVideoWriter.hpp"

#include "Features/Wrapped/Media/WrappedMediaLibrary.hpp"

#include <exception>

namespace tw::detail {
namespace {

// Runs the call and returns its result, which may be void. The writer's own Failure passes through
// unchanged; another std::exception becomes a Failure with the same text, so callers need to catch
// just one type.
template <class Call> auto guarded(Call call) {
    try {
        return call();
    } catch (const WrappedVideoWriter::Failure&) {
        throw;
    } catch (const std::exception& error) {
        throw WrappedVideoWriter::Failure(error.what());
    }
}

} // namespace

WrappedVideoWriter::WrappedVideoWriter(const std::filesystem::path& path, const Settings& settings) {
    const RecapMediaModule* media = WrappedMediaLibrary::module();
    // Without a module there is no encoder to create, so the stored load error becomes the
    // exception's text.
    if (media == nullptr) {
        throw Failure(WrappedMediaLibrary::loadError());
    }
    // Set only when opening succeeded; otherwise the constructor throws, so every finished writer
    // has an encoder.
    encoder_ = guarded([&] { return media->openVideo(path, settings); });
}

WrappedVideoWriter::~WrappedVideoWriter() = default;

void WrappedVideoWriter::addFrame(const QImage& image, int64_t index) {
    guarded([&] { encoder_->addFrame(image, index); });
}

void WrappedVideoWriter::addAudio(std::span<const int16_t> interleaved) {
    guarded([&] { encoder_->addAudio(interleaved); });
}

void WrappedVideoWriter::finish() {
    guarded([&] { encoder_->finish(); });
}

// A plain lookup, so it goes to the encoder without the guard.
std::string WrappedVideoWriter::videoEncoderName() const {
    return encoder_->videoEncoderName();
}

} // namespace tw::detail
