// Black and frozen stretches and the worst pictures, over drawn picture sequences.
#include "picture/picture_analysis.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/synthetic_picture.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr double kPeriod = 0.04;  // 25 fps

// Pictures that each differ from the one before by more than freezedetect's noise.
YCbCr Moving(int frame) { return {static_cast<uint8_t>(100 + (frame % 2) * 4)}; }

class Sequence {
  public:
    explicit Sequence(const PictureSettings& settings = {}) : analysis_(settings) {}

    Sequence& Add(int frames, YCbCr colour) {
        for (int i = 0; i < frames; ++i) Show(SyntheticPicture(kWidth, kHeight, colour));
        return *this;
    }
    Sequence& AddMoving(int frames) {
        for (int i = 0; i < frames; ++i) Show(SyntheticPicture(kWidth, kHeight, Moving(i)));
        return *this;
    }
    Sequence& Show(const SyntheticPicture& picture) {
        analysis_.Add({picture.View(), shown_ * kPeriod, kPeriod});
        ++shown_;
        return *this;
    }
    PictureFigures Finish() { return analysis_.Finish(0); }

  private:
    PictureAnalysis analysis_;
    int shown_ = 0;
};

TEST(PictureAnalysis, BlackAtTheHeadTheTailAndInside) {
    PictureSettings settings;
    settings.blackMinSeconds = 0.4;
    PictureFigures f = Sequence(settings)
                           .Add(25, kBlack)
                           .AddMoving(50)
                           .Add(10, kBlack)  // 0.40 s at 3.00 s: counts
                           .AddMoving(10)
                           .Add(9, kBlack)  // 0.36 s: too short
                           .AddMoving(10)
                           .Add(12, kBlack)
                           .Finish();
    EXPECT_EQ(126u, f.pictures);
    EXPECT_NEAR(5.04, f.seconds, 1e-9);
    EXPECT_EQ(25u, f.blackHead.pictures);
    EXPECT_NEAR(1.00, f.blackHead.seconds, 1e-9);
    EXPECT_EQ(12u, f.blackTail.pictures);
    EXPECT_NEAR(0.48, f.blackTail.seconds, 1e-9);
    EXPECT_NEAR(4.56, f.blackTail.atSeconds, 1e-9);
    EXPECT_EQ(1u, f.blackSegments.count);
    EXPECT_EQ(10u, f.blackSegments.longest.pictures);
    EXPECT_NEAR(3.00, f.blackSegments.longest.atSeconds, 1e-9);
    // Black stretches are not frozen ones, however still.
    EXPECT_EQ(0u, f.freezeSegments.count);
}

TEST(PictureAnalysis, NoBlackAndAllBlack) {
    PictureFigures none = Sequence().AddMoving(30).Finish();
    EXPECT_EQ(0u, none.blackHead.pictures);
    EXPECT_EQ(0u, none.blackTail.pictures);
    EXPECT_EQ(0u, none.blackSegments.count);

    // A wholly black spot is black at its head and its tail, with nothing inside.
    PictureFigures all = Sequence().Add(75, kBlack).Finish();
    EXPECT_EQ(75u, all.blackHead.pictures);
    EXPECT_EQ(75u, all.blackTail.pictures);
    EXPECT_EQ(0u, all.blackSegments.count);
}

TEST(PictureAnalysis, FrozenStretchesOfTheMinimumLengthOrMore) {
    // A still of 2.00 s counts at the default 2 s, one of 1.96 s does not; the still
    // begins with the picture the others repeat.
    PictureFigures f =
        Sequence().AddMoving(10).Add(50, {180}).AddMoving(10).Add(49, {60}).AddMoving(10).Finish();
    EXPECT_EQ(1u, f.freezeSegments.count);
    EXPECT_EQ(50u, f.freezeSegments.longest.pictures);
    EXPECT_NEAR(2.00, f.freezeSegments.longest.seconds, 1e-9);
    EXPECT_NEAR(0.40, f.freezeSegments.longest.atSeconds, 1e-9);

    // A still that lasts to the end counts too.
    PictureFigures tail = Sequence().AddMoving(5).Add(60, {180}).Finish();
    EXPECT_EQ(1u, tail.freezeSegments.count);
    EXPECT_NEAR(2.40, tail.freezeSegments.longest.seconds, 1e-9);
}

TEST(PictureAnalysis, AStillThatDriftsSlowlyIsComparedWithItsFirstPicture) {
    // One more row a level brighter each picture, for two seconds: each picture is within
    // the noise of the one before, but from the twentieth on not of the first.
    constexpr int kRows = 50;
    Sequence sequence;
    sequence.AddMoving(3);
    for (int frame = 0; frame < 50; ++frame) {
        sequence.Show(SyntheticPicture(kWidth, kRows, {120}).Fill(0, 0, kWidth, frame, {121}));
    }
    PictureFigures f = sequence.Finish();
    EXPECT_EQ(0u, f.freezeSegments.count);
}

TEST(PictureAnalysis, OutOfRangeSharesAndTheWorstPicture) {
    PictureSettings settings;
    settings.keepRows = true;
    Sequence sequence(settings);
    sequence.Add(3, {100});
    sequence.Show(SyntheticPicture(kWidth, kHeight, {100}).Fill(0, 0, kWidth / 4, kHeight, {250}));
    sequence.Show(SyntheticPicture(kWidth, kHeight, {100}).Fill(0, 0, kWidth / 8, kHeight, {250}));
    PictureFigures f = sequence.Finish();
    EXPECT_NEAR(100.0 * 3 / 8 / 5 * 100 / 100, f.lumaOutOfRange.percent, 1e-9);
    EXPECT_EQ(4u, f.lumaOutOfRange.worstPicture);
    EXPECT_NEAR(25, f.lumaOutOfRange.worstPercent, 1e-9);
    EXPECT_EQ(4u, f.gamutErrors.worstPicture);
    ASSERT_EQ(5u, f.rows.size());
    EXPECT_EQ(5u, f.rows[4].picture);
    EXPECT_NEAR(0.16, f.rows[4].seconds, 1e-9);
    EXPECT_NEAR(12.5, f.rows[4].lumaOutOfRangePercent, 1e-9);
    EXPECT_DOUBLE_EQ(100 + 150.0 / 8, f.rows[4].meanLuma);
    EXPECT_GT(f.rows[4].difference, 0);
    EXPECT_EQ(0, f.rows[1].difference);
}

TEST(PictureAnalysis, RowsOnlyWhenAskedFor) {
    EXPECT_TRUE(Sequence().AddMoving(10).Finish().rows.empty());
}

}  // namespace
