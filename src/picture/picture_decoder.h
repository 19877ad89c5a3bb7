// MPEG-2 video decoded with libavcodec, fed the elementary stream's bytes as the video walk
// reads them: every picture comes out in display order, handed over while the decoder
// holds it. Pictures are not kept: the decoder holds the few it needs as references.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "picture/picture_view.h"

struct DecodedPicture {
    PictureView view;
    double seconds = 0;   // display time before it, from the first picture
    double duration = 0;  // seconds it is shown for, a repeated field included
};

// Why this process cannot decode pictures ("libavcodec.so.59 could not be loaded"); empty
// when it can.
std::string PictureDecoderProblem();

class PictureDecoder {
  public:
    using PictureSink = std::function<void(const DecodedPicture&)>;

    explicit PictureDecoder(PictureSink sink);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // False when libavcodec has no MPEG-2 video decoder or no memory for one.
    bool Ready() const;
    // The next bytes of the elementary stream.
    void Feed(std::span<const uint8_t> bytes);
    // The stream has ended: the pictures still held come out.
    void Finish();
    // Pictures the decoder could not decode (damaged or missing data).
    uint32_t Errors() const;

  private:
    struct Codec;
    std::unique_ptr<Codec> codec_;
};
