// Silence, phase correlation and dual mono.
#include "audio/silence_phase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

constexpr double kFullScale = 32768.0;
// The two channels carry one signal when the RMS of L - R is at least this far below the
// RMS of L + R: what is left of the difference is then the noise of the coding, far below
// any stereo image. A mono source coded as stereo keeps them some 75 dB apart (ffmpeg's
// MP2 encoder at 192 kbit/s, decoded).
constexpr double kDualMonoSeparationDb = 60.0;

// The least magnitude whose level reaches the threshold. A millionth of a step is allowed
// for the rounding of pow, so that a threshold written as a sample's own level counts that
// sample as sound.
int32_t ThresholdMagnitude(double thresholdDbfs) {
    double magnitude = kFullScale * std::pow(10.0, thresholdDbfs / 20.0);
    return std::clamp(static_cast<int32_t>(std::ceil(magnitude - 1e-6)), 1,
                      static_cast<int32_t>(kFullScale));
}

int32_t Magnitude(int16_t sample) { return std::abs(int32_t{sample}); }

double Correlation(double lr, double ll, double rr) {
    return std::clamp(lr / std::sqrt(ll * rr), -1.0, 1.0);
}

// The sums of L + R and L - R squared follow from those of L and R:
// (L ± R)^2 = L^2 + R^2 ± 2 L R.
bool IsDualMono(double lr, double ll, double rr) {
    double difference = ll + rr - 2 * lr;
    double sum = ll + rr + 2 * lr;
    return difference * std::pow(10.0, kDualMonoSeparationDb / 10.0) <= sum;
}

}  // namespace

void SilencePhaseMeter::Start(int32_t sampleRate, int32_t channels, double thresholdDbfs) {
    if (sampleRate <= 0 || channels < 1 || channels > 2) return;
    sampleRate_ = sampleRate;
    channels_ = channels;
    thresholdDbfs_ = thresholdDbfs;
    thresholdMagnitude_ = ThresholdMagnitude(thresholdDbfs);
}

void SilencePhaseMeter::Add(const int16_t* samples, int32_t frames) {
    if (channels_ == 0 || frames <= 0) return;
    FindSound(samples, frames);
    if (channels_ == 1) return;
    // Pieces that end on every whole second, so that each window is exactly one.
    while (frames > 0) {
        int32_t piece = std::min(frames, sampleRate_ - window_.frames);
        AddToWindow(samples, piece);
        samples += 2 * static_cast<ptrdiff_t>(piece);
        frames -= piece;
        if (window_.frames == sampleRate_) CloseWindow();
    }
}

// The first and last samples of the block that reach the threshold, as frames counted from
// the stream's start.
void SilencePhaseMeter::FindSound(const int16_t* samples, int32_t frames) {
    const int16_t* end = samples + static_cast<ptrdiff_t>(frames) * channels_;
    auto sound = [this](int16_t sample) { return Reaches(Magnitude(sample)); };
    const int16_t* first = std::find_if(samples, end, sound);
    if (first != end) {
        if (firstSoundFrame_ < 0) firstSoundFrame_ = frames_ + (first - samples) / channels_;
        auto last =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), sound);
        lastSoundFrame_ = frames_ + (last.base() - 1 - samples) / channels_;
    }
    frames_ += frames;
}

void SilencePhaseMeter::AddToWindow(const int16_t* samples, int32_t frames) {
    Window& w = window_;
    for (int32_t i = 0; i < frames; ++i) {
        int32_t left = samples[2 * i];
        int32_t right = samples[2 * i + 1];
        w.lr += left * right;
        w.ll += left * left;
        w.rr += right * right;
        w.peak[0] = std::max(w.peak[0], std::abs(left));
        w.peak[1] = std::max(w.peak[1], std::abs(right));
    }
    w.frames += frames;
}

// A second in which either channel stays silent has no correlation of its own; it still
// counts in the whole stream's.
void SilencePhaseMeter::CloseWindow() {
    if (Reaches(window_.peak[0]) && Reaches(window_.peak[1])) {
        double correlation =
            Correlation(static_cast<double>(window_.lr), static_cast<double>(window_.ll),
                        static_cast<double>(window_.rr));
        if (!lowestWindow_ || correlation < *lowestWindow_) {
            lowestWindow_ = correlation;
            lowestWindowIndex_ = closedWindows_;
        }
    }
    totals_ = TotalsWith(window_);
    ++closedWindows_;
    window_ = Window{};
}

SilencePhaseMeter::Totals SilencePhaseMeter::TotalsWith(const Window& window) const {
    Totals t = totals_;
    t.lr += static_cast<double>(window.lr);
    t.ll += static_cast<double>(window.ll);
    t.rr += static_cast<double>(window.rr);
    for (int c = 0; c < 2; ++c) t.sound[c] = t.sound[c] || Reaches(window.peak[c]);
    return t;
}

SilencePhaseFigures SilencePhaseMeter::Finish() const {
    SilencePhaseFigures f;
    if (channels_ == 0) return f;
    f.measured = true;
    f.channels = channels_;
    f.thresholdDbfs = thresholdDbfs_;
    double rate = sampleRate_;
    bool silent = firstSoundFrame_ < 0;
    f.headSeconds = (silent ? frames_ : firstSoundFrame_) / rate;
    f.tailSeconds = (silent ? frames_ : frames_ - 1 - lastSoundFrame_) / rate;
    if (channels_ == 1) return f;
    Totals t = TotalsWith(window_);
    if (t.sound[0] && t.sound[1]) f.correlation = Correlation(t.lr, t.ll, t.rr);
    f.lowestWindowCorrelation = lowestWindow_;
    f.lowestWindowStartSeconds = static_cast<double>(lowestWindowIndex_);  // windows of 1 s
    f.dualMono = !silent && IsDualMono(t.lr, t.ll, t.rr);
    return f;
}
