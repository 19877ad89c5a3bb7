// Run results: the results of files that were never analysed, and what outputs read of a
// result.
#include "run/run_result.h"

#include "run/enum_names.h"

namespace {

// Used in both directions: VerdictName looks a verdict up here and VerdictNamed turns a name back
// into one, so each name must stay unique. The count of 5 in the type must match the entries.
constexpr EnumNames<FileVerdict, 5> kVerdictNames = {
    {{FileVerdict::Pass, "pass"},
     {FileVerdict::Fail, "fail"},
     {FileVerdict::Error, "error"},
     {FileVerdict::Interrupted, "interrupted"},
     {FileVerdict::NotAnalysed, "not analysed"}}};

constexpr EnumNames<LineKind, 5> kLineKindNames = {
    {{LineKind::Heading, "heading"},
     {LineKind::Info, "info"},
     {LineKind::Pass, "pass"},
     {LineKind::Fail, "fail"},
     {LineKind::Warning, "warning"}}};

}  // namespace

RunResult ErrorResult(const std::string& path, const std::string& reason) {
    RunResult result;
    result.path = path;
    result.verdict = FileVerdict::Error;
    result.reason = reason;
    // Framed as a report, so that a text output reads the same as for an analysed file.
    result.lines = {{LineKind::Heading, "File under analysis: \"" + path + "\"..!", {}, false},
                    {LineKind::Fail, "*" + reason, {}, false},
                    {LineKind::Heading, "Result:", {}, false},
                    {LineKind::Fail, "Compliance Test: Fail!!", {}, false}};
    return result;
}

RunResult NotAnalysedResult(const std::string& path) {
    // The verdict is changed after ErrorResult has built the lines, so the report still reads as a
    // failed file ending in "Compliance Test: Fail!!". Only the verdict tells it apart from an
    // error.
    RunResult result = ErrorResult(path, "Not analysed: the run was stopped before this file");
    result.verdict = FileVerdict::NotAnalysed;
    return result;
}

const char* VerdictName(FileVerdict verdict) { return NameOf(kVerdictNames, verdict); }

std::optional<FileVerdict> VerdictNamed(std::string_view name) {
    return Named(kVerdictNames, name);
}

const char* LineKindName(LineKind kind) { return NameOf(kLineKindNames, kind); }

std::optional<LineKind> LineKindNamed(std::string_view name) {
    return Named(kLineKindNames, name);
}

int VerdictLineIndex(const RunResult& result) {
    // Walks backwards so that the last pass or fail line wins. For ErrorResult's four lines, index
    // 3 ("Compliance Test: Fail!!") is met first and returned, before the "*reason" line at index
    // 1.
    for (int i = static_cast<int>(result.lines.size()) - 1; i >= 0; --i) {
        LineKind kind = result.lines[static_cast<size_t>(i)].kind;
        if (kind == LineKind::Pass || kind == LineKind::Fail) return i;
    }
    return -1;
}

std::vector<const ResultLine*> FailureLines(const RunResult& result) {
    std::vector<const ResultLine*> failures;
    int verdict = VerdictLineIndex(result);
    for (size_t i = 0; i < result.lines.size(); ++i) {
        const ResultLine& line = result.lines[i];
        // A warning counts only when it carries a check. A plain warning line fails nothing.
        bool failing =
            line.kind == LineKind::Fail || (line.kind == LineKind::Warning && line.check);
        if (failing && static_cast<int>(i) != verdict) failures.push_back(&line);
    }
    return failures;
}

void KeepForSummary(RunResult& result, bool series) {
    std::vector<ResultLine> kept;
    int verdict = VerdictLineIndex(result);
    // FailureLines points into result.lines, so every line is copied into `kept` before
    // result.lines is replaced. Assigning first would leave those pointers dangling.
    for (const ResultLine* failure : FailureLines(result)) kept.push_back(*failure);
    if (verdict >= 0) kept.push_back(result.lines[static_cast<size_t>(verdict)]);
    result.lines = std::move(kept);
    // With `series` set, only the lines are trimmed and every figure and series stays as it is.
    if (series) return;
    for (VideoStreamFigures& video : result.videoStreams) {
        video.series.gops = {};
        video.series.kilobitsPerSecond = {};
        // A buffer size of 0 is the series' own mark that the buffer model did not run.
        video.series.vbvBufferBits = 0;
        video.series.vbv = {};
        video.series.pictures = {};
    }
    for (AudioStreamFigures& audio : result.audioStreams) {
        // Only the curve is dropped: the loudness figures themselves stay for the summary.
        if (audio.loudness) audio.loudness->curve.reset();
    }
}

std::vector<VideoSeries> VideoSeriesOf(const RunResult& result) {
    std::vector<VideoSeries> all;
    for (const VideoStreamFigures& video : result.videoStreams) all.push_back(video.series);
    return all;
}

std::vector<LoudnessCurve> LoudnessCurvesOf(const RunResult& result) {
    std::vector<LoudnessCurve> all;
    for (const AudioStreamFigures& audio : result.audioStreams) {
        // Streams without a curve are skipped, so a curve's position here need not match its
        // stream's position in audioStreams.
        if (audio.loudness && audio.loudness->curve) all.push_back(*audio.loudness->curve);
    }
    return all;
}
