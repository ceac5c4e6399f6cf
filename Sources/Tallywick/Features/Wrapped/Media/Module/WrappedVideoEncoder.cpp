// The FFmpeg side of the recap video.
#include "Features/Wrapped/Media/Module/WrappedVideoEncoder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace tw::detail {

namespace {

std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg reports errors as negative codes; zero and positive results pass. The message joins the
// failed step and FFmpeg's own text, as in "writing: ...".
void check(int code, const char* what) {
    if (code < 0) {
        throw WrappedVideoEncoder::Failure(std::string(what) + ": " + describe(code));
    }
}

// FFmpeg's free functions take the address of a pointer so that they can null it. Here that is the
// deleter's own copy of the argument.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

} // namespace

// Everything one export holds. The smart pointers own the codecs, frames, packet and scaler; the
// two streams belong to the format context and are freed with it, so they must not be freed
// separately.
struct WrappedVideoEncoder::State {
    Settings settings;
    AVFormatContext* format = nullptr;
    Codec video;
    Codec audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    Frame picture;
    Frame sound;
    // One packet serves both encoders: each receive call clears it first, and the interleaved
    // write takes over its data.
    std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, SwsDeleter> scaler;
    // Sound waiting to fill an encoder frame, one vector for each channel. Both grow and shrink
    // together, so the left one's size stands for both.
    std::vector<float> pendingLeft;
    std::vector<float> pendingRight;
    // Counts the samples handed to the encoder so far, which is the next frame's timestamp because
    // the audio time base is one sample.
    int64_t audioPts = 0;
    bool headerWritten = false;
    bool finished = false;

    // Also cleans up after a constructor that threw halfway, so both the context and its file may
    // still be null. After a completed finish the file pointer is null again and only the context
    // is left to free.
    ~State() {
        if (format) {
            if (format->pb) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Sends one frame (or the flush signal) to an encoder and writes every packet it gives back.
    void encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        // A null frame puts the encoder into draining: it then gives back the packets it has held
        // and ends with end-of-file.
        check(avcodec_send_frame(codec, frame), "encoding");
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet.get());
            // EAGAIN means the encoder wants more input before its next packet, end-of-file that
            // it is fully drained. Both are normal ends here. Encoders may hold frames back, so
            // one frame can yield no packet or several.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return;
            }
            check(got, "encoding");
            // The muxer may replace the stream's time base when the header is written, so
            // timestamps must be converted. Tick 30 at 1/30 becomes 15,360 if the stream runs at
            // 1/15,360; both are one second.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The interleaved write holds packets back as needed to put sound and pictures into
            // time order.
            check(av_interleaved_write_frame(format, packet.get()), "writing");
        }
    }

    void openVideo() {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) {
            codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        }
        if (!codec) {
            throw Failure("no H.264 encoder is available");
        }
        video.reset(avcodec_alloc_context3(codec));
        video->width = settings.width;
        video->height = settings.height;
        // One tick is one frame, so a frame's index can serve directly as its timestamp.
        video->time_base = AVRational{1, settings.framesPerSecond};
        video->framerate = AVRational{settings.framesPerSecond, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->bit_rate = settings.videoBitRate;
        // At most two seconds between keyframes: 60 frames at 30 per second.
        video->gop_size = settings.framesPerSecond * 2;
        // MP4 keeps the codec's headers in the container, not in the packets. The encoder has to
        // know this before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        // A fast preset: the story is flat colour and soft gradients, and the export runs while the
        // window is open.
        av_opt_set(video->priv_data, "preset", "veryfast", 0);
        check(avcodec_open2(video.get(), codec, nullptr), "opening the video encoder");
        videoStream = avformat_new_stream(format, nullptr);
        if (!videoStream) {
            throw Failure("no video stream");
        }
        videoStream->time_base = video->time_base;
        // Copied after opening, because only then does the context hold the headers the encoder
        // produced.
        check(avcodec_parameters_from_context(videoStream->codecpar, video.get()), "video parameters");
        picture.reset(av_frame_alloc());
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        // Allocates from the format, width and height set above, so these must come first.
        check(av_frame_get_buffer(picture.get(), 0), "video frame");
        // Input and output have the same size, so the scaler only converts colours. QImage's RGB32
        // pixels lie in memory as blue, green, red and a filler byte on little-endian machines,
        // which matches BGRA.
        scaler.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width, settings.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler) {
            throw Failure("no colour converter");
        }
    }

    void openAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) {
            throw Failure("no AAC encoder is available");
        }
        audio.reset(avcodec_alloc_context3(codec));
        // Planar float: each channel has its own plane, which is why left and right are collected
        // apart.
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = settings.sampleRate;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = settings.audioBitRate;
        audio->time_base = AVRational{1, settings.sampleRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(avcodec_open2(audio.get(), codec, nullptr), "opening the audio encoder");
        audioStream = avformat_new_stream(format, nullptr);
        if (!audioStream) {
            throw Failure("no audio stream");
        }
        audioStream->time_base = audio->time_base;
        check(avcodec_parameters_from_context(audioStream->codecpar, audio.get()), "audio parameters");
    }

    // Encodes `count` pending frames of sound as one encoder frame.
    void encodeAudio(int count) {
        // A new frame each time, since the encoder may still hold a reference to the last one.
        sound.reset(av_frame_alloc());
        sound->format = audio->sample_fmt;
        sound->sample_rate = audio->sample_rate;
        sound->nb_samples = count;
        check(av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout), "audio layout");
        // Needs the sample format, sample count and channel layout from above to size the two
        // planes.
        check(av_frame_get_buffer(sound.get(), 0), "audio frame");
        const auto n = static_cast<size_t>(count);
        std::copy_n(pendingLeft.begin(), n, reinterpret_cast<float*>(sound->data[0]));
        std::copy_n(pendingRight.begin(), n, reinterpret_cast<float*>(sound->data[1]));
        // The caller must not ask for more than is pending; both copies and both erasures rely on
        // it.
        pendingLeft.erase(pendingLeft.begin(), pendingLeft.begin() + count);
        pendingRight.erase(pendingRight.begin(), pendingRight.begin() + count);
        // The timestamp is that of the frame's first sample, so it is taken before the count moves
        // on: 0, 1024, 2048 for frames of 1024.
        sound->pts = audioPts;
        audioPts += count;
        encode(audio.get(), audioStream, sound.get());
    }
};

WrappedVideoEncoder::WrappedVideoEncoder(const std::filesystem::path& path, const Settings& settings)
    : state_(std::make_unique<State>()) {
    // The encoders' own progress and statistics lines are not ours to print; failures reach the
    // caller as exceptions.
    av_log_set_level(AV_LOG_ERROR);
    state_->settings = settings;
    // The container is named outright, so the path's extension does not matter. If this or a later
    // step throws, the state already exists and its destructor releases what was built.
    check(avformat_alloc_output_context2(&state_->format, nullptr, "mp4", path.c_str()), "creating the file");
    state_->openVideo();
    if (settings.audio) {
        state_->openAudio();
    }
    // Opened after the encoders, so a missing encoder is reported before the file is created.
    check(avio_open(&state_->format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
    // Needs both streams in place, since the header describes them, and the open file to write to.
    check(avformat_write_header(state_->format, nullptr), "writing the header");
    state_->headerWritten = true;
}

// Defined here because the state is a complete type only in this source file. It does not drain
// the encoders or write the trailer.
WrappedVideoEncoder::~WrappedVideoEncoder() = default;

void WrappedVideoEncoder::addFrame(const QImage& image, int64_t index) {
    State& s = *state_;
    // The scaler was built for this exact size and pixel layout and would read the image's memory
    // by them, so a mismatch is refused first.
    if (image.width() != s.settings.width || image.height() != s.settings.height ||
        image.format() != QImage::Format_RGB32) {
        throw Failure("a frame has the wrong size or format");
    }
    // The encoder may still refer to the previous picture's buffer; this gives the frame a fresh
    // one in that case, so that the picture is not overwritten.
    check(av_frame_make_writable(s.picture.get()), "video frame");
    const uint8_t* source[1] = {image.constBits()};
    // The byte length of a row is passed on, so any padding at row ends is skipped.
    const int stride[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(s.scaler.get(), source, stride, 0, image.height(), s.picture->data, s.picture->linesize);
    s.picture->pts = index;
    s.encode(s.video.get(), s.videoStream, s.picture.get());
}

void WrappedVideoEncoder::addAudio(std::span<const int16_t> interleaved) {
    State& s = *state_;
    if (!s.audio) {
        return;
    }
    // Stops before an unpaired last sample, which is dropped; a frame split over two calls is
    // therefore not joined.
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        // Scales to -1 up to just under 1: -32768 becomes -1.0 and 16384 becomes 0.5.
        s.pendingLeft.push_back(static_cast<float>(interleaved[i]) / 32768.0f);
        s.pendingRight.push_back(static_cast<float>(interleaved[i + 1]) / 32768.0f);
    }
    // A frame size of 0 means the encoder takes any count, and 1024 is used then. With 2,500
    // samples pending, two frames of 1024 go out and 452 wait for the next call or for finish.
    const int frameSize = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
    while (s.pendingLeft.size() >= static_cast<size_t>(frameSize)) {
        s.encodeAudio(frameSize);
    }
}

// A second call after success does nothing. The flag is set last, so a call that threw does not
// count as finished.
void WrappedVideoEncoder::finish() {
    State& s = *state_;
    if (s.finished) {
        return;
    }
    s.encode(s.video.get(), s.videoStream, nullptr);
    if (s.audio) {
        // The rest is shorter than a full frame, which an encoder accepts only as its last one, so
        // it goes out just before the flush.
        if (!s.pendingLeft.empty()) {
            s.encodeAudio(static_cast<int>(s.pendingLeft.size()));
        }
        s.encode(s.audio.get(), s.audioStream, nullptr);
    }
    // Must follow the last packet of both streams and come before the file is closed.
    check(av_write_trailer(s.format), "finishing the file");
    // Also nulls the file pointer, so the state's destructor does not close it again.
    check(avio_closep(&s.format->pb), "closing the file");
    s.finished = true;
}

std::string WrappedVideoEncoder::videoEncoderName() const {
    return state_->video && state_->video->codec ? state_->video->codec->name : "";
}

} // namespace tw::detail
