// Flash transitions and their count over one-second windows.
#include "picture/flash_tracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "picture/picture_measures.h"

namespace {

constexpr double kWhiteLuminance = 200;  // cd/m² of the guidance's display
constexpr double kDisplayGamma = 2.4;
constexpr double kRedScale = 320;
// Times are sums of frame periods: a transition exactly one second before a picture has
// left its window.
constexpr double kTimeSlack = 1e-6;

// Linear light of a normalised R′, G′, B′ or Y′ value, on the guidance's display.
double Linear(double value) { return std::pow(std::clamp(value, 0.0, 1.0), kDisplayGamma); }

const std::array<float, 256>& LuminanceOfLuma() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int code = 0; code < 256; ++code) t[code] = static_cast<float>(DisplayLuminance(code));
        return t;
    }();
    return table;
}

// Linear light of normalised values in steps of 1/1024.
constexpr int kLinearSteps = 1024;
const std::array<float, kLinearSteps + 1>& LinearTable() {
    static const std::array<float, kLinearSteps + 1> table = [] {
        std::array<float, kLinearSteps + 1> t{};
        for (int i = 0; i <= kLinearSteps; ++i) {
            t[i] = static_cast<float>(Linear(static_cast<double>(i) / kLinearSteps));
        }
        return t;
    }();
    return table;
}

float LinearOf(float value) {
    float clamped = std::clamp(value, 0.0f, 1.0f);
    return LinearTable()[static_cast<size_t>(clamped * kLinearSteps + 0.5f)];
}

struct MatrixFactors {
    float redFromCr, blueFromCb, greenFromCb, greenFromCr;
};

MatrixFactors FactorsOf(ColourMatrix matrix) {
    double kr = matrix == ColourMatrix::Bt709 ? 0.2126 : 0.299;
    double kb = matrix == ColourMatrix::Bt709 ? 0.0722 : 0.114;
    double kg = 1 - kr - kb;
    return {static_cast<float>(2 * (1 - kr)), static_cast<float>(2 * (1 - kb)),
            static_cast<float>(-2 * kb * (1 - kb) / kg),
            static_cast<float>(-2 * kr * (1 - kr) / kg)};
}

// (R - G - B) × 320 of an area that is a saturated red, else 0. Where Cr is at most
// neutral, R′ is no more than Y′, a weighted mean of R′, G′ and B′: never the 80 % share.
float RedValue(float luma, uint8_t cb, uint8_t cr, const MatrixFactors& f) {
    if (cr <= 128) return 0;
    float y = (luma - kLumaBlack) / kLumaSteps;
    float u = (cb - 128) / 224.0f;
    float v = (cr - 128) / 224.0f;
    float r = LinearOf(y + f.redFromCr * v);
    float g = LinearOf(y + f.greenFromCb * u + f.greenFromCr * v);
    float b = LinearOf(y + f.blueFromCb * u);
    float sum = r + g + b;
    if (sum <= 0 || r < kRedShareSaturated * sum) return 0;
    return std::max(0.0f, (r - g - b) * static_cast<float>(kRedScale));
}

// Areas of this many luma pixels a side are followed on their own: fine enough for a
// quarter of the screen, coarse enough to cost little beside the decoding.
constexpr int kAreaSide = 8;

// Sums of one plane's samples over each area: the rows of an area's height are added
// column by column first (a loop the compiler vectorises), then each area's columns.
void SumAreas(const PlaneView& plane, int shiftX, int shiftY, int columns, int rows,
              std::vector<uint32_t>& sums) {
    int sideX = std::max(1, kAreaSide >> shiftX);
    int sideY = std::max(1, kAreaSide >> shiftY);
    sums.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    std::vector<uint16_t> columnSums(static_cast<size_t>(plane.width));
    for (int row = 0; row < rows; ++row) {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        int last = std::min(plane.height, (row + 1) * sideY);
        for (int y = row * sideY; y < last; ++y) {
            const uint8_t* samples = plane.Row(y);
            for (int x = 0; x < plane.width; ++x) {
                columnSums[static_cast<size_t>(x)] =
                    static_cast<uint16_t>(columnSums[static_cast<size_t>(x)] + samples[x]);
            }
        }
        uint32_t* out = &sums[static_cast<size_t>(row) * static_cast<size_t>(columns)];
        for (int column = 0; column < columns; ++column) {
            int first = column * sideX;
            int end = std::min(plane.width, first + sideX);
            uint32_t sum = 0;
            for (int x = first; x < end; ++x) sum += columnSums[static_cast<size_t>(x)];
            out[column] = sum;
        }
    }
}

// Samples of a plane, subsampled by `shift`, in the area at `index` along one side.
int SamplesInArea(int planeSize, int shift, int index) {
    int side = std::max(1, kAreaSide >> shift);
    return std::clamp(planeSize - index * side, 1, side);
}

uint32_t Mean(uint32_t sum, uint32_t count) { return (sum + count / 2) / count; }

}  // namespace

double DisplayLuminance(double luma) {
    return kWhiteLuminance * Linear((luma - kLumaBlack) / kLumaSteps);
}

int FlashTracker::Area::Follow(size_t i, float value, float change, float darkerBelow) {
    float& last = extreme[i];
    int8_t& way = direction[i];
    bool darkEnough = std::min(last, value) < darkerBelow;
    if (value - last >= change && way != 1 && darkEnough) {
        way = 1;
        last = value;
        return 1;
    }
    if (last - value >= change && way != -1 && darkEnough) {
        way = -1;
        last = value;
        return -1;
    }
    // Still going the way of the last turn: the extreme moves with it.
    if ((way == 1 && value > last) || (way == -1 && value < last)) last = value;
    return 0;
}

int FlashTracker::PictureTransition(uint32_t up, uint32_t down, size_t pixels) {
    double limit = kFlashAreaShare * static_cast<double>(pixels);
    bool brighter = up > limit;
    bool darker = down > limit;
    if (brighter && darker) return kBothWays;
    if (brighter) return 1;
    if (darker) return -1;
    return 0;
}

FlashStep FlashTracker::Track(const PictureView& picture) {
    int width = picture.y.width;
    int height = picture.y.height;
    if (width <= 0 || height <= 0 || picture.cb.width <= 0 || picture.cb.height <= 0) return {};
    int columns = (width + kAreaSide - 1) / kAreaSide;
    int rows = (height + kAreaSide - 1) / kAreaSide;
    auto areas = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    bool restart = width != width_ || height != height_;
    if (restart) {
        width_ = width;
        height_ = height;
        for (Area* area : {&luminance_, &red_}) {
            area->extreme.assign(areas, 0);
            area->direction.assign(areas, 0);
        }
    }
    int sx = picture.chromaShiftX;
    int sy = picture.chromaShiftY;
    SumAreas(picture.y, 0, 0, columns, rows, lumaSums_);
    SumAreas(picture.cb, sx, sy, columns, rows, cbSums_);
    SumAreas(picture.cr, sx, sy, columns, rows, crSums_);
    const auto& luminanceOf = LuminanceOfLuma();
    MatrixFactors factors = FactorsOf(picture.matrix);
    float luminanceChange = static_cast<float>(kFlashLuminanceChange);
    float darkerBelow = static_cast<float>(kFlashDarkerBelow);
    // A red transition is a change of more than 20.
    float redChange = std::nextafter(static_cast<float>(kRedChange), 1e9f);
    float anyLevel = std::numeric_limits<float>::infinity();
    // Pixels of the areas that turned, each way, of luminance and of red.
    uint32_t up[2] = {0, 0};
    uint32_t down[2] = {0, 0};
    for (int row = 0; row < rows; ++row) {
        int lumaRows = std::min(kAreaSide, height - row * kAreaSide);
        int chromaRows = SamplesInArea(picture.cb.height, sy, row);
        for (int column = 0; column < columns; ++column) {
            size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) +
                       static_cast<size_t>(column);
            auto pixels =
                static_cast<uint32_t>(std::min(kAreaSide, width - column * kAreaSide) * lumaRows);
            auto chroma =
                static_cast<uint32_t>(SamplesInArea(picture.cb.width, sx, column) * chromaRows);
            uint32_t luma = Mean(lumaSums_[i], pixels);
            float luminance = luminanceOf[luma];
            float red = RedValue(static_cast<float>(lumaSums_[i]) / static_cast<float>(pixels),
                                 static_cast<uint8_t>(Mean(cbSums_[i], chroma)),
                                 static_cast<uint8_t>(Mean(crSums_[i], chroma)), factors);
            if (restart) {
                luminance_.extreme[i] = luminance;
                red_.extreme[i] = red;
                continue;
            }
            int l = luminance_.Follow(i, luminance, luminanceChange, darkerBelow);
            int r = red_.Follow(i, red, redChange, anyLevel);
            up[0] += l > 0 ? pixels : 0;
            down[0] += l < 0 ? pixels : 0;
            up[1] += r > 0 ? pixels : 0;
            down[1] += r < 0 ? pixels : 0;
        }
    }
    if (restart) return {};
    auto all = static_cast<size_t>(width) * static_cast<size_t>(height);
    return {PictureTransition(up[0], down[0], all), PictureTransition(up[1], down[1], all)};
}

int FlashCounter::Add(double seconds, double duration, int transition) {
    while (!transitions_.empty() && transitions_.front() <= seconds - 1 + kTimeSlack) {
        transitions_.pop_front();
    }
    // The areas that turned against their last turn make it a transition either way.
    int direction = transition == kBothWays ? (lastDirection_ == 1 ? -1 : 1) : transition;
    if (direction != 0 && direction != lastDirection_) {
        transitions_.push_back(seconds);
        lastDirection_ = direction;
    }
    int flashes = static_cast<int>(transitions_.size() / 2);
    NoteWindow(seconds + duration, flashes);
    return flashes;
}

void FlashCounter::NoteWindow(double end, int flashes) {
    if (flashes == 0) {
        stretchFrom_ = -1;
        return;
    }
    double start = transitions_.front();
    if (flashes > figures_.maxFlashes) {
        figures_.maxFlashes = flashes;
        figures_.maxAtSeconds = start;
    }
    if (flashes > kFlashesPerSecondMax && figures_.firstFailingSeconds < 0) {
        figures_.firstFailingSeconds = start;
    }
    if (flashes < 2) {
        stretchFrom_ = -1;
        return;
    }
    if (stretchFrom_ < 0) stretchFrom_ = start;
    if (end - stretchFrom_ > figures_.extendedSeconds) {
        figures_.extendedSeconds = end - stretchFrom_;
        figures_.extendedFromSeconds = stretchFrom_;
    }
}
