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

// R′ - Y′, G′ - Y′ and B′ - Y′ in sixteenths of a luma code for each chroma code, after
// ITU-R BT.601 and BT.709: E′R = E′Y + 2(1 - Kr) E′Cr, E′B = E′Y + 2(1 - Kb) E′Cb,
// E′G = E′Y - (2 Kb (1 - Kb) E′Cb + 2 Kr (1 - Kr) E′Cr) / Kg, with chroma of 224 steps.
struct ChromaShares {
    std::array<int16_t, 256> redFromCr;
    std::array<int16_t, 256> blueFromCb;
    std::array<int16_t, 256> greenFromCb;
    std::array<int16_t, 256> greenFromCr;
};

ChromaShares MakeChromaShares(double kr, double kb) {
    double kg = 1 - kr - kb;
    ChromaShares shares{};
    for (int code = 0; code < 256; ++code) {
        double chroma = (code - 128) / 224.0 * kLumaSteps * kSubSteps;
        auto round = [](double v) { return static_cast<int16_t>(std::lround(v)); };
        shares.redFromCr[code] = round(2 * (1 - kr) * chroma);
        shares.blueFromCb[code] = round(2 * (1 - kb) * chroma);
        shares.greenFromCb[code] = round(-2 * kb * (1 - kb) / kg * chroma);
        shares.greenFromCr[code] = round(-2 * kr * (1 - kr) / kg * chroma);
    }
    return shares;
}

const ChromaShares& SharesOf(ColourMatrix matrix) {
    static const ChromaShares bt601 = MakeChromaShares(0.299, 0.114);
    static const ChromaShares bt709 = MakeChromaShares(0.2126, 0.0722);
    return matrix == ColourMatrix::Bt709 ? bt709 : bt601;
}

// The legal window of luma, in sixteenths, for one chroma sample: every one of R′, G′ and
// B′ stays within the gamut limits.
struct LumaWindow {
    int16_t low;
    int16_t high;
};

LumaWindow WindowFor(const ChromaShares& shares, uint8_t cb, uint8_t cr) {
    int red = shares.redFromCr[cr];
    int blue = shares.blueFromCb[cb];
    int green = shares.greenFromCb[cb] + shares.greenFromCr[cr];
    int lowest = std::min({red, green, blue});
    int highest = std::max({red, green, blue});
    constexpr double kLow =
        kLumaBlack * kSubSteps + kGamutLowestLegalPercent / 100 * kLumaSteps * kSubSteps;
    constexpr double kHigh =
        kLumaBlack * kSubSteps + kGamutHighestLegalPercent / 100 * kLumaSteps * kSubSteps;
    return {static_cast<int16_t>(std::ceil(kLow) - lowest),
            static_cast<int16_t>(std::floor(kHigh) - highest)};
}

struct RowLevels {
    uint32_t sum = 0;
    uint8_t lowest = 255;
    uint8_t highest = 0;
    uint32_t black = 0;
    uint32_t outOfRange = 0;
};

RowLevels MeasureLumaRow(const uint8_t* row, int width, int blackLumaMax) {
    RowLevels levels;
    for (int x = 0; x < width; ++x) {
        uint8_t y = row[x];
        levels.sum += y;
        levels.lowest = std::min(levels.lowest, y);
        levels.highest = std::max(levels.highest, y);
        levels.black += y <= blackLumaMax;
        levels.outOfRange += (y < kLowestLegalLuma) | (y > kHighestLegalLuma);
    }
    return levels;
}

uint32_t CountGamutErrors(const uint8_t* row, int width, const LumaWindow* windows) {
    uint32_t errors = 0;
    for (int x = 0; x < width; ++x) {
        int sub = row[x] * kSubSteps;
        errors += (sub < windows[x].low) | (sub > windows[x].high);
    }
    return errors;
}

// Each luma column's window for one row of chroma samples.
void FillWindows(const PictureView& picture, int chromaRow, const ChromaShares& shares,
                 std::vector<LumaWindow>& windows) {
    const uint8_t* cb = picture.cb.Row(chromaRow);
    const uint8_t* cr = picture.cr.Row(chromaRow);
    int lastChroma = picture.cb.width - 1;
    for (int x = 0; x < picture.y.width; ++x) {
        int c = std::min(x >> picture.chromaShiftX, lastChroma);
        windows[static_cast<size_t>(x)] = WindowFor(shares, cb[c], cr[c]);
    }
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
    const ChromaShares& shares = SharesOf(picture.matrix);
    std::vector<LumaWindow> windows(static_cast<size_t>(luma.width));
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
            FillWindows(picture, chromaRow, shares, windows);
            windowsRow = chromaRow;
        }
        levels.gamutErrors += CountGamutErrors(row, luma.width, windows.data());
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
