// Per-picture levels. The loops run over whole rows of bytes without a branch, so that
// the compiler vectorises them: a picture costs a small share of its decoding.
#include "picture/picture_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Luma codes 14 and 241 are the last legal ones (16 - 2.19 and 16 + 225.57).
constexpr int kLowestLegalLuma = 14;
constexpr int kHighestLegalLuma = 241;

// Gamut limits compare luma in sixteenths of a code with the chroma's share added.
constexpr int kSubSteps = 16;

// R′ - Y′, G′ - Y′ and B′ - Y′ per chroma step, in 1/4096 of a sixteenth of a luma code,
// after ITU-R BT.601 and BT.709: E′R = E′Y + 2(1 - Kr) E′Cr, E′B = E′Y + 2(1 - Kb) E′Cb,
// E′G = E′Y - (2 Kb (1 - Kb) E′Cb + 2 Kr (1 - Kr) E′Cr) / Kg, with chroma of 224 steps.
constexpr int kFractionBits = 12;
struct ChromaFactors {
    int32_t redFromCr;
    int32_t blueFromCb;
    int32_t greenFromCb;
    int32_t greenFromCr;
};

ChromaFactors MakeChromaFactors(double kr, double kb) {
    double kg = 1 - kr - kb;
    double step = 1.0 / 224 * kLumaSteps * kSubSteps * (1 << kFractionBits);
    auto round = [](double v) { return static_cast<int32_t>(std::lround(v)); };
    return {round(2 * (1 - kr) * step), round(2 * (1 - kb) * step),
            round(-2 * kb * (1 - kb) / kg * step), round(-2 * kr * (1 - kr) / kg * step)};
}

const ChromaFactors& FactorsOf(ColourMatrix matrix) {
    static const ChromaFactors bt601 = MakeChromaFactors(0.299, 0.114);
    static const ChromaFactors bt709 = MakeChromaFactors(0.2126, 0.0722);
    return matrix == ColourMatrix::Bt709 ? bt709 : bt601;
}

// The legal window of luma, in sixteenths, of each luma column for one row of chroma
// samples: every one of R′, G′ and B′ stays within the gamut limits.
struct LumaWindows {
    std::vector<int16_t> low;
    std::vector<int16_t> high;
    std::vector<int16_t> chromaLow;  // a chroma sample's, before they are spread over its columns
    std::vector<int16_t> chromaHigh;
};

int Share(int32_t factor, int chroma) {
    return (factor * (chroma - 128) + (1 << (kFractionBits - 1))) >> kFractionBits;
}

// Each luma column takes the value of the chroma sample it shares; the luma row may be
// one column wider than its chroma samples cover.
void SpreadOverColumns(const std::vector<int16_t>& samples, int shift,
                       std::vector<int16_t>& columns) {
    size_t width = columns.size();
    if (shift == 1) {
        size_t pairs = std::min(samples.size(), width / 2);
        for (size_t c = 0; c < pairs; ++c) {
            columns[2 * c] = samples[c];
            columns[2 * c + 1] = samples[c];
        }
        if (width % 2 == 1 && !samples.empty())
            columns[width - 1] = samples[std::min(pairs, samples.size() - 1)];
        return;
    }
    for (size_t x = 0; x < width; ++x)
        columns[x] = samples[std::min(x >> shift, samples.size() - 1)];
}

void FillWindows(const PictureView& picture, int chromaRow, const ChromaFactors& f,
                 LumaWindows& windows) {
    constexpr double kLow =
        kLumaBlack * kSubSteps + kGamutLowestLegalPercent / 100 * kLumaSteps * kSubSteps;
    constexpr double kHigh =
        kLumaBlack * kSubSteps + kGamutHighestLegalPercent / 100 * kLumaSteps * kSubSteps;
    const int low = static_cast<int>(std::ceil(kLow));
    const int high = static_cast<int>(std::floor(kHigh));
    const uint8_t* cb = picture.cb.Row(chromaRow);
    const uint8_t* cr = picture.cr.Row(chromaRow);
    int samples = picture.cb.width;
    for (int c = 0; c < samples; ++c) {
        int red = Share(f.redFromCr, cr[c]);
        int blue = Share(f.blueFromCb, cb[c]);
        int green = Share(f.greenFromCb, cb[c]) + Share(f.greenFromCr, cr[c]);
        windows.chromaLow[static_cast<size_t>(c)] =
            static_cast<int16_t>(low - std::min(red, std::min(green, blue)));
        windows.chromaHigh[static_cast<size_t>(c)] =
            static_cast<int16_t>(high - std::max(red, std::max(green, blue)));
    }
    SpreadOverColumns(windows.chromaLow, picture.chromaShiftX, windows.low);
    SpreadOverColumns(windows.chromaHigh, picture.chromaShiftX, windows.high);
}

struct RowLevels {
    uint32_t sum = 0;
    uint8_t lowest = 255;
    uint8_t highest = 0;
    uint32_t black = 0;
    uint32_t outOfRange = 0;
};

// Pieces of a row short enough for counts in bytes and a sum in 16 bits: the compiler then
// keeps sixteen pixels to a vector register.
constexpr int kPieceWidth = 128;

RowLevels MeasureLumaRow(const uint8_t* row, int width, int blackLumaMax) {
    RowLevels levels;
    auto blackMax = static_cast<uint8_t>(std::clamp(blackLumaMax, 0, 255));
    for (int first = 0; first < width; first += kPieceWidth) {
        int end = std::min(width, first + kPieceWidth);
        uint16_t sum = 0;
        uint8_t lowest = 255;
        uint8_t highest = 0;
        uint8_t black = 0;
        uint8_t outOfRange = 0;
        for (int x = first; x < end; ++x) {
            uint8_t y = row[x];
            sum = static_cast<uint16_t>(sum + y);
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            black = static_cast<uint8_t>(black + (y <= blackMax));
            outOfRange = static_cast<uint8_t>(outOfRange +
                                              ((y < kLowestLegalLuma) | (y > kHighestLegalLuma)));
        }
        levels.sum += sum;
        levels.lowest = std::min(levels.lowest, lowest);
        levels.highest = std::max(levels.highest, highest);
        levels.black += black;
        levels.outOfRange += outOfRange;
    }
    return levels;
}

uint32_t CountGamutErrors(const uint8_t* row, int width, const int16_t* low, const int16_t* high) {
    uint32_t errors = 0;
    for (int first = 0; first < width; first += kPieceWidth) {
        int end = std::min(width, first + kPieceWidth);
        uint16_t piece = 0;
        for (int x = first; x < end; ++x) {
            auto sub = static_cast<int16_t>(row[x] * kSubSteps);
            piece = static_cast<uint16_t>(piece + ((sub < low[x]) | (sub > high[x])));
        }
        errors += piece;
    }
    return errors;
}

uint64_t SumOfAbsoluteDifferences(const PlaneView& a, const PlaneView& b) {
    uint64_t sum = 0;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* p = a.Row(y);
        const uint8_t* q = b.Row(y);
        uint32_t row = 0;
        for (int x = 0; x < a.width; ++x) row += static_cast<uint32_t>(std::abs(p[x] - q[x]));
        sum += row;
    }
    return sum;
}

bool SameSize(const PlaneView& a, const PlaneView& b) {
    return a.width == b.width && a.height == b.height;
}

}  // namespace

int BlackLumaMax(double percent) {
    return static_cast<int>(kLumaBlack + percent / 100 * kLumaSteps);
}

PictureLevels MeasureLevels(const PictureView& picture, int blackLumaMax) {
    PictureLevels levels;
    const PlaneView& luma = picture.y;
    if (luma.width <= 0 || luma.height <= 0) return levels;
    levels.pixels = static_cast<uint32_t>(luma.width) * static_cast<uint32_t>(luma.height);
    const ChromaFactors& factors = FactorsOf(picture.matrix);
    auto columns = static_cast<size_t>(luma.width);
    auto samples = static_cast<size_t>(std::max(0, picture.cb.width));
    LumaWindows windows{std::vector<int16_t>(columns), std::vector<int16_t>(columns),
                        std::vector<int16_t>(samples), std::vector<int16_t>(samples)};
    uint64_t sum = 0;
    levels.minLuma = 255;
    int windowsRow = -1;
    for (int y = 0; y < luma.height; ++y) {
        const uint8_t* row = luma.Row(y);
        RowLevels r = MeasureLumaRow(row, luma.width, blackLumaMax);
        sum += r.sum;
        levels.minLuma = std::min<int>(levels.minLuma, r.lowest);
        levels.maxLuma = std::max<int>(levels.maxLuma, r.highest);
        levels.blackPixels += r.black;
        levels.lumaOutOfRange += r.outOfRange;
        int chromaRow = std::min(y >> picture.chromaShiftY, picture.cb.height - 1);
        if (chromaRow < 0 || picture.cb.width <= 0) continue;
        if (chromaRow != windowsRow) {
            FillWindows(picture, chromaRow, factors, windows);
            windowsRow = chromaRow;
        }
        levels.gamutErrors +=
            CountGamutErrors(row, luma.width, windows.low.data(), windows.high.data());
    }
    levels.meanLuma = static_cast<double>(sum) / levels.pixels;
    return levels;
}

double PictureDifference(const PictureView& a, const PictureView& b) {
    if (!SameSize(a.y, b.y) || !SameSize(a.cb, b.cb) || !SameSize(a.cr, b.cr)) return 1;
    uint64_t sum = 0;
    uint64_t count = 0;
    for (auto plane : {&PictureView::y, &PictureView::cb, &PictureView::cr}) {
        const PlaneView& p = a.*plane;
        sum += SumOfAbsoluteDifferences(p, b.*plane);
        count += static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height);
    }
    return count ? static_cast<double>(sum) / static_cast<double>(count) / 256 : 0;
}
