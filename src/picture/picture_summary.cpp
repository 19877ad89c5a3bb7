// Picture lines of the video section.
#include "picture/picture_summary.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "picture/picture_decoder.h"
#include "reference/reference_profile.h"
#include "report/compliance_checks.h"
#include "report/report_format.h"
#include "report/report_log.h"

namespace {

// A line is judged by the value it shows: 1.00 s, 0.4 %.
double Shown(double value, double steps) { return std::round(value * steps) / steps; }
// Steps for Shown: Shown(1.996, kHundredths) is round(199.6) / 100 = 2.00, so a stretch printed as
// 2.00 s is also judged as 2.00 s.
constexpr double kHundredths = 100;
constexpr double kTenths = 10;

// A real profile key counts as set only below kRealNotSet; otherwise the PictureSettings default
// stands in.
double KeyOr(double key, double notSet) { return key < kRealNotSet ? key : notSet; }

const char* MatrixName(ColourMatrix matrix) {
    return matrix == ColourMatrix::Bt709 ? "BT.709" : "BT.601";
}

// The stretch is judged against both limits by its seconds rounded to hundredths, the value the
// line prints, not by the raw seconds or the frame count.
void WriteStretchLine(const char* label, const Stretch& stretch, RealProfileKey min,
                      RealProfileKey max, bool& failed) {
    CheckRangeReal(
        FormatReportLine("%s = %.2f s (%u frames)", label, stretch.seconds, stretch.pictures), min,
        max, Shown(stretch.seconds, kHundredths), failed);
}

// Only a maximum applies to a count; the longest segment is printed only when at least one segment
// reached the minimum length.
void WriteSegmentsLine(const char* label, const Segments& segments, ProfileKey max, bool& failed) {
    std::string line = FormatReportLine("%s = %u", label, segments.count);
    if (segments.count > 0) {
        line += FormatReportLine(" (longest %.2f s at %.2f s)", segments.longest.seconds,
                                 segments.longest.atSeconds);
    }
    CheckRange(line, kNoLimit, max, segments.count, failed);
}

void WriteFlashLine(const char* label, const FlashFigures& flashes, ProfileKey check,
                    bool& failed) {
    std::string line = FormatReportLine("%s = %d in 1 s", label, flashes.maxFlashes);
    if (flashes.maxFlashes > 0) {
        // The first second that went over the limit is reported when there is one (its time is 0
        // or more); otherwise the time of the most flashes.
        double at =
            flashes.firstFailingSeconds >= 0 ? flashes.firstFailingSeconds : flashes.maxAtSeconds;
        line += FormatReportLine(" at %.2f s", at);
    }
    // Both luminance and red lines are checked under the same FlashCheck key, passing while the
    // worst second stays within kFlashesPerSecondMax.
    CheckHolds(line, check, flashes.maxFlashes <= kFlashesPerSecondMax, failed);
}

// Flashing at two or three a second that goes on for five seconds or more is a risk the
// guidance warns of, even below the limit.
void WriteExtendedFlashingLine(const VideoReference& ref, const FlashFigures& flashes) {
    // Shorter extended flashing is not reported at all.
    if (flashes.extendedSeconds < kExtendedFlashingSeconds) return;
    std::string line =
        FormatReportLine("Extended Flashing = %.2f s of 2 or more flashes a second from %.2f s",
                         flashes.extendedSeconds, flashes.extendedFromSeconds);
    // With FlashCheck at 1 the line is a warning, otherwise information; in neither case does it
    // set failed.
    if (ref.FlashCheck == 1) {
        LogWarning("%s", line.c_str());
    } else {
        LogInfo("%s", line.c_str());
    }
}

// The line shows the share over the whole stream, but the check uses the worst picture's share
// rounded to tenths, with no lower limit.
void WriteShareLine(const char* label, const PixelShare& share, RealProfileKey max, bool& failed) {
    std::string line = FormatReportLine("%s = %.1f %% of pixels", label, share.percent);
    if (share.worstPicture > 0) {
        line += FormatReportLine(" (worst picture %u: %.1f %%)", share.worstPicture,
                                 share.worstPercent);
    }
    CheckRangeReal(line, kRealNotSet, max, Shown(share.worstPercent, kTenths), failed);
}

}  // namespace

// Any stream id is clamped into the video range, so an id below or above it uses the first or last
// record rather than indexing outside records_.
std::optional<PictureFigures>& PictureRecords::operator[](int streamId) {
    return records_[static_cast<size_t>(
        std::clamp<int>(streamId, kFirstVideoStreamId, kLastVideoStreamId) - kFirstVideoStreamId)];
}

// The const overload reuses the non-const one; it only looks up, never writes.
const std::optional<PictureFigures>& PictureRecords::operator[](int streamId) const {
    return const_cast<PictureRecords&>(*this)[streamId];
}

// True as soon as one picture key is set: integer keys differ from kNotSet, real keys lie below
// kRealNotSet.
bool JudgesPictures(const VideoReference& ref) {
    for (int32_t key : {ref.BlackSegmentsMax, ref.FreezeSegmentsMax, ref.FlashCheck}) {
        if (key != kNotSet) return true;
    }
    for (double key : {ref.BlackHeadMin, ref.BlackHeadMax, ref.BlackTailMin, ref.BlackTailMax,
                       ref.BlackMinDuration, ref.BlackThreshold, ref.FreezeMinDuration,
                       ref.LumaOutOfRangeMax, ref.GamutErrorMax}) {
        if (key < kRealNotSet) return true;
    }
    return false;
}

PictureSettings PictureSettingsOf(const VideoReference& ref, bool keepRows) {
    PictureSettings defaults;
    // The values follow PictureSettings' field order: threshold, black minimum, freeze minimum,
    // keepRows.
    return {KeyOr(ref.BlackThreshold, defaults.blackThresholdPercent),
            KeyOr(ref.BlackMinDuration, defaults.blackMinSeconds),
            KeyOr(ref.FreezeMinDuration, defaults.freezeMinSeconds), keepRows};
}

void WritePictureLines(const VideoReference& ref, const PictureFigures& f, bool& failed) {
    // No decoded pictures: no figures can be shown, only why.
    if (f.pictures == 0) {
        // Checks asked for and none made: the file cannot pass. A decoder that could not be
        // had is said, so that the file is not blamed for it.
        std::string problem = PictureDecoderProblem();
        std::string line = problem.empty() ? "Decoded Pictures = none"
                                           : "Decoded Pictures = none (" + problem + ")";
        // The missing pictures fail the file only when the profile asks for a picture check;
        // otherwise they are information.
        if (JudgesPictures(ref)) {
            CheckAlwaysFails(line, failed);
        } else {
            LogInfo("%s", line.c_str());
        }
        return;
    }
    LogInfo("Decoded Pictures = %u -> %.2f Sec (%s)", f.pictures, f.seconds, MatrixName(f.matrix));
    if (f.decodeErrors > 0) LogWarning("%u pictures could not be decoded whole", f.decodeErrors);
    WriteStretchLine("Black at Head", f.blackHead, KeyOf(ref, &VideoReference::BlackHeadMin),
                     KeyOf(ref, &VideoReference::BlackHeadMax), failed);
    WriteStretchLine("Black at Tail", f.blackTail, KeyOf(ref, &VideoReference::BlackTailMin),
                     KeyOf(ref, &VideoReference::BlackTailMax), failed);
    WriteSegmentsLine("Black Segments", f.blackSegments,
                      KeyOf(ref, &VideoReference::BlackSegmentsMax), failed);
    WriteSegmentsLine("Freeze Segments", f.freezeSegments,
                      KeyOf(ref, &VideoReference::FreezeSegmentsMax), failed);
    // One key governs both flash lines.
    ProfileKey flashCheck = KeyOf(ref, &VideoReference::FlashCheck);
    WriteFlashLine("Luminance Flashes", f.luminanceFlashes, flashCheck, failed);
    WriteFlashLine("Red Flashes", f.redFlashes, flashCheck, failed);
    WriteExtendedFlashingLine(ref, f.luminanceFlashes);
    WriteShareLine("Luma Out of Range", f.lumaOutOfRange,
                   KeyOf(ref, &VideoReference::LumaOutOfRangeMax), failed);
    WriteShareLine("Gamut Errors", f.gamutErrors, KeyOf(ref, &VideoReference::GamutErrorMax),
                   failed);
}
