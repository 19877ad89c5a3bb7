// The MPEG-2 video decoder over libavcodec.
#include "picture/picture_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <mutex>

namespace {

// libavcodec tells of damaged data on standard error; the report says what matters.
void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Without a sequence display extension ISO/IEC 13818-2 (6.3.6) assumes BT.709; standard
// definition material without one is BT.601 in practice.
constexpr int kLargestSdHeight = 576;

ColourMatrix MatrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709:
        case AVCOL_SPC_SMPTE240M:
            return ColourMatrix::Bt709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_FCC:
            return ColourMatrix::Bt601;
        default:
            return frame.height > kLargestSdHeight ? ColourMatrix::Bt709 : ColourMatrix::Bt601;
    }
}

PlaneView PlaneOf(const AVFrame& frame, int plane, int width, int height) {
    return {frame.data[plane], frame.linesize[plane], width, height};
}

}  // namespace

struct PictureDecoder::Codec {
    explicit Codec(PictureSink s) : sink(std::move(s)) {}
    ~Codec() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_parser_close(parser);
        avcodec_free_context(&context);
    }

    bool Open() {
        QuietLibraryLog();
        const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
        if (!decoder) return false;
        parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
        context = avcodec_alloc_context3(decoder);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!parser || !context || !frame || !packet) return false;
        // One thread: the other streams' passes and the reading have the other cores.
        context->thread_count = 1;
        return avcodec_open2(context, decoder, nullptr) == 0;
    }

    void Parse(const uint8_t* data, int size) {
        do {
            int used = av_parser_parse2(parser, context, &packet->data, &packet->size, data, size,
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) return;
            data += used;
            size -= used;
            if (packet->size > 0) Decode(packet);
        } while (size > 0);
    }

    void Decode(const AVPacket* p) {
        if (avcodec_send_packet(context, p) < 0) ++errors;
        while (avcodec_receive_frame(context, frame) == 0) {
            Deliver();
            av_frame_unref(frame);
        }
    }

    // 8-bit planar Y′CbCr only: MPEG-2 video has nothing else.
    void Deliver() {
        const AVPixFmtDescriptor* format =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        if (!format || format->nb_components < 3 || format->comp[0].depth != 8 ||
            (format->flags & AV_PIX_FMT_FLAG_RGB)) {
            ++errors;
            return;
        }
        if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++errors;
        DecodedPicture picture;
        int sx = format->log2_chroma_w;
        int sy = format->log2_chroma_h;
        int chromaWidth = AV_CEIL_RSHIFT(frame->width, sx);
        int chromaHeight = AV_CEIL_RSHIFT(frame->height, sy);
        picture.view = {PlaneOf(*frame, 0, frame->width, frame->height),
                        PlaneOf(*frame, 1, chromaWidth, chromaHeight),
                        PlaneOf(*frame, 2, chromaWidth, chromaHeight),
                        sx,
                        sy,
                        MatrixOf(*frame)};
        // Times from whole field periods, so that they add up exactly: repeat_pict counts
        // the fields shown beyond two (ISO/IEC 13818-2, 6.3.10: a repeated field shows a
        // frame for three field periods).
        AVRational rate = context->framerate;
        if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
        auto secondsAt = [rate](uint64_t fields) {
            return static_cast<double>(fields) * rate.den / (2.0 * rate.num);
        };
        uint64_t shown = 2 + static_cast<uint64_t>(std::max(0, frame->repeat_pict));
        picture.seconds = secondsAt(fields);
        fields += shown;
        picture.duration = secondsAt(fields) - picture.seconds;
        sink(picture);
    }

    PictureSink sink;
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint64_t fields = 0;  // field periods shown before the next picture
    uint32_t errors = 0;
};

PictureDecoder::PictureDecoder(PictureSink sink)
    : codec_(std::make_unique<Codec>(std::move(sink))) {
    if (!codec_->Open()) codec_.reset();
}

PictureDecoder::~PictureDecoder() = default;

bool PictureDecoder::Ready() const { return codec_ != nullptr; }

void PictureDecoder::Feed(std::span<const uint8_t> bytes) {
    if (!codec_ || bytes.empty()) return;
    codec_->Parse(bytes.data(), static_cast<int>(bytes.size()));
}

void PictureDecoder::Finish() {
    if (!codec_) return;
    // The parser holds the last picture until it knows that picture has ended.
    codec_->Parse(nullptr, 0);
    codec_->Decode(nullptr);
}

uint32_t PictureDecoder::Errors() const { return codec_ ? codec_->errors : 0; }
