// The pictures of one video stream, measured one after the other as the decoder shows
// them: black and frozen stretches, flashes, and levels outside the legal ranges. Memory
// stays flat with the stream's length: two pictures are kept, and the rows of the
// picture series only when asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/flash_tracker.h"
#include "picture/picture_decoder.h"
#include "picture/picture_measures.h"

// The thresholds of ffmpeg's blackdetect and freezedetect unless the profile sets them.
struct PictureSettings {
    double blackThresholdPercent = 10;  // a pixel is black up to this share of the luma range
    double blackMinSeconds = 2;         // a black segment inside the spot lasts this long
    double freezeMinSeconds = 2;        // and a frozen one
    bool keepRows = false;              // the series of every picture's figures
};

// A picture is black when this share of its pixels is (blackdetect's default).
constexpr double kBlackPictureShare = 0.98;
// A picture is frozen when it differs from the first of its still by no more than
// -60 dB of noise (freezedetect's default).
constexpr double kFreezeNoise = 0.001;

// One picture's figures, in display order.
struct PictureRow {
    uint32_t picture = 0;  // 1-based
    double seconds = 0;
    double meanLuma = 0;
    double blackPercent = 0;
    double difference = 0;  // from the picture before, as freezedetect measures it
    int flashes = 0;        // in the second that ends with it
    int redFlashes = 0;
    double lumaOutOfRangePercent = 0;
    double gamutErrorPercent = 0;

    bool operator==(const PictureRow&) const = default;
};

// Black or frozen pictures one after the other.
struct Stretch {
    uint32_t pictures = 0;
    double seconds = 0;
    double atSeconds = 0;

    bool operator==(const Stretch&) const = default;
};

struct Segments {
    uint32_t count = 0;  // of at least the minimum length
    Stretch longest;

    bool operator==(const Segments&) const = default;
};

// The share of a picture's pixels, and the worst picture.
struct PixelShare {
    double percent = 0;  // of every pixel of the stream
    uint32_t worstPicture = 0;
    double worstPercent = 0;

    bool operator==(const PixelShare&) const = default;
};

struct PictureFigures {
    uint32_t pictures = 0;  // decoded
    uint32_t decodeErrors = 0;
    double seconds = 0;
    ColourMatrix matrix = ColourMatrix::Bt601;  // of the first picture
    Stretch blackHead;
    Stretch blackTail;
    Segments blackSegments;  // inside the spot: not at its head or tail
    Segments freezeSegments;
    FlashFigures luminanceFlashes;
    FlashFigures redFlashes;
    PixelShare lumaOutOfRange;
    PixelShare gamutErrors;
    std::vector<PictureRow> rows;  // when asked for

    bool operator==(const PictureFigures&) const = default;
};

class PictureAnalysis {
  public:
    explicit PictureAnalysis(const PictureSettings& settings);

    void Add(const DecodedPicture& picture);
    // After the last picture: the stretches still open end with the stream.
    PictureFigures Finish(uint32_t decodeErrors);

  private:
    // A copy of a picture's planes, for the next pictures to be compared with.
    struct KeptPicture {
        std::vector<uint8_t> bytes;
        PictureView view;
        bool black = false;
        double seconds = 0;
        double duration = 0;
        void Take(const DecodedPicture& picture, bool isBlack);
    };

    void FollowBlack(bool black, const DecodedPicture& picture);
    void FollowFreeze(bool frozen, const DecodedPicture& picture);
    void EndBlackStretch();
    void EndFreezeStretch();
    static void Count(PixelShare& share, uint64_t& total, uint32_t count, uint32_t pixels,
                      uint32_t picture);

    PictureSettings settings_;
    int blackLumaMax_;
    PictureFigures figures_;
    FlashTracker flashTracker_;
    FlashCounter luminanceCounter_;
    FlashCounter redCounter_;
    KeptPicture previous_;
    KeptPicture stillStart_;  // the first picture of the still being followed
    bool previousIsStillStart_ = false;
    Stretch black_;         // the black pictures up to the latest
    Stretch frozen_;        // the still up to the latest, its first picture included
    bool headOpen_ = true;  // every picture so far was black
    uint64_t pixels_ = 0;
    uint64_t lumaOutOfRange_ = 0;
    uint64_t gamutErrors_ = 0;
};
