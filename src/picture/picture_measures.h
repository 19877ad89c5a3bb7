// What each decoded picture measures: its luma levels, how much of it is black, how much
// lies outside the broadcast-legal ranges of EBU R 103, and how far it differs from
// another picture.
#pragma once

#include <cstdint>

#include "picture/picture_view.h"

// Studio-range luma (ITU-R BT.601, BT.709): code 16 is black, 235 white, 219 steps apart.
constexpr int kLumaBlack = 16;
constexpr int kLumaSteps = 219;

// EBU R 103: luma from -1 % to 103 % of the range is legal (codes 14 to 241), and each of
// R′, G′ and B′ from -5 % to 105 %.
constexpr double kLumaLowestLegalPercent = -1;
constexpr double kLumaHighestLegalPercent = 103;
constexpr double kGamutLowestLegalPercent = -5;
constexpr double kGamutHighestLegalPercent = 105;

// The highest luma code that counts as black at `percent` of the luma range above black,
// truncated as ffmpeg's blackdetect truncates it: 10 % gives 16 + 21.9, code 37.
int BlackLumaMax(double percent);

struct PictureLevels {
    uint32_t pixels = 0;
    double meanLuma = 0;
    int minLuma = 0;
    int maxLuma = 0;
    uint32_t blackPixels = 0;     // luma at most the black code
    uint32_t lumaOutOfRange = 0;  // luma outside codes 14 to 241
    uint32_t gamutErrors = 0;     // R′, G′ or B′ outside -5 % to 105 %
};

// Every pixel of the picture, each with the chroma sample it shares.
PictureLevels MeasureLevels(const PictureView& picture, int blackLumaMax);

// The mean absolute difference of every sample of the two pictures' planes, over 256: the
// measure of ffmpeg's freezedetect, whose default noise of -60 dB is 0.001. Pictures of
// different sizes differ by 1.
double PictureDifference(const PictureView& a, const PictureView& b);
