// The analysis driver.
#include "run/analysis_driver.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "audio/audio_summary.h"
#include "audio/loudness_listener.h"
#include "program/program_stream_scan.h"
#include "program/program_stream_summary.h"
#include "reference/reference_profile.h"
#include "report/compliance_checks.h"
#include "report/recording_sink.h"
#include "report/report_format.h"
#include "report/report_log.h"
#include "run/run_capture.h"
#include "run/series_recorder.h"
#include "run/stream_passes.h"
#include "video/spot_timing.h"
#include "video/video_listener.h"
#include "video/video_summary.h"

namespace {

// The run under way, if any: what IsAnalysisRunning tells the front ends.
std::atomic<const RunContext*> currentRun{nullptr};

// Below this, MaxTimeToProcess means no limit.
constexpr int kShortestTimeLimitSeconds = 300;
// Bytes of a pack that carry no elementary data: pack header 14, system header 21,
// PES header 6 and 16 more.
constexpr uint32_t kPackOverheadBytes = 57;
// ProgramEndCodeRequired 1 accepts a file without a program end code.
constexpr int32_t kNoEndCodeAccepted = 1;

void StartRun(RunContext& run, const RunOptions& options) {
    int maxTime = run.profile.system.MaxTimeToProcess;
    run.state.timeLimitSeconds = maxTime >= kShortestTimeLimitSeconds ? maxTime : 0;
    run.state.startTime = std::time(nullptr);
    run.state.clockStart = std::chrono::steady_clock::now();
    run.file.SetReadAhead(options.readAhead);
}

// Which profile judged the file, so that a saved report is an audit record (written as a
// heading, so that print-only-errors keeps it too), then the names in it that Zembra does
// not know: a check the operator meant to set is not made. Warnings, not failures; but a
// key whose value could not be applied fails the file, which was not judged as meant.
void WriteProfileLines(RunContext& run) {
    const ProfileOrigin& origin = run.profileOrigin;
    if (origin.none) {
        LogHeading("Reference profile: none, no key is set");
    } else if (!origin.readError.empty()) {
        LogWarning("Reference profile \"%s\" cannot be read (%s): no key is set",
                   origin.path.c_str(), origin.readError.c_str());
    } else {
        LogHeading("Reference profile: \"%s\"", origin.path.c_str());
    }
    for (const ProfileWarning& warning : run.profileWarnings) {
        LogWarning("%s", ProfileWarningText(warning).c_str());
    }
    for (const ProfileWarning& warning : run.profileWarnings) {
        if (!IsValueNotApplied(warning)) continue;
        CheckAlwaysFails(
            "Key \"" + warning.key + "\" of the profile not applied: its value \"" + warning.value +
                "\" is " +
                (warning.kind == ProfileWarningKind::OutOfRange ? "out of range" : "unreadable"),
            run.state.runFailed);
    }
}

void WriteFramingLines(const char* path) {
    LogHeading(" ");
    LogHeading("File under analysis: \"%s\"..!", path ? path : "");
    LogHeading(" ");
    LogHeading("Begin Process:");
    LogHeading(" ");
    LogHeading("Begin Program Streams Summary:");
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderText(const std::string& path) {
    return "\"" + path + "\" is a folder, not a file";
}

// What is wrong with a file that could not be read, in words: a folder is a folder, an
// empty file is empty, otherwise the system's reason after the usual text.
std::string OpenFailureText(const BitstreamFile& file, const std::string& path) {
    switch (file.LastOpenFailure()) {
        case BitstreamFile::OpenFailure::Folder:
            return FolderText(path);
        case BitstreamFile::OpenFailure::Empty:
            return "File \"" + path + "\" is empty";
        case BitstreamFile::OpenFailure::NotRegularFile:
            return "Unable to open file \"" + path + "\" for reading.\nIt is not a regular file.";
        default:
            return "Unable to open file \"" + path + "\" for reading.\n" + file.LastOpenError() +
                   ".";
    }
}

// Writes what the first pass's result says of the file; true when the sections follow:
// after the whole file, after a missing end code the profile accepts, and after the
// program stream lost its sync, so that the figures of what was read before are shown.
bool HandleScanResult(RunContext& run, const std::string& path) {
    bool& failed = run.state.runFailed;
    switch (run.table.result) {
        case ScanOk:
            return true;
        case ScanBadExtension:
            ReportError(IsFolder(path) ? FolderText(path)
                                       : "Bad extension for file \"" + path + "\"..!");
            break;
        case ScanOpenFailed:
            ReportError(OpenFailureText(run.file, path));
            break;
        case ScanNotProgramStream:
            ReportError("File \"" + path + "\"\nis NOT a MPEG program stream!!");
            break;
        case ScanMpeg1System:
            ReportError("File \"" + path + "\" is a MPEG-1 System Stream");
            break;
        case ScanPackHeaderInPes:
            ReportError("Pack header field flag value not allowed in program streams");
            break;
        case ScanNoEndCode:
            CheckAcceptedWhenKeyIs(
                "Missing Progam End Code...",
                KeyOf(run.profile.system, &SystemReference::ProgramEndCodeRequired),
                kNoEndCodeAccepted, failed);
            return !failed;
        case ScanCancelled:  // the end of the run says so
            break;
        case ScanSyncLost: {
            const StreamIdTable& table = run.table;
            uint64_t fileSize = run.file.FileSize();
            uint64_t rest = fileSize > table.syncLostOffset ? fileSize - table.syncLostOffset : 0;
            LogFail("*Program stream sync lost at byte %llu: no start code in the next %llu bytes",
                    static_cast<unsigned long long>(table.syncLostOffset),
                    static_cast<unsigned long long>(rest));
            failed = true;
            return true;
        }
        default:
            ReportError("Unknown Error...!!");
            break;
    }
    failed = true;
    return false;
}

// What the mux rate judgement records: the declared rate in bit/s at least the
// recommended one, a minimum ProgramMuxRateMin sets.
CheckRecord MuxRateRecord(const SystemReference& ref, CheckOutcome outcome, uint32_t actualBps,
                          double recommendedBps, int line) {
    CheckRecord record;
    record.kind = CheckKind::RealRange;
    record.outcome = outcome;
    record.measured = actualBps;
    record.min = {KeyOf(ref, &SystemReference::ProgramMuxRateMin).name, recommendedBps};
    record.max = {{}, kRealNotSet};
    record.line = line;
    return record;
}

// The declared mux rate against what the elementary streams need, with the pack
// overhead of each pack added. Decided only now, so the section's pass line is
// rewritten (or, when it was never written, inserted) in place.
void CheckRecommendedMuxRate(const SystemReference& ref, const StreamIdTable& table,
                             RunState& state) {
    uint32_t packSize = table.maxPackSize;
    if (packSize <= kPackOverheadBytes) return;  // no payload room: nothing to recommend
    if (ref.ProgramMuxRateMin != kMuxRateHeldToStreams) return;
    double ratio =
        static_cast<double>(packSize) / static_cast<double>(packSize - kPackOverheadBytes);
    double needed = std::ceil(ratio * state.elementaryBitrateSum);
    double recommended = std::ceil(needed * 0.02) * 50;
    uint32_t actual = table.programMuxRate * kMuxRateUnitBitsPerSecond;
    if (!(actual < recommended)) {
        int passLine = GetPrintOnlyErrors() ? kLineNotWritten : state.muxRateLine - 1;
        RecordCheck(MuxRateRecord(ref, CheckOutcome::Pass, actual, recommended, passLine));
        return;
    }

    std::string text =
        FormatReportLine("*Program Mux Rate = %d Kbps, Min. Recommended = %d Kbps",
                         actual / kBitsPerKbit, static_cast<int>(recommended / kBitsPerKbit));
    int failureLine;
    if (GetPrintOnlyErrors()) {
        failureLine = state.muxRateLine;
        LogFailInsertAt(text, failureLine);
    } else {
        failureLine = state.muxRateLine - 1;
        LogFailAt(text, failureLine);
    }
    RecordCheck(MuxRateRecord(ref, CheckOutcome::Failure, actual, recommended, failureLine));
    state.runFailed = true;
}

}  // namespace

void WriteCrossStreamChecks(const ReferenceProfileData& profile, const StreamIdTable& table,
                            RunState& state) {
    const SystemReference& ref = profile.system;
    CheckRecommendedMuxRate(ref, table, state);
    double durationDifferenceMs = (state.videoDurationSeconds - state.audioDurationSeconds) * 1000;
    LogHeading(" ");
    LogHeading("Video Stream Duration: %0.2f sec -> %i:%02i (secs:frames)",
               state.videoDurationSeconds, state.videoWholeSeconds, state.videoRemainingFrames);
    LogInfo(" ");
    WriteSpotTimingLines(
        profile,
        {state.videoMeasured, state.audioMeasured, state.videoFramePeriods,
         state.videoNominalFrameRate, state.videoFirstPtsMs, state.videoDurationSeconds,
         state.audioFirstPtsMs, state.audioDurationSeconds},
        state.runFailed);
    // Without a stream on either side there is nothing to compare: an AC-3 only DVD
    // file or an audio-only file is not judged against a duration of 0.
    const char* missing = !state.videoMeasured   ? "no MPEG-2 video stream measured"
                          : !state.audioMeasured ? "no MPEG audio stream measured"
                                                 : nullptr;
    if (missing) {
        LogInfo("Duration Difference from Video to Audio: %s", missing);
        LogInfo("Initial Delay Audio to Video (PTS based): %s", missing);
        return;
    }
    CheckWithinTolerance(FormatReportLine("Duration Difference from Video to Audio = %0.0f msec",
                                          durationDifferenceMs),
                         KeyOf(ref, &SystemReference::DurationAudioVideoDifference),
                         durationDifferenceMs, state.runFailed);
    double delayMs = state.audioFirstPtsMs - state.videoFirstPtsMs;
    CheckWithinTolerance(
        FormatReportLine("Initial Delay Audio to Video (PTS based) = %0.0f msec ", delayMs),
        KeyOf(ref, &SystemReference::DelayAudioVideoDifference), delayMs, state.runFailed);
}

namespace {

std::string ElapsedAsTimeOfDay(const RunState& state) {
    auto elapsed = std::chrono::steady_clock::now() - state.clockStart;
    long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    std::tm span{};
    span.tm_hour = static_cast<int>(seconds / 3600 % 24);
    span.tm_min = static_cast<int>(seconds / 60 % 60);
    span.tm_sec = static_cast<int>(seconds % 60);
    char text[64];
    size_t length = std::strftime(text, sizeof text, "%X", &span);
    return std::string(text, length);
}

// The first phase the operator cancelled, noted before the next phase clears the flag.
void NoteCancelledPhase(RunState& state, const std::string& phase) {
    if (!phase.empty() && state.cancelledPhase.empty()) state.cancelledPhase = phase;
}

// The driver assembles what the phases return: a failure, the bitrate their streams add
// and a cancel count whatever was measured; true when a stream was measured, whose
// figures then replace the earlier ones (the last stream measured wins).
template <typename PhaseResult>
bool TakeCommonResult(RunState& state, const PhaseResult& phase) {
    state.runFailed = state.runFailed || phase.failed;
    state.elementaryBitrateSum += phase.bitrateSumBps;
    NoteCancelledPhase(state, phase.cancelledPhase);
    return phase.measured;
}

void TakeVideoResult(RunState& state, const VideoPhaseResult& video) {
    state.videoStreams = video.streams;
    if (!TakeCommonResult(state, video)) return;
    state.videoMeasured = true;
    state.videoDurationSeconds = video.durationSeconds;
    state.videoWholeSeconds = video.wholeSeconds;
    state.videoRemainingFrames = video.remainingFrames;
    state.videoFramePeriods = video.framePeriods;
    state.videoNominalFrameRate = video.nominalFrameRate;
    state.videoFirstPtsMs = video.firstPtsMs;
}

void TakeAudioResult(RunState& state, const AudioPhaseResult& audio) {
    if (!TakeCommonResult(state, audio)) return;
    state.audioMeasured = true;
    state.audioDurationSeconds = audio.durationSeconds;
    state.audioFirstPtsMs = audio.firstPtsMs;
}

void WriteEndOfRun(RunState& state) {
    if (!state.cancelledPhase.empty()) {
        state.runFailed = true;
        LogFail("*Analysis cancelled during %s: the report covers only what was read before",
                state.cancelledPhase.c_str());
    }
    SetStatusText("Done!");
    SetProgress(0);
    LogInfo(" ");
    LogInfo("Processing time: %s", ElapsedAsTimeOfDay(state).c_str());
    LogHeading(" ");
    LogHeading("Result:");
    if (state.runFailed) {
        SetVerdictFail();
        LogFail("Compliance Test: Fail!!");
    } else {
        SetVerdictPass();
        LogPass("Compliance Test: Pass");
    }
    LogInfo(" ");
    LogHeading("End.");
    LogInfo(" ");
}

}  // namespace

bool IsAnalysisRunning() { return currentRun.load() != nullptr; }

namespace {

// The pictures are decoded when a picture key is set or their rows are asked for.
std::optional<PictureSettings> PictureSettingsFor(const VideoReference& ref,
                                                  const RunOptions& options) {
    if (!JudgesPictures(ref) && !options.pictureRows) return std::nullopt;
    return PictureSettingsOf(ref, options.pictureRows);
}

// The run proper, its report going to the bound sink.
void RunAnalysis(RunContext& run, const char* path, const RunOptions& options) {
    StartRun(run, options);
    RunState& state = run.state;
    ClearReport();
    SetStatusText("Processing Program Stream...");
    LogVersionLine(state.startTime);
    WriteProfileLines(run);
    WriteFramingLines(path);
    if (!path) {
        ReportError("ERROR: Missing File Name..!!");
        return;
    }

    ClearCancelRequest();
    SetProgress(0);
    // The first pass reads the file once for the whole run, handing each stream's
    // payloads to its pass as it goes.
    const ReferenceProfileData& profile = run.profile;
    StreamPasses passes(run.records, state.timeLimitSeconds, DecodesAudio(profile.audio),
                        MeasuresLoudness(profile.audio, options.loudnessCurves),
                        SilencePhaseThreshold(profile.audio),
                        PictureSettingsFor(profile.video, options));
    run.table = ScanProgramStream(run.file, path, state.timeLimitSeconds, &passes.FanOut());
    if (IsCancelRequested()) NoteCancelledPhase(state, "the program stream pass");
    const StreamIdTable& table = run.table;
    SetProgress(100);
    SetStatusText("");
    if (HandleScanResult(run, path)) {
        state.muxRateLine = WriteProgramStreamSummary(profile.system, table, path,
                                                      run.file.FileSize(), state.runFailed);
        // A cancel during the first pass, or while its section is written, skips the
        // elementary streams; one seen while the video section is written skips the audio
        // phase. Either is noted, so that a section left out never passes.
        if (IsCancelRequested()) {
            NoteCancelledPhase(state, "the program streams summary");
        } else {
            TakeVideoResult(
                state, RunVideoPhase(profile.video, table, run.records.video, run.records.pictures,
                                     [&](int id) { return passes.FinishVideoPass(id); }));
        }
        if (IsCancelRequested()) {
            NoteCancelledPhase(state, "the video streams summary");
        } else {
            LoudnessListener unheard;
            LoudnessListener& listener =
                options.loudnessListener ? *options.loudnessListener : unheard;
            TakeAudioResult(state,
                            RunAudioPhase(profile.audio, table, run.records.audio, listener,
                                          [&](int id) { return passes.FinishAudioPass(id); }));
        }
        WriteCrossStreamChecks(profile, table, state);
    }
    WriteEndOfRun(state);
}

// Marks the run under way for as long as it lives.
class ScopedCurrentRun {
  public:
    explicit ScopedCurrentRun(const RunContext& run) { currentRun = &run; }
    ~ScopedCurrentRun() { currentRun = nullptr; }
    ScopedCurrentRun(const ScopedCurrentRun&) = delete;
    ScopedCurrentRun& operator=(const ScopedCurrentRun&) = delete;
};

}  // namespace

RunResult AnalyzeFile(const char* path, const RunOptions& options) {
    auto start = std::chrono::steady_clock::now();
    // Some tens of kilobytes: on the heap, not the front end's stack.
    auto context = std::make_unique<RunContext>();
    RunContext& run = *context;
    ScopedCurrentRun current(run);
    // The run keeps its own record of what it shows the front end, and passes it all on.
    ScopedReportSink report(nullptr);
    RecordingSink recording(report.Previous());
    SetReportSink(&recording);
    // Without series asked for, the front end's listener (if any) is told alone.
    ScopedVideoListener video(nullptr);
    SeriesRecorder series(options.bufferOccupancy, video.Previous());
    SetVideoListener(options.series ? &series : video.Previous());
    RunAnalysis(run, path, options);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return CaptureRunResult(run, path, recording, std::move(series.Streams()), elapsed.count(),
                            options.loudnessCurves);
}
