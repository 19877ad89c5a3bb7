// Silence at the head and tail of one decoded audio stream, and for two channels how they
// relate: their phase correlation as a correlation meter reads it (IEC 60268-18: +1 the
// same signal, mono-compatible; 0 unrelated; -1 one channel the other inverted), over the
// whole stream and over each second, and whether they carry one signal (dual mono: a mono
// spot sold as stereo). Running sums only, so the memory stays the same however long the
// stream.
#pragma once

#include <cstdint>
#include <optional>

// A sample whose magnitude reaches the threshold is sound, any other silence. Not set, it
// is -60 dBFS, the level ffmpeg's silencedetect is commonly run at (noise=-60dB).
constexpr double kDefaultSilenceThresholdDbfs = -60.0;

// Correlations are from -1 to +1; a channel that never reaches the threshold has none
// (silence has no correlation).
struct SilencePhaseFigures {
    bool measured = false;  // false where it was not asked for, or no audio was decoded
    int32_t channels = 0;
    double thresholdDbfs = 0;
    // Seconds before the first sample of any channel that reaches the threshold, and after
    // the last; a stream with no such sample is silent for its whole length at both ends.
    double headSeconds = 0;
    double tailSeconds = 0;
    // Two channels only.
    std::optional<double> correlation;  // over the whole stream
    // The lowest of the whole seconds counted from the stream's start in which both
    // channels reach the threshold, and when that second starts.
    std::optional<double> lowestWindowCorrelation;
    double lowestWindowStartSeconds = 0;
    bool dualMono = false;
};

class SilencePhaseMeter {
  public:
    // One channel or two (interleaved); a sample is sound when its magnitude reaches
    // `thresholdDbfs` of full scale (32768). Nothing is measured without a Start.
    void Start(int32_t sampleRate, int32_t channels, double thresholdDbfs);
    // 16-bit samples, interleaved when there are two channels.
    void Add(const int16_t* samples, int32_t frames);
    // Not measured when never started; the second under way counts in the whole stream's
    // correlation, not as a window of its own.
    SilencePhaseFigures Finish() const;

  private:
    // The sums of one second, exact in integers: a product of two samples is at most 2^30.
    struct Window {
        int64_t lr = 0;
        int64_t ll = 0;
        int64_t rr = 0;
        int32_t peak[2] = {0, 0};
        int32_t frames = 0;
    };
    // The whole stream's sums, in floating point, which no length overflows.
    struct Totals {
        double lr = 0;
        double ll = 0;
        double rr = 0;
        bool sound[2] = {false, false};  // a sample of the channel reached the threshold
    };

    void FindSound(const int16_t* samples, int32_t frames);
    void AddToWindow(const int16_t* samples, int32_t frames);
    void CloseWindow();
    bool Reaches(int32_t magnitude) const { return magnitude >= thresholdMagnitude_; }
    Totals TotalsWith(const Window& window) const;

    int32_t sampleRate_ = 0;
    int32_t channels_ = 0;
    double thresholdDbfs_ = 0;
    int32_t thresholdMagnitude_ = 0;
    int64_t frames_ = 0;
    int64_t firstSoundFrame_ = -1;
    int64_t lastSoundFrame_ = -1;
    Window window_;
    int64_t closedWindows_ = 0;
    Totals totals_;  // of the closed windows
    std::optional<double> lowestWindow_;
    int64_t lowestWindowIndex_ = 0;
};
