// Per-picture levels on drawn pictures whose answers are known by construction.
#include "picture/picture_measures.h"

#include <gtest/gtest.h>

#include "support/synthetic_picture.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr uint32_t kPixels = kWidth * kHeight;

TEST(PictureMeasures, BlackLumaMaxTruncatesAsBlackdetect) {
    EXPECT_EQ(37, BlackLumaMax(10));  // 16 + 21.9
    EXPECT_EQ(16, BlackLumaMax(0));
    EXPECT_EQ(235, BlackLumaMax(100));
}

// One colour over the whole picture: each measure is all or nothing, on either side of its
// boundary.
TEST(PictureMeasures, UniformPicturesOnEitherSideOfEachBoundary) {
    struct Case {
        YCbCr colour;
        ColourMatrix matrix;
        bool black;
        bool lumaOutOfRange;
        bool gamutError;
    };
    const Case cases[] = {
        {kBlack, ColourMatrix::Bt601, true, false, false},
        {{37}, ColourMatrix::Bt601, true, false, false},  // the last black code at 10 %
        {{38}, ColourMatrix::Bt601, false, false, false},
        {{14}, ColourMatrix::Bt601, true, false, false},    // -0.9 %: legal
        {{13}, ColourMatrix::Bt601, true, true, false},     // -1.4 %
        {{241}, ColourMatrix::Bt601, false, false, false},  // 102.7 %
        {{242}, ColourMatrix::Bt601, false, true, false},   // 103.2 %
        {{6}, ColourMatrix::Bt601, true, true, false},      // R′G′B′ -4.6 %
        {{5}, ColourMatrix::Bt601, true, true, true},       // -5.0 %
        {{245}, ColourMatrix::Bt601, false, true, false},   // 104.6 %
        {{246}, ColourMatrix::Bt601, false, true, true},    // 105.0 %
        {kWhite, ColourMatrix::Bt601, false, false, false},
        {{235, 128, 240}, ColourMatrix::Bt601, false, false, true},  // R′ 170 %
        // The red of BT.601's matrix is R′ 1.084 read with BT.709's.
        {kRed601, ColourMatrix::Bt601, false, false, false},
        {kRed601, ColourMatrix::Bt709, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << int{c.colour.y} << " Cb " << int{c.colour.cb}
                                        << " Cr " << int{c.colour.cr});
        SyntheticPicture picture(kWidth, kHeight, c.colour, c.matrix);
        PictureLevels levels = MeasureLevels(picture.View(), BlackLumaMax(10));
        EXPECT_EQ(kPixels, levels.pixels);
        EXPECT_DOUBLE_EQ(c.colour.y, levels.meanLuma);
        EXPECT_EQ(c.colour.y, levels.minLuma);
        EXPECT_EQ(c.colour.y, levels.maxLuma);
        EXPECT_EQ(c.black ? kPixels : 0, levels.blackPixels);
        EXPECT_EQ(c.lumaOutOfRange ? kPixels : 0, levels.lumaOutOfRange);
        EXPECT_EQ(c.gamutError ? kPixels : 0, levels.gamutErrors);
    }
}

TEST(PictureMeasures, SharesCountPixelsAndEachPixelTakesItsOwnChroma) {
    // Left half black, right half white with a super-white quarter of it.
    SyntheticPicture picture(kWidth, kHeight, kBlack);
    picture.Fill(kWidth / 2, 0, kWidth, kHeight, kWhite);
    picture.Fill(kWidth / 2, 0, kWidth * 3 / 4, kHeight / 2, {250});
    PictureLevels levels = MeasureLevels(picture.View(), BlackLumaMax(10));
    EXPECT_EQ(kPixels / 2, levels.blackPixels);
    EXPECT_EQ(kPixels / 8, levels.lumaOutOfRange);
    EXPECT_EQ(kPixels / 8, levels.gamutErrors);  // R′G′B′ 107 %
    EXPECT_EQ(16, levels.minLuma);
    EXPECT_EQ(250, levels.maxLuma);
    EXPECT_DOUBLE_EQ((16.0 * 4 + 235 * 3 + 250) / 8, levels.meanLuma);

    // A red area over one chroma sample's width only: the neighbouring pixels keep theirs.
    SyntheticPicture edge(kWidth, kHeight, kWhite);
    edge.Fill(10, 0, 12, kHeight, {235, 128, 240});
    EXPECT_EQ(2u * kHeight, MeasureLevels(edge.View(), BlackLumaMax(10)).gamutErrors);
}

TEST(PictureMeasures, DifferenceIsFreezedetectsMeanAbsoluteDifference) {
    SyntheticPicture a(kWidth, kHeight, {100});
    SyntheticPicture b(kWidth, kHeight, {101});
    EXPECT_EQ(0, PictureDifference(a.View(), a.View()));
    // One level on every luma sample, none on the chroma: 1 over 1.5 samples a pixel.
    EXPECT_DOUBLE_EQ(1.0 / 1.5 / 256, PictureDifference(a.View(), b.View()));
    SyntheticPicture smaller(kWidth / 2, kHeight, {100});
    EXPECT_EQ(1, PictureDifference(a.View(), smaller.View()));
}

}  // namespace
