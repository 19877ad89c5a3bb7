// The MPEG-2 video decoder over libavcodec, loaded only by a run that decodes pictures:
// libavcodec brings a hundred libraries with it, whose loading would cost every other run
// (and every worker of a batch) several milliseconds.
#include "picture/picture_decoder.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The library's functions this decoder calls, typed as its headers declare them.
struct Avcodec {
    decltype(&avcodec_find_decoder) findDecoder;
    decltype(&av_parser_init) parserInit;
    decltype(&av_parser_parse2) parserParse;
    decltype(&av_parser_close) parserClose;
    decltype(&avcodec_alloc_context3) allocContext;
    decltype(&avcodec_open2) open;
    decltype(&avcodec_free_context) freeContext;
    decltype(&avcodec_send_packet) sendPacket;
    decltype(&avcodec_receive_frame) receiveFrame;
    decltype(&av_packet_alloc) packetAlloc;
    decltype(&av_packet_free) packetFree;
    decltype(&av_frame_alloc) frameAlloc;
    decltype(&av_frame_unref) frameUnref;
    decltype(&av_frame_free) frameFree;
    decltype(&av_pix_fmt_desc_get) pixelFormat;
    decltype(&av_log_set_level) setLogLevel;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// libavcodec's functions, or why they cannot be had.
struct LoadedAvcodec {
    const Avcodec* functions = nullptr;
    std::string problem;
};

LoadedAvcodec Load() {
    void* codec = dlopen(ZEMBRA_AVCODEC_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!codec) return {nullptr, ZEMBRA_AVCODEC_SONAME " could not be loaded"};
    void* util = dlopen(ZEMBRA_AVUTIL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!util) return {nullptr, ZEMBRA_AVUTIL_SONAME " could not be loaded"};
    static Avcodec av;
    bool bound = Bind(codec, "avcodec_find_decoder", av.findDecoder) &&
                 Bind(codec, "av_parser_init", av.parserInit) &&
                 Bind(codec, "av_parser_parse2", av.parserParse) &&
                 Bind(codec, "av_parser_close", av.parserClose) &&
                 Bind(codec, "avcodec_alloc_context3", av.allocContext) &&
                 Bind(codec, "avcodec_open2", av.open) &&
                 Bind(codec, "avcodec_free_context", av.freeContext) &&
                 Bind(codec, "avcodec_send_packet", av.sendPacket) &&
                 Bind(codec, "avcodec_receive_frame", av.receiveFrame) &&
                 Bind(codec, "av_packet_alloc", av.packetAlloc) &&
                 Bind(codec, "av_packet_free", av.packetFree) &&
                 Bind(util, "av_frame_alloc", av.frameAlloc) &&
                 Bind(util, "av_frame_unref", av.frameUnref) &&
                 Bind(util, "av_frame_free", av.frameFree) &&
                 Bind(util, "av_pix_fmt_desc_get", av.pixelFormat) &&
                 Bind(util, "av_log_set_level", av.setLogLevel);
    if (!bound) return {nullptr, ZEMBRA_AVCODEC_SONAME " lacks a function the decoding needs"};
    if (!av.findDecoder(AV_CODEC_ID_MPEG2VIDEO)) {
        return {nullptr, ZEMBRA_AVCODEC_SONAME " has no MPEG-2 video decoder"};
    }
    av.setLogLevel(AV_LOG_QUIET);
    return {&av, ""};
}

// Loaded once for the process, with the libavutil it depends on. libavcodec tells of
// damaged data on standard error: the report says what matters, so it is told to be quiet.
const LoadedAvcodec& LoadAvcodec() {
    static const LoadedAvcodec loaded = Load();
    return loaded;
}

// Three 8-bit planes, Y′, Cb and Cr in that order: what the measures read, and what the
// software MPEG-2 decoder gives (4:2:0, 4:2:2 or 4:4:4).
bool IsPlanarYCbCr8(const AVPixFmtDescriptor* format) {
    if (!format || format->nb_components < 3) return false;
    if (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)) {
        return false;
    }
    if (!(format->flags & AV_PIX_FMT_FLAG_PLANAR)) return false;
    for (int c = 0; c < 3; ++c) {
        if (format->comp[c].depth != 8 || format->comp[c].plane != c) return false;
    }
    return true;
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
    Codec(const Avcodec& library, PictureSink s) : av(library), sink(std::move(s)) {}
    ~Codec() {
        av.packetFree(&packet);
        av.frameFree(&frame);
        if (parser) av.parserClose(parser);
        av.freeContext(&context);
    }

    bool Open() {
        const AVCodec* decoder = av.findDecoder(AV_CODEC_ID_MPEG2VIDEO);
        if (!decoder) return false;
        parser = av.parserInit(AV_CODEC_ID_MPEG2VIDEO);
        context = av.allocContext(decoder);
        frame = av.frameAlloc();
        packet = av.packetAlloc();
        if (!parser || !context || !frame || !packet) return false;
        // One thread: the other streams' passes and the reading have the other cores.
        context->thread_count = 1;
        return av.open(context, decoder, nullptr) == 0;
    }

    void Parse(const uint8_t* data, int size) {
        do {
            int used = av.parserParse(parser, context, &packet->data, &packet->size, data, size,
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) return;
            data += used;
            size -= used;
            if (packet->size > 0) {
                // The parser has read this picture's headers: its frame rate, numbered with
                // the packet, goes with the picture the decoder lets out for it, however
                // late (reordering, a slate joined to a spot at another rate).
                packet->pts = static_cast<int64_t>(packets);
                packetRates[packets % kRatesKept] = context->framerate;
                ++packets;
                Decode(packet);
            }
        } while (size > 0);
    }

    void Decode(const AVPacket* p) {
        if (av.sendPacket(context, p) < 0) ++errors;
        while (av.receiveFrame(context, frame) == 0) {
            Deliver();
            av.frameUnref(frame);
        }
    }

    // 8-bit planar Y′CbCr only: MPEG-2 video has nothing else.
    void Deliver() {
        const AVPixFmtDescriptor* format =
            av.pixelFormat(static_cast<AVPixelFormat>(frame->format));
        if (!IsPlanarYCbCr8(format)) {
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
        // frame for three field periods). A sequence of another frame rate (a slate joined
        // to a spot) counts its fields from where the one before ended.
        AVRational rate = RateOf(*frame);
        if (!IsRate(rate)) rate = {25, 1};
        if (av_cmp_q(rate, fieldRate) != 0) {
            baseSeconds = SecondsAt(fields);
            fields = 0;
            fieldRate = rate;
        }
        uint64_t shown = 2 + static_cast<uint64_t>(std::max(0, frame->repeat_pict));
        picture.seconds = SecondsAt(fields);
        fields += shown;
        picture.duration = SecondsAt(fields) - picture.seconds;
        sink(picture);
    }

    const Avcodec& av;
    PictureSink sink;
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Display time before the next picture: the seconds up to the last change of frame
    // rate, and the field periods since at that rate.
    double SecondsAt(uint64_t fieldsAtRate) const {
        return baseSeconds +
               static_cast<double>(fieldsAtRate) * fieldRate.den / (2.0 * fieldRate.num);
    }
    static bool IsRate(AVRational rate) { return rate.num > 0 && rate.den > 0; }

    // The frame rate of the packet the frame came from, while it is still kept.
    AVRational RateOf(const AVFrame& decoded) const {
        int64_t number = decoded.pts;
        bool kept = number != AV_NOPTS_VALUE && number >= 0 &&
                    static_cast<uint64_t>(number) < packets &&
                    packets - static_cast<uint64_t>(number) <= kRatesKept;
        return kept ? packetRates[static_cast<uint64_t>(number) % kRatesKept] : context->framerate;
    }

    // Far more than the pictures a decoder holds back.
    static constexpr uint64_t kRatesKept = 64;
    std::array<AVRational, kRatesKept> packetRates{};
    uint64_t packets = 0;
    double baseSeconds = 0;
    uint64_t fields = 0;
    AVRational fieldRate = {25, 1};
    uint32_t errors = 0;
    std::vector<uint8_t> padded;  // the bytes being parsed, with the parser's padding
};

PictureDecoder::PictureDecoder(PictureSink sink) {
    const Avcodec* library = LoadAvcodec().functions;
    if (!library) return;
    codec_ = std::make_unique<Codec>(*library, std::move(sink));
    if (!codec_->Open()) codec_.reset();
}

PictureDecoder::~PictureDecoder() = default;

bool PictureDecoder::Ready() const { return codec_ != nullptr; }

void PictureDecoder::Feed(std::span<const uint8_t> bytes) {
    if (!codec_ || bytes.empty()) return;
    // libavcodec's parser reads AV_INPUT_BUFFER_PADDING_SIZE bytes past its input: the
    // payload is handed over in a copy followed by as many zero bytes.
    std::vector<uint8_t>& padded = codec_->padded;
    padded.assign(bytes.begin(), bytes.end());
    padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    codec_->Parse(padded.data(), static_cast<int>(bytes.size()));
}

void PictureDecoder::Finish() {
    if (!codec_) return;
    // The parser holds the last picture until it knows that picture has ended.
    codec_->Parse(nullptr, 0);
    codec_->Decode(nullptr);
}

std::string PictureDecoderProblem() { return LoadAvcodec().problem; }

uint32_t PictureDecoder::Errors() const { return codec_ ? codec_->errors : 0; }
