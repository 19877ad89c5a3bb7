// Black, freeze, flash and level figures of a stream's pictures.
#include "picture/picture_analysis.h"

#include <algorithm>
#include <cstring>

namespace {

// Lengths are sums of frame periods: a stretch of exactly the minimum length counts.
constexpr double kLengthSlack = 1e-6;

// A zero whole gives 0 rather than a division by zero, e.g. for a picture with no pixels or a
// stream with none.
double Percent(uint64_t part, uint64_t whole) {
    return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

// A stretch counts only if it reaches minSeconds within the slack, so 1.9999995 s counts against a
// 2 s minimum. longest is replaced only by a strictly longer stretch, so the first of equal length
// stays.
void CountSegment(Segments& segments, const Stretch& stretch, double minSeconds) {
    if (stretch.seconds + kLengthSlack < minSeconds) return;
    ++segments.count;
    if (stretch.seconds > segments.longest.seconds) segments.longest = stretch;
}

// The first picture fixes the start. The length then runs to the end of the newest picture:
// pictures at 0 and 0.04 s lasting 0.04 s give 0.08 s.
void Extend(Stretch& stretch, double atSeconds, double duration) {
    if (stretch.pictures == 0) stretch.atSeconds = atSeconds;
    ++stretch.pictures;
    stretch.seconds = atSeconds + duration - stretch.atSeconds;
}

}  // namespace

// Each plane is copied row by row into one buffer with its rows packed width bytes apart. The kept
// view therefore no longer points into the decoder's memory, while the view's other fields are
// taken from the picture.
void PictureAnalysis::KeptPicture::Take(const DecodedPicture& picture, bool isBlack) {
    const PictureView& from = picture.view;
    auto size = [](const PlaneView& plane) {
        return static_cast<size_t>(plane.width) * static_cast<size_t>(plane.height);
    };
    bytes.resize(size(from.y) + size(from.cb) + size(from.cr));
    uint8_t* to = bytes.data();
    auto copy = [&to](const PlaneView& plane) {
        PlaneView kept{to, plane.width, plane.width, plane.height};
        for (int row = 0; row < plane.height; ++row) {
            std::memcpy(to, plane.Row(row), static_cast<size_t>(plane.width));
            to += plane.width;
        }
        return kept;
    };
    view = from;
    view.y = copy(from.y);
    view.cb = copy(from.cb);
    view.cr = copy(from.cr);
    black = isBlack;
    seconds = picture.seconds;
    duration = picture.duration;
}

PictureAnalysis::PictureAnalysis(const PictureSettings& settings)
    : settings_(settings), blackLumaMax_(BlackLumaMax(settings.blackThresholdPercent)) {}

void PictureAnalysis::Add(const DecodedPicture& picture) {
    const PictureView& view = picture.view;
    // Pictures are numbered from 1. The first picture's matrix is the one reported for the stream.
    uint32_t number = ++figures_.pictures;
    if (number == 1) figures_.matrix = view.matrix;
    PictureLevels levels = MeasureLevels(view, blackLumaMax_);
    // A picture with no pixels is never black.
    bool black = levels.pixels > 0 && levels.blackPixels >= kBlackPictureShare * levels.pixels;
    double difference = number > 1 ? PictureDifference(previous_.view, view) : 0;
    // When the previous picture is the still's start, difference already compares against it, so
    // the second measure is skipped.
    double fromStill = previousIsStillStart_ || number == 1
                           ? difference
                           : PictureDifference(stillStart_.view, view);
    // The first picture can never be frozen.
    bool frozen = number > 1 && fromStill <= kFreezeNoise;
    // These come before the Take calls below: FollowFreeze reads stillStart_ as the still that may
    // just have ended.
    FollowBlack(black, picture);
    FollowFreeze(frozen, picture);
    if (frozen) {
        previous_.Take(picture, black);
        previousIsStillStart_ = false;
    } else {
        // A picture that moved starts the next still.
        stillStart_.Take(picture, black);
        previousIsStillStart_ = true;
    }
    // After a move, previous_ borrows stillStart_'s view instead of a second copy. Only
    // previous_.view is read later.
    if (previousIsStillStart_) previous_.view = stillStart_.view;

    FlashStep step = flashTracker_.Track(view);
    int flashes = luminanceCounter_.Add(picture.seconds, picture.duration, step.luminance);
    int redFlashes = redCounter_.Add(picture.seconds, picture.duration, step.red);
    pixels_ += levels.pixels;
    Count(figures_.lumaOutOfRange, lumaOutOfRange_, levels.lumaOutOfRange, levels.pixels, number);
    Count(figures_.gamutErrors, gamutErrors_, levels.gamutErrors, levels.pixels, number);
    // Runs to the end of the newest picture.
    figures_.seconds = picture.seconds + picture.duration;
    // The totals and worst shares above are kept even when rows are not.
    if (!settings_.keepRows) return;
    figures_.rows.push_back({number, picture.seconds, levels.meanLuma,
                             Percent(levels.blackPixels, levels.pixels), difference, flashes,
                             redFlashes, Percent(levels.lumaOutOfRange, levels.pixels),
                             Percent(levels.gamutErrors, levels.pixels)});
}

// The whole-stream total feeds Finish's percent. The worst picture is the first one with the
// highest share, since ties don't replace it.
void PictureAnalysis::Count(PixelShare& share, uint64_t& total, uint32_t count, uint32_t pixels,
                            uint32_t picture) {
    total += count;
    double percent = Percent(count, pixels);
    if (percent > share.worstPercent) {
        share.worstPercent = percent;
        share.worstPicture = picture;
    }
}

void PictureAnalysis::FollowBlack(bool black, const DecodedPicture& picture) {
    if (black) {
        Extend(black_, picture.seconds, picture.duration);
        return;
    }
    // Once a picture is not black, no later stretch can be the head.
    EndBlackStretch();
    headOpen_ = false;
}

// A stretch that ends before the last picture: the head when it began with the first.
void PictureAnalysis::EndBlackStretch() {
    // A head stretch is stored as blackHead and, whatever its length, is not counted among the
    // segments.
    if (black_.pictures == 0) return;
    if (headOpen_) {
        figures_.blackHead = black_;
    } else {
        CountSegment(figures_.blackSegments, black_, settings_.blackMinSeconds);
    }
    black_ = {};
}

void PictureAnalysis::FollowFreeze(bool frozen, const DecodedPicture& picture) {
    if (!frozen) {
        EndFreezeStretch();
        return;
    }
    // The still began with the picture the others are compared with.
    if (frozen_.pictures == 0) Extend(frozen_, stillStart_.seconds, stillStart_.duration);
    Extend(frozen_, picture.seconds, picture.duration);
}

// Black pictures that do not change are black, not frozen.
void PictureAnalysis::EndFreezeStretch() {
    // The stretch is dropped when the still's start picture was black.
    if (frozen_.pictures > 0 && !stillStart_.black) {
        CountSegment(figures_.freezeSegments, frozen_, settings_.freezeMinSeconds);
    }
    frozen_ = {};
}

// A black stretch open at the end becomes the tail, and also the head when it began with the first
// picture. Neither counts as a segment. An open freeze is closed and counted. figures_ is moved
// out.
PictureFigures PictureAnalysis::Finish(uint32_t decodeErrors) {
    if (black_.pictures > 0) {
        figures_.blackTail = black_;
        if (headOpen_) figures_.blackHead = black_;
    }
    EndFreezeStretch();
    figures_.decodeErrors = decodeErrors;
    figures_.luminanceFlashes = luminanceCounter_.Figures();
    figures_.redFlashes = redCounter_.Figures();
    figures_.lumaOutOfRange.percent = Percent(lumaOutOfRange_, pixels_);
    figures_.gamutErrors.percent = Percent(gamutErrors_, pixels_);
    return std::move(figures_);
}
