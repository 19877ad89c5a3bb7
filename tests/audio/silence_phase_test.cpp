// Silence at the ends, phase correlation and dual mono, measured on PCM made here: signals
// whose answers are known on paper (a tone against itself, inverted or against independent
// noise), silences of known length, and levels on either side of the threshold.
#include "audio/silence_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;

// Interleaved 16-bit PCM, one or two channels.
struct Pcm {
    int32_t channels = 2;
    std::vector<int16_t> samples;

    int32_t Frames() const { return static_cast<int32_t>(samples.size()) / channels; }
    // `frames` frames of (left, right), or of `left` alone in one channel.
    Pcm& Add(int32_t frames, int16_t left, int16_t right = 0) {
        for (int32_t i = 0; i < frames; ++i) {
            samples.push_back(left);
            if (channels == 2) samples.push_back(right);
        }
        return *this;
    }
    Pcm& Silence(double seconds) { return Add(Frames(seconds), 0, 0); }
    // A 1 kHz sine of amplitude 8000, each channel times its gain (-1: inverted, 0: silent).
    Pcm& Sine(double seconds, int leftGain = 1, int rightGain = 1) {
        for (int32_t i = 0; i < Frames(seconds); ++i) {
            double value = 8000 * std::sin(2 * std::numbers::pi * 1000 * i / kRate);
            samples.push_back(static_cast<int16_t>(std::lround(leftGain * value)));
            if (channels == 2)
                samples.push_back(static_cast<int16_t>(std::lround(rightGain * value)));
        }
        return *this;
    }
    static int32_t Frames(double seconds) {
        return static_cast<int32_t>(std::lround(seconds * kRate));
    }
};

Pcm OneChannel() {
    Pcm pcm;
    pcm.channels = 1;
    return pcm;
}

// The PCM through a meter, in blocks of `blockFrames` (the decoder's blocks never line up
// with the seconds).
SilencePhaseFigures Measure(const Pcm& pcm, double thresholdDbfs = kDefaultSilenceThresholdDbfs,
                            int32_t blockFrames = 1152) {
    SilencePhaseMeter meter;
    meter.Start(kRate, pcm.channels, thresholdDbfs);
    for (int32_t at = 0; at < pcm.Frames(); at += blockFrames) {
        int32_t frames = std::min(blockFrames, pcm.Frames() - at);
        meter.Add(pcm.samples.data() + static_cast<ptrdiff_t>(at) * pcm.channels, frames);
    }
    return meter.Finish();
}

TEST(SilencePhase, NothingMeasuredWithoutAStart) {
    SilencePhaseMeter meter;
    int16_t samples[] = {1000, 1000};
    meter.Add(samples, 1);
    EXPECT_FALSE(meter.Finish().measured);
}

// Sound is any sample of either channel at the threshold or above; the head and tail are
// exact to the sample whatever the blocks.
TEST(SilencePhase, SilenceAtHeadAndTail) {
    struct Case {
        const char* what;
        Pcm pcm;
        double head;
        double tail;
    };
    Case cases[] = {
        {"0.5 s before, 0.25 s after", Pcm{}.Silence(0.5).Add(100, 400, 400).Silence(0.25), 0.5,
         0.25},
        {"sound in the first and last frames", Pcm{}.Add(1, 0, 400).Silence(1).Add(1, -400, 0), 0,
         0},
        {"the right channel alone starts it", Pcm{}.Silence(0.1).Add(1, 0, 33).Silence(0.2), 0.1,
         0.2},
        {"one frame of sound", Pcm{}.Add(4800, 0, 0).Add(1, 33, 0).Add(9600, 0, 0), 0.1, 0.2},
        {"silent throughout: its whole length at both ends", Pcm{}.Add(72000, 32, -32), 1.5, 1.5},
        {"one channel", OneChannel().Silence(0.3).Add(10, 400).Silence(0.7), 0.3, 0.7},
    };
    for (const Case& c : cases) {
        for (int32_t block : {1, 1000, 1152, 100000}) {
            SilencePhaseFigures f = Measure(c.pcm, kDefaultSilenceThresholdDbfs, block);
            EXPECT_TRUE(f.measured) << c.what;
            EXPECT_EQ(c.pcm.channels, f.channels) << c.what;
            EXPECT_DOUBLE_EQ(c.head, f.headSeconds) << c.what << ", blocks of " << block;
            EXPECT_DOUBLE_EQ(c.tail, f.tailSeconds) << c.what << ", blocks of " << block;
        }
    }
}

// 20 log10(m / 32768) against the threshold: -60 dBFS is a magnitude of 32.77, so 33 is
// sound and 32 silence; a threshold at a magnitude's own level counts that magnitude.
TEST(SilencePhase, ThresholdBoundary) {
    struct Case {
        double thresholdDbfs;
        int16_t silent;  // the loudest silent sample
        int16_t sound;   // the quietest sound
    };
    const Case cases[] = {
        {-60, 32, 33},
        {-60, -32, -33},
        {20 * std::log10(16384.0 / 32768), 16383, 16384},  // -6.02 dBFS
        {20 * std::log10(33.0 / 32768), 32, 33},
        {-120, 0, 1},
        {0, 32767, -32768},  // full scale is the magnitude of the lowest sample
    };
    for (const Case& c : cases) {
        Pcm silent = Pcm{}.Add(100, c.silent, c.silent);
        EXPECT_DOUBLE_EQ(100.0 / kRate, Measure(silent, c.thresholdDbfs).headSeconds)
            << c.thresholdDbfs << " dBFS, " << c.silent;
        Pcm sound = Pcm{}.Add(50, 0, 0).Add(1, c.sound, 0).Add(49, 0, 0);
        SilencePhaseFigures f = Measure(sound, c.thresholdDbfs);
        EXPECT_DOUBLE_EQ(50.0 / kRate, f.headSeconds) << c.thresholdDbfs << " dBFS, " << c.sound;
        EXPECT_DOUBLE_EQ(49.0 / kRate, f.tailSeconds) << c.thresholdDbfs << " dBFS, " << c.sound;
    }
}

// Two independent noises of the same level, from fixed seeds.
Pcm IndependentNoise(double seconds) {
    std::mt19937 left(1);
    std::mt19937 right(2);
    std::uniform_int_distribution<int> level(-8000, 8000);
    Pcm pcm;
    for (int32_t i = 0; i < Pcm::Frames(seconds); ++i) {
        pcm.Add(1, static_cast<int16_t>(level(left)), static_cast<int16_t>(level(right)));
    }
    return pcm;
}

// The correlation of signals whose answer is known on paper, the lowest second, and dual
// mono.
TEST(SilencePhase, PhaseCorrelationAndDualMono) {
    struct Case {
        const char* what;
        Pcm pcm;
        double correlation;
        double tolerance;
        double lowest;
        bool dualMono;
    };
    Case cases[] = {
        {"the same tone in both", Pcm{}.Sine(3), 1, 1e-12, 1, true},
        {"one channel the other inverted", Pcm{}.Sine(3, 1, -1), -1, 1e-12, -1, false},
        {"independent noise", IndependentNoise(3), 0, 0.01, 0, false},
        {"the same tone, one channel 6 dB louder", Pcm{}.Sine(3, 2, 1), 1, 1e-6, 1, false},
    };
    for (const Case& c : cases) {
        SilencePhaseFigures f = Measure(c.pcm);
        ASSERT_TRUE(f.correlation) << c.what;
        EXPECT_NEAR(c.correlation, *f.correlation, c.tolerance) << c.what;
        ASSERT_TRUE(f.lowestWindowCorrelation) << c.what;
        EXPECT_NEAR(c.lowest, *f.lowestWindowCorrelation, std::max(c.tolerance, 0.02)) << c.what;
        EXPECT_EQ(c.dualMono, f.dualMono) << c.what;
    }
}

// One second in antiphase inside four in phase: the whole reads (4 - 1) / 5 = 0.6, the
// lowest second -1, found where it starts.
TEST(SilencePhase, AntiphaseSecondFoundWithItsTime) {
    Pcm pcm = Pcm{}.Sine(3).Sine(1, 1, -1).Sine(1);
    SilencePhaseFigures f = Measure(pcm);
    ASSERT_TRUE(f.correlation);
    EXPECT_NEAR(0.6, *f.correlation, 1e-6);
    ASSERT_TRUE(f.lowestWindowCorrelation);
    EXPECT_NEAR(-1, *f.lowestWindowCorrelation, 1e-12);
    EXPECT_DOUBLE_EQ(3.0, f.lowestWindowStartSeconds);
    EXPECT_FALSE(f.dualMono);
}

// A second in which either channel is silent has no correlation of its own; the whole
// stream's takes every sample. A channel silent throughout gives none at all.
TEST(SilencePhase, SilentChannelsAreNotCorrelated) {
    // In phase, the left alone, both below the threshold, in phase: the two seconds of
    // sound in one channel or none are skipped, and the whole is 2 / sqrt(3 x 2).
    Pcm pcm = Pcm{}.Sine(1).Sine(1, 1, 0).Add(kRate, 0, -32).Sine(1);
    SilencePhaseFigures f = Measure(pcm);
    ASSERT_TRUE(f.lowestWindowCorrelation);
    EXPECT_NEAR(1, *f.lowestWindowCorrelation, 1e-12);
    EXPECT_DOUBLE_EQ(0.0, f.lowestWindowStartSeconds);
    ASSERT_TRUE(f.correlation);
    EXPECT_NEAR(2 / std::sqrt(6.0), *f.correlation, 1e-4);

    for (const Pcm& pcm : {Pcm{}.Sine(2, 1, 0), Pcm{}.Sine(2, 0, 1), Pcm{}.Add(kRate, 32, 32)}) {
        SilencePhaseFigures silent = Measure(pcm);
        EXPECT_FALSE(silent.correlation);
        EXPECT_FALSE(silent.lowestWindowCorrelation);
        EXPECT_FALSE(silent.dualMono);  // silence is no signal, and one channel is not two
    }
}

// Shorter than a second: the whole stream has a correlation, no second has one.
TEST(SilencePhase, NoWholeSecondNoWindow) {
    SilencePhaseFigures f = Measure(Pcm{}.Sine(0.9, 1, -1));
    ASSERT_TRUE(f.correlation);
    EXPECT_NEAR(-1, *f.correlation, 1e-12);
    EXPECT_FALSE(f.lowestWindowCorrelation);
}

// Dual mono: the RMS of L - R at least 60 dB below that of L + R. A difference 66 dB down
// is dual mono, 54 dB down is not.
TEST(SilencePhase, DualMonoBoundary) {
    struct Case {
        double differenceDb;  // the RMS of L - R against that of L + R
        bool dualMono;
    };
    for (const Case& c : {Case{-66, true}, Case{-54, false}}) {
        // L = s + d, R = s - d: L + R = 2s and L - R = 2d, with s a tone and d a tone of
        // another frequency (uncorrelated with s over whole periods).
        double ratio = std::pow(10.0, c.differenceDb / 20);
        Pcm pcm;
        for (int32_t i = 0; i < kRate; ++i) {
            double s = 16000 * std::sin(2 * std::numbers::pi * 1000 * i / kRate);
            double d = 16000 * ratio * std::sin(2 * std::numbers::pi * 3000 * i / kRate);
            pcm.Add(1, static_cast<int16_t>(std::lround(s + d)),
                    static_cast<int16_t>(std::lround(s - d)));
        }
        EXPECT_EQ(c.dualMono, Measure(pcm).dualMono) << c.differenceDb << " dB";
    }
}

TEST(SilencePhase, OneChannelHasNoPhase) {
    SilencePhaseFigures f = Measure(OneChannel().Sine(2));
    EXPECT_TRUE(f.measured);
    EXPECT_EQ(1, f.channels);
    EXPECT_FALSE(f.correlation);
    EXPECT_FALSE(f.lowestWindowCorrelation);
    EXPECT_FALSE(f.dualMono);
}

}  // namespace
