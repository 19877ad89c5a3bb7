// Flashes counted on drawn picture sequences whose answers follow from the guidance.
#include "picture/flash_tracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/synthetic_picture.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr double kPeriod = 0.04;  // 25 fps

struct Counted {
    FlashFigures luminance;
    FlashFigures red;
};

// `frames` pictures at 25 fps, the picture of each frame drawn by `draw`.
Counted CountFlashes(int frames, const std::function<SyntheticPicture(int frame)>& draw) {
    FlashTracker tracker;
    FlashCounter luminance;
    FlashCounter red;
    for (int frame = 0; frame < frames; ++frame) {
        SyntheticPicture picture = draw(frame);
        FlashStep step = tracker.Track(picture.View());
        luminance.Add(frame * kPeriod, kPeriod, step.luminance);
        red.Add(frame * kPeriod, kPeriod, step.red);
    }
    return {luminance.Figures(), red.Figures()};
}

// A picture of `base` with `area` (luma columns from the left, full height) of `flash`
// shown on every other stretch of `framesPerState` frames.
std::function<SyntheticPicture(int)> Toggle(YCbCr base, YCbCr flash, int framesPerState,
                                            int areaColumns = kWidth) {
    return [=](int frame) {
        SyntheticPicture picture(kWidth, kHeight, base);
        if ((frame / framesPerState) % 2 == 1) picture.Fill(0, 0, areaColumns, kHeight, flash);
        return picture;
    };
}

TEST(FlashTracker, DisplayLuminanceFollowsTheGuidancesDisplay) {
    EXPECT_DOUBLE_EQ(0, DisplayLuminance(16));
    EXPECT_DOUBLE_EQ(200, DisplayLuminance(235));
    EXPECT_DOUBLE_EQ(0, DisplayLuminance(4));  // below black: no light
    EXPECT_NEAR(168.7, DisplayLuminance(220), 0.1);
}

TEST(FlashTracker, FlashesInTheWorstSecond) {
    struct Case {
        const char* what;
        std::function<SyntheticPicture(int)> draw;
        int luminanceFlashes;
        int redFlashes;
    };
    const Case cases[] = {
        // A change every 3 frames: 8 or 9 transitions in 25 frames.
        {"full screen, 4.2 flashes a second", Toggle(kBlack, kWhite, 3), 4, 0},
        {"full screen, 3.1 flashes a second", Toggle(kBlack, kWhite, 4), 3, 0},
        {"full screen, 1.8 flashes a second", Toggle(kBlack, kWhite, 7), 2, 0},
        // The guidance needs more than a quarter of the screen.
        {"a quarter of the screen", Toggle(kBlack, kWhite, 3, kWidth / 4), 0, 0},
        // Areas of 8 x 8 pixels: one more column of areas is more than a quarter.
        {"a little more than a quarter", Toggle(kBlack, kWhite, 3, kWidth / 4 + 8), 4, 0},
        // 168.7 to 200 cd/m²: the darker image is not below 160.
        {"bright flicker", Toggle({220}, kWhite, 3), 0, 0},
        // 0 to 4.3 cd/m²: less than 20.
        {"dim flicker", Toggle(kBlack, {60}, 3), 0, 0},
        // 10.8 cd/m² apart, but a saturated red each time.
        {"red and black", Toggle(kBlack, kRed601, 3), 0, 4},
        {"still", Toggle(kBlack, kBlack, 3), 0, 0},
    };
    for (const Case& c : cases) {
        Counted counted = CountFlashes(75, c.draw);
        EXPECT_EQ(c.luminanceFlashes, counted.luminance.maxFlashes) << c.what;
        EXPECT_EQ(c.redFlashes, counted.red.maxFlashes) << c.what;
    }
}

TEST(FlashTracker, ASlowFadeOutAndInIsOneFlash) {
    // Two seconds down from white to black, two seconds back up.
    auto fade = [](int frame) {
        int step = frame < 50 ? frame : 100 - frame;
        return SyntheticPicture(kWidth, kHeight, {static_cast<uint8_t>(235 - step * 219 / 50)});
    };
    Counted counted = CountFlashes(100, fade);
    EXPECT_LE(counted.luminance.maxFlashes, 1);
    EXPECT_LT(counted.luminance.firstFailingSeconds, 0);
}

TEST(FlashTracker, AreasTurnOnlyWhenTheyReverse) {
    // Black, white, then brighter white and white again: one transition up, none after.
    std::vector<YCbCr> sequence = {kBlack, kWhite, {250}, kWhite, kBlack};
    FlashTracker tracker;
    std::vector<int> steps;
    for (YCbCr colour : sequence) {
        SyntheticPicture picture(kWidth, kHeight, colour);
        steps.push_back(tracker.Track(picture.View()).luminance);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 0, 0, -1}), steps);
}

TEST(FlashCounter, CountsPairsOfOpposingTransitionsInEachSecond) {
    FlashCounter counter;
    // Up, up again (one transition), down, up, down: 4 transitions, 2 flashes.
    int transitions[] = {1, 1, -1, 1, -1};
    int flashes = 0;
    for (int i = 0; i < 5; ++i) flashes = counter.Add(i * 0.2, kPeriod, transitions[i]);
    EXPECT_EQ(2, flashes);
    // A second after the first transition, the first has left the window.
    EXPECT_EQ(1, counter.Add(1.0, kPeriod, 0));
    EXPECT_EQ(2, counter.Figures().maxFlashes);
    EXPECT_DOUBLE_EQ(0, counter.Figures().maxAtSeconds);
    EXPECT_LT(counter.Figures().firstFailingSeconds, 0);
}

TEST(FlashCounter, NamesTheFirstFailingSecondAndTheWorst) {
    FlashCounter counter;
    int direction = 1;
    // Four flashes in the second from 1 s, five in the second from 3 s.
    for (double t = 1; t < 1.99; t += 0.12) counter.Add(t, kPeriod, direction = -direction);
    for (double t = 2.5; t < 3; t += kPeriod) counter.Add(t, kPeriod, 0);
    for (double t = 3; t < 3.99; t += 0.1) counter.Add(t, kPeriod, direction = -direction);
    const FlashFigures& figures = counter.Figures();
    EXPECT_EQ(5, figures.maxFlashes);
    EXPECT_NEAR(3, figures.maxAtSeconds, 1e-9);
    EXPECT_NEAR(1, figures.firstFailingSeconds, 1e-9);
}

TEST(FlashTracker, ExtendedFlashingLastsFiveSeconds) {
    // About two flashes a second: a change every 6 frames.
    Counted sixSeconds = CountFlashes(150, Toggle(kBlack, kWhite, 6));
    EXPECT_EQ(2, sixSeconds.luminance.maxFlashes);
    EXPECT_GE(sixSeconds.luminance.extendedSeconds, kExtendedFlashingSeconds);
    EXPECT_NEAR(0.24, sixSeconds.luminance.extendedFromSeconds, 1e-9);
    Counted threeSeconds = CountFlashes(75, Toggle(kBlack, kWhite, 6));
    EXPECT_LT(threeSeconds.luminance.extendedSeconds, kExtendedFlashingSeconds);
}

}  // namespace
