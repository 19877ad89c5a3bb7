// The outputs made from file results: escaping, quoting, explanations, the JSON round trip,
// JUnit XML, the CSV summary and the GOP and bitrate tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>

#include "cli/file_analysis.h"
#include "output/csv.h"
#include "output/csv_summary.h"
#include "output/json_report.h"
#include "output/result_json.h"
#include "output/junit_report.h"
#include "output/key_text.h"
#include "output/series_csv.h"
#include "output/text_report.h"
#include "output/xml_text.h"
#include "reference/reference_profile.h"
#include "report/report_log.h"
#include "support/cli_run.h"
#include "support/output_checks.h"
#include "support/test_files.h"
#include "support/video_builder.h"

namespace {

using json = nlohmann::ordered_json;

// Packs a profile key and its value. Passing set as false marks a key the profile leaves unset,
// which the explanations write as "not set" whatever the value, as with 65535 for FrameRate below.
JudgedValue Key(const char* section, const char* key, double value, bool set = true) {
    return {section, key, value, set};
}

// Builds an equality check as the analysis would judge it, with the unit taken from the key's
// name. For example, HorizontalSize gives "pixels" in the explanation.
JudgedCheck Equal(const char* key, double measured, double reference, bool set = true) {
    JudgedCheck check;
    check.kind = CheckKind::Equal;
    // The unset test comes first, so an unset key gives Information even when the values differ.
    // For example, FrameRate 3 against 65535 is neither a pass nor a failure.
    check.outcome = !set                    ? CheckOutcome::Information
                    : measured == reference ? CheckOutcome::Pass
                                            : CheckOutcome::Failure;
    check.measured = measured;
    check.reference = Key("Video", key, reference, set);
    check.unit = KeyUnit(key);
    return check;
}

// A failing file as the analysis leaves it: headings, a judged failure, an information
// line, the first line of a stream, a failure no check wrote, the verdict.
RunResult FailingResult(const std::string& path) {
    // The size and time are set so that the JSON and MessagePack round trips carry non-zero values
    // for them.
    RunResult result;
    result.path = path;
    result.sizeBytes = 4096;
    // The verdict is set apart from the lines, so the tests can check that the verdict line and
    // the verdict field agree.
    result.verdict = FileVerdict::Fail;
    result.seconds = 0.25;
    // Each line is kind, text, check and a flag that is true here only on the line opening a
    // stream. In errors-only output that line is the heading kept above the stream's failures.
    // Index 2 is rewritten by a later test, the failures sit at 4 and 7, and the verdict sits at
    // 9.
    result.lines = {
        {LineKind::Heading, "Begin Video Streams Summary:", {}, false},
        {LineKind::Info, "Elementary Stream E0 is a MPEG-2 Video Stream", {}, true},
        {LineKind::Info, "Number of Frames = 50 -> 2.00 Sec", {}, false},
        {LineKind::Pass, "Horizontal Size = 720", Equal("HorizontalSize", 720, 720), false},
        {LineKind::Fail, "*Aspect Ratio = 4:3", Equal("AspectRatio", 2, 3), false},
        {LineKind::Info, "Frame Rate = 25 fps", Equal("FrameRate", 3, 65535, false), false},
        {LineKind::Warning, "1024 bytes skipped before the first sequence header", {}, false},
        {LineKind::Fail, "*File ends inside a packet: the last packet lacks 12 bytes", {}, false},
        {LineKind::Heading, "Result:", {}, false},
        {LineKind::Fail, "Compliance Test: Fail!!", {}, false},
        {LineKind::Heading, "End.", {}, false},
    };
    // The fields are, in order: stream id, GOP rows, per-second kilobits, average kilobits, buffer
    // size in bits, buffer points and picture rows. The GOP row gives time code, length,
    // structure, closed and sequence header, and leaves broken link at its default.
    VideoSeries series{0xE0,
                       {{"00:00:00:00", 12, "IBBPBBPBBPBB", true, true}},
                       {3000.5, 2999},
                       2999.75,
                       1835008,
                       {{1, 0, 900000.5, 700000}, {2, 0.04, 900000.5, 850000}},
                       {}};
    VideoStreamFigures video;
    video.id = 0xE0;
    video.horizontalSize = 720;
    video.verticalSize = 576;
    // Codes 2 and 3 show up in the CSV summary as "4:3 25 fps" in the video_format column.
    video.aspectRatioCode = 2;
    video.frameRateCode = 3;
    video.bitRateBps = 5000000;
    video.frames = 50;
    video.gopCount = 5;
    video.gopLengthMax = 12;
    video.durationSeconds = 2.0;
    // The summary writes 2999.75 as 2999 and the peak 3000.6 as 3000. These fractions therefore
    // check that the figures are cut to the report's whole kilobits rather than rounded up.
    video.averageKbps = 2999.75;
    video.peakKbps = 3000.6;
    video.series = series;
    AudioStreamFigures audio;
    audio.id = 0xC0;
    // This string reaches the summary's audio_format column unchanged.
    audio.format = "MPEG-1 Layer II 192 kbit/s 48000 Hz joint stereo";
    audio.layer = 2;
    audio.bitrateKbps = 192;
    audio.samplingFrequencyHz = 48000;
    audio.mode = 1;
    audio.syncWords = 84;
    result.videoStreams = {video};
    result.audioStreams = {audio};
    return result;
}

TEST(XmlText, EscapesMarkupAndKeepsEveryDocumentWellFormed) {
    // Each case pairs raw text with the exact escaped text XmlEscape must return.
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The fourth case is built with an explicit length of 9, because constructing it from a plain
    // C string would stop at the embedded NUL. The cases show that a valid multi-byte UTF-8
    // sequence passes through. Each byte of an invalid one becomes its own replacement character,
    // for example two for the cut three-byte sequence and three for the encoded surrogate.
    const Case cases[] = {
        {"plain", "plain"},
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"line\nbreak\ttab", "line&#10;break&#9;tab"},
        {std::string("nul\0bell\x07", 9), "nulbell"},              // not XML 1.0 characters
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
        {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},  // not UTF-8
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // The raw input is streamed after the assertion, so a mismatch names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(c.escaped, XmlEscape(c.text)) << c.text;
}

TEST(Csv, QuotesAsRfc4180) {
    // Each case pairs the fields of one row with the exact text CsvRow must join them into.
    struct Case {
        std::vector<std::string> fields;
        std::string row;
    };
    // A field is quoted only when it holds a comma, a quote, a line feed or a carriage return, and
    // an inner quote is doubled. Two empty fields give a lone comma with no quotes.
    const Case cases[] = {
        {{"a", "b"}, "a,b"},
        {{"spot, final.mpg", "x"}, "\"spot, final.mpg\",x"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"two\nlines", "cr\r"}, "\"two\nlines\",\"cr\r\""},
        {{"", ""}, ","},
    };
    for (const Case& c : cases) EXPECT_EQ(c.row, CsvRow(c.fields));
    // CsvDecimal keeps the sign and pads to the requested number of digits, so -2.5 with 2 digits
    // is "-2.50".
    EXPECT_EQ("-2.50", CsvDecimal(-2.5, 2));
}

TEST(KeyText, ExplainsTheKeyAndValueBehindALine) {
    // The window's explanation gives the reference as it is and the tolerance as the window's
    // width. For example, a maximum of -17 over a minimum of -20 is written as "RMSTolerance = 3
    // dB".
    JudgedCheck window;
    window.kind = CheckKind::RealRange;
    window.min = Key("Audio", "RMSReference", -20);
    window.max = Key("Audio", "RMSTolerance", -17);
    // A bound with an empty key name is a fixed limit of the check. It is left out of the
    // explanation, so only SequenceHeadersMin is named.
    JudgedCheck headers;
    headers.kind = CheckKind::Range;
    headers.min = Key("Video", "SequenceHeadersMin", 1);
    headers.max = Key("", "", 4294967295.0);
    JudgedCheck syncLosses;  // a fixed minimum of 0, the key as maximum
    syncLosses.kind = CheckKind::Range;
    syncLosses.min = Key("", "", 0);
    syncLosses.max = Key("Audio", "AudioSyncLossesMax", 65535, false);
    // A mask's explanation follows its value with the modes it accepts, as the expected text
    // spells out.
    JudgedCheck mode;
    mode.kind = CheckKind::Mask;
    mode.reference = Key("Audio", "Mode", 3);
    // A forced check has no reference at all, and its explanation says that no key is behind it.
    JudgedCheck forced;
    forced.kind = CheckKind::Forced;
    JudgedCheck tolerance;
    tolerance.kind = CheckKind::Tolerance;
    tolerance.max = Key("System", "DurationAudioVideoDifference", 100);
    // The empty-named, unset maximum is dropped. Only the minimum key is written, and it carries
    // no unit.
    JudgedCheck correlation;  // a correlation has no unit to write
    correlation.kind = CheckKind::RealRange;
    correlation.min = Key("Audio", "PhaseCorrelationMin", 0.5);
    correlation.max = Key("", "", 1000, false);
    // This is the mirror of the correlation case: the unset bound is the minimum, and the maximum
    // key carries seconds.
    JudgedCheck silence;
    silence.kind = CheckKind::RealRange;
    silence.min = Key("", "", 1000, false);
    silence.max = Key("Audio", "SilenceHeadMax", 0.5);
    struct Case {
        JudgedCheck check;
        std::string text;
    };
    const Case cases[] = {
        {Equal("AspectRatio", 2, 3), "[AspectRatio = 3: 16:9]"},
        {Equal("FrameRate", 3, 4), "[FrameRate = 4: 29.97 fps]"},
        {Equal("HorizontalSize", 704, 720), "[HorizontalSize = 720 pixels]"},
        {Equal("VideoPeakBitrate", 9000, 15000), "[VideoPeakBitrate = 15000 Kbps]"},
        {Equal("AspectRatio", 2, 65535, false), "[AspectRatio not set]"},
        {window, "[RMSReference = -20 dB, RMSTolerance = 3 dB]"},
        {headers, "[SequenceHeadersMin = 1]"},
        {syncLosses, "[AudioSyncLossesMax not set]"},
        {mode, "[Mode = 3: stereo, joint stereo]"},
        {forced, "[no key: fails whatever the profile says]"},
        {tolerance, "[DurationAudioVideoDifference = 100 ms]"},
        {correlation, "[PhaseCorrelationMin = 0.5]"},
        {silence, "[SilenceHeadMax = 0.5 s]"},
        {Equal("DualMonoAllowed", 1, 0), "[DualMonoAllowed = 0: no dual mono]"},
    };
    // ExplainCheck returns the bracketed text alone. The report lines join it to their text
    // elsewhere.
    for (const Case& c : cases) EXPECT_EQ(c.text, ExplainCheck(c.check)) << c.text;
}

// The worker hands its result over as MessagePack: nothing may change on the way, not
// even a path whose bytes are not UTF-8.
TEST(RunResult, SurvivesTheWayFromTheWorker) {
    // The byte 0xE9 standing alone is invalid UTF-8, so a round trip that decoded the path as
    // UTF-8 could not give it back unchanged.
    RunResult result = FailingResult("/ingest/caf\xE9/spot.mpg");
    // The same bytes go into a line's text as well, so line texts are covered too, not only the
    // path field.
    result.lines[2].text = "File under analysis: \"/ingest/caf\xE9/spot.mpg\"..!";
    // The JSON gives a mask's measured bit as the key writes it; the result keeps the bit's
    // number, which --make-profile reads.
    JudgedCheck mode;
    // In the result, bit number 3 is stored as measured. The JSON writes 8, the value with only
    // bit 3 set, which is what the Mode key holds.
    mode.kind = CheckKind::Mask;
    mode.outcome = CheckOutcome::Pass;
    mode.measured = 3;  // single channel
    mode.reference = Key("Audio", "Mode", 8);
    mode.unit = KeyUnit("Mode");
    result.lines.push_back({LineKind::Pass, "Mode = single_channel", mode, false});
    EXPECT_EQ(8.0, ToJson(result)["lines"].back()["check"]["measured"]["value"]);
    // Silence and phase of two channels, with and without a measured second, of silence,
    // and of one channel.
    AudioStreamFigures stereo = result.audioStreams[0];
    stereo.decoded = true;
    stereo.silenceAndPhase = SilenceAndPhase{-60, 0.5, 0.25, ChannelPhase{0.9, {{-0.35, 4}}, true}};
    // Only the phase is replaced, so this copy keeps the stereo silence figures and loses the
    // measured second.
    AudioStreamFigures shortStereo = stereo;
    shortStereo.silenceAndPhase->phase = ChannelPhase{0.9, std::nullopt, false};
    AudioStreamFigures silentStereo = stereo;
    silentStereo.silenceAndPhase->phase = ChannelPhase{};
    AudioStreamFigures mono = stereo;
    mono.silenceAndPhase = SilenceAndPhase{-50, 2, 2, std::nullopt};
    result.audioStreams.insert(result.audioStreams.end(),
                               {stereo, shortStereo, silentStereo, mono});
    // Index 3 is the stream whose phase was reset to its default, and its correlation is written
    // as null.
    EXPECT_TRUE(
        ToJson(result)["audioStreams"][3]["silenceAndPhase"]["phase"]["correlation"].is_null());
    // The JSON is packed and unpacked as MessagePack, the path the worker uses. RunResultFromJson
    // must then give back a result equal to the original in every field.
    json packed = json::from_msgpack(json::to_msgpack(ToJson(result)));
    EXPECT_EQ(result, RunResultFromJson(packed));
    // A file that could not be analysed must make the same trip unchanged.
    RunResult error = ErrorResult("/gone.mpg", "No such file");
    EXPECT_EQ(error, RunResultFromJson(json::from_msgpack(json::to_msgpack(ToJson(error)))));
    // Reading an object without the required fields throws, rather than returning a default
    // result.
    EXPECT_THROW(RunResultFromJson(json::object()), json::exception);
    json badVerdict = ToJson(result);
    // An unknown verdict string also throws, so a bad value cannot pass for one of the verdicts.
    badVerdict["verdict"] = "ok";
    EXPECT_THROW(RunResultFromJson(badVerdict), json::exception);
}

// The file's JSON text is written series by series; it must read as the whole tree dumped
// at once, for streams with and without series, buffer occupancy, levels and a curve.
TEST(RunResult, JsonTextWrittenBySeriesIsTheTreeDumped) {
    // Negative infinity stands in the levels and loudness figures here. The series-by-series
    // writer must produce the same text for it as the whole-tree dump.
    const double silence = -std::numeric_limits<double>::infinity();
    RunResult result = FailingResult("caf\xE9.mpg");
    // The stream table entries give each stream's id and two figures, so the program stream object
    // is not empty in the text.
    result.programStream = ProgramStreamFigures{};
    result.programStream->streams = {{0xE0, 3, 3600}, {0xC0, 3, 1152}};
    // This stream has no series rows, and its series keeps the default stream id, to check how a
    // stream without series is written.
    VideoStreamFigures bare;  // refused: no rows, no buffer
    bare.id = 0xE1;
    result.videoStreams.push_back(bare);
    // A copy of the bare stream, given its own id in both the stream and its series, plus picture
    // figures and two picture rows. It ends up as video index 2.
    VideoStreamFigures decodedVideo = bare;  // its pictures decoded and their rows kept
    decodedVideo.id = 0xE2;
    decodedVideo.series.streamId = 0xE2;
    decodedVideo.pictures = PictureFigures{};
    decodedVideo.pictures->pictures = 2;
    decodedVideo.pictures->matrix = ColourMatrix::Bt709;
    decodedVideo.pictures->blackHead = {1, 0.04, 0};
    decodedVideo.pictures->freezeSegments = {1, {50, 2, 0.4}};
    decodedVideo.pictures->luminanceFlashes.maxFlashes = 4;
    decodedVideo.pictures->luminanceFlashes.firstFailingSeconds = 1.5;
    decodedVideo.pictures->gamutErrors = {0.5, 2, 1};
    decodedVideo.series.pictures = {{1, 0, 16, 100, 0, 0, 0, 0, 0},
                                    {2, 0.04, 180.5, 0, 0.25, 1, 0, 2.5, 1}};
    result.videoStreams.push_back(decodedVideo);
    // This copy of the original audio stream gains decoded levels and loudness. A second copy adds
    // silence, phase and a loudness curve, making audio indexes 1 and 2.
    AudioStreamFigures decoded = result.audioStreams[0];
    decoded.id = 0xC1;
    decoded.decoded = true;
    decoded.levels = AudioLevels{-60, -60.5, -1, silence, -20, -21, 3, 0, 2};
    decoded.loudness = LoudnessFigures{-23.5, 4.5, -20, -21, {-1.5, silence}, std::nullopt};
    AudioStreamFigures curved = decoded;
    curved.id = 0xC2;
    curved.silenceAndPhase = SilenceAndPhase{-60, 0.5, 0.25, ChannelPhase{0.9, {{-0.35, 4}}, true}};
    // The curve's first point is negative infinity in both columns, so the curve writer meets
    // non-finite values too.
    curved.loudness->curve = LoudnessCurve{0xC2, {{0.1, silence, silence}, {0.2, -22.5, -23}}};
    result.audioStreams.insert(result.audioStreams.end(), {decoded, curved});
    // Three shapes are checked: the rich result, a plain failing file, and a file that was never
    // analysed.
    for (const RunResult& each : {result, FailingResult("a.mpg"), ErrorResult("b.mpg", "gone")}) {
        EXPECT_EQ(JsonDump(ToJson(each), -1), FileJsonText(each)) << each.path;
    }
    // The pictures' figures and rows come back as they went.
    EXPECT_EQ(decodedVideo, RunResultFromJson(json::parse(FileJsonText(result))).videoStreams[2]);
    // Without series the tree keeps every figure but no row, sample, buffer point or curve.
    json lean = ToJson(result, false);
    EXPECT_FALSE(lean["videoStreams"][0].contains("gops"));
    EXPECT_FALSE(lean["videoStreams"][0].contains("vbv"));
    EXPECT_EQ(2999.75, lean["videoStreams"][0]["averageKbps"]);
    EXPECT_FALSE(lean["audioStreams"][2]["loudness"].contains("curve"));
    EXPECT_FALSE(lean["videoStreams"][2].contains("pictureRows"));
    // The flash count stored as maxFlashes is written under the name maxPerSecond.
    EXPECT_EQ(4, lean["videoStreams"][2]["pictures"]["luminanceFlashes"]["maxPerSecond"]);
    // The red flash figures were never set. Their first failing second is written as null rather
    // than left out.
    EXPECT_TRUE(lean["videoStreams"][2]["pictures"]["redFlashes"]["firstFailingSeconds"].is_null());
    // Video index 0 never had picture figures, so it has no "pictures" key at all, unlike index 2.
    EXPECT_FALSE(lean["videoStreams"][0].contains("pictures"));
    EXPECT_EQ(-23.5, lean["audioStreams"][2]["loudness"]["integratedLufs"]);
}

TEST(RunResult, FailureLinesAreThoseThatFailTheFile) {
    // FailingResult holds two failures, one warning without a check, and a failing verdict line.
    RunResult result = FailingResult("a.mpg");
    std::vector<const ResultLine*> failures = FailureLines(result);
    ASSERT_EQ(2u, failures.size());  // not the warning that fails nothing, not the verdict
    EXPECT_EQ("*Aspect Ratio = 4:3", failures[0]->text);
    EXPECT_EQ("*File ends inside a packet: the last packet lacks 12 bytes", failures[1]->text);
    // The verdict line is the tenth line of FailingResult, at index 9.
    EXPECT_EQ(9, VerdictLineIndex(result));
}

// An RMS level judged by its window: below it a warning that fails, above it a failure.
JudgedCheck Window(double measured, double min, double max) {
    // With a window of -24 to -16, a level of -30 gives Warning and -20 gives Pass. A level of -10
    // would give Failure.
    JudgedCheck check;
    check.kind = CheckKind::RealRange;
    check.outcome = measured < min   ? CheckOutcome::Warning
                    : measured > max ? CheckOutcome::Failure
                                     : CheckOutcome::Pass;
    check.measured = measured;
    check.min = Key("Audio", "RMSReference", min);
    check.max = Key("Audio", "RMSTolerance", max);
    // The unit is set directly rather than through KeyUnit, so the explanation reads dB for both
    // keys.
    check.unit = "dB";
    return check;
}

// The report of a file of two video streams and one audio stream, as the analysis leaves
// it: the second video stream, the audio level and the end of the file fail when asked.
RunResult TwoStreamResult(bool e1Fails, bool audioLow, bool crossStreamFails) {
    RunResult result;
    result.path = "spots/a.mpg";
    // The verdict is fail as soon as any of the three flags is set.
    result.verdict =
        e1Fails || audioLow || crossStreamFails ? FileVerdict::Fail : FileVerdict::Pass;
    // Each judged line is an AspectRatio check against 3. A failing line measured 2 instead, so
    // its check fails along with its kind.
    auto judged = [](bool fails, const char* pass, const char* fail) -> ResultLine {
        return {fails ? LineKind::Fail : LineKind::Pass, fails ? fail : pass,
                Equal("AspectRatio", fails ? 2 : 3, 3), false};
    };
    // The skipped-bytes warning has no check, while the low level is a Warning line that carries a
    // failing-side check and an asterisk. Errors-only keeps only the latter. The heading lines
    // above "File under analysis" never appear in errors-only output.
    result.lines = {
        {LineKind::Heading, "Zembra v1.4.0.131 - 12/11/26  08:07:53", {}, false},
        {LineKind::Heading, "Reference profile: \"/srv/MpegReference.ini\"", {}, false},
        {LineKind::Heading, " ", {}, false},
        {LineKind::Heading, "File under analysis: \"spots/a.mpg\"..!", {}, false},
        {LineKind::Heading, " ", {}, false},
        {LineKind::Heading, "Begin Program Streams Summary:", {}, false},
        {LineKind::Info, "MPEG Packs = 1064", {}, false},
        {LineKind::Heading, "End Program Streams Summary.", {}, false},
        {LineKind::Heading, "Begin Video Streams Summary:", {}, false},
        {LineKind::Info, "Elementary Stream E0 is a MPEG-2 Video Stream", {}, true},
        {LineKind::Warning, "1024 bytes skipped before the first sequence header", {}, false},
        judged(false, "Aspect Ratio = 16:9", ""),
        {LineKind::Info, "Elementary Stream E1 is a MPEG-2 Video Stream", {}, true},
        judged(e1Fails, "Aspect Ratio = 16:9", "*Aspect Ratio = 4:3"),
        {LineKind::Heading, "End Video Streams Summary.", {}, false},
        {LineKind::Heading, " ", {}, false},
        {LineKind::Heading, "Begin Audio Streams Summary:", {}, false},
        {LineKind::Pass, "Elementary Stream C0 is a MPEG Audio Stream", {}, true},
        {audioLow ? LineKind::Warning : LineKind::Pass,
         audioLow ? "*Left Channel RMS Level = -30.0 dB" : "Left Channel RMS Level = -20.0 dB",
         Window(audioLow ? -30 : -20, -24, -16), false},
        {LineKind::Heading, "End Audio Streams Summary.", {}, false},
        {LineKind::Heading, "Video Stream Duration: 4.00 sec -> 4:00 (secs:frames)", {}, false},
        {crossStreamFails ? LineKind::Fail : LineKind::Info,
         crossStreamFails ? "*File ends inside a packet: the last packet lacks 12 bytes"
                          : "Duration Difference from Video to Audio = -8 msec",
         {},
         false},
        {LineKind::Info, "Processing time: 00:00:01", {}, false},
        {LineKind::Heading, "Result:", {}, false},
        {result.verdict == FileVerdict::Pass ? LineKind::Pass : LineKind::Fail,
         result.verdict == FileVerdict::Pass ? "Compliance Test: Pass" : "Compliance Test: Fail!!",
         {},
         false},
        {LineKind::Heading, "End.", {}, false},
    };
    return result;
}

// --errors-only: a file that passed is one line; of one that did not, each failure (a
// warning that fails included) and the verdict under the headings above it, and nothing
// else: not a section or stream without a failure, not a warning that fails nothing.
TEST(TextReport, ErrorsOnlyShowsFailuresUnderTheirHeadings) {
    const std::string file = "File under analysis: \"spots/a.mpg\"..!";
    const std::vector<std::string> verdict = {"Result:", "Compliance Test: Fail!!"};
    // Wraps the expected middle lines between the file line and the two verdict lines that every
    // failing file's output shares.
    auto with = [&](std::vector<std::string> middle) {
        middle.insert(middle.begin(), file);
        middle.insert(middle.end(), verdict.begin(), verdict.end());
        return middle;
    };
    struct Case {
        const char* what;
        RunResult result;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"passed",
         TwoStreamResult(false, false, false),
         {"File \"spots/a.mpg\": Compliance Test: Pass"}},
        {"the second video stream fails", TwoStreamResult(true, false, false),
         with({"Begin Video Streams Summary:", "Elementary Stream E1 is a MPEG-2 Video Stream",
               "*Aspect Ratio = 4:3"})},
        {"an audio level below its window", TwoStreamResult(false, true, false),
         with({"Begin Audio Streams Summary:", "Elementary Stream C0 is a MPEG Audio Stream",
               "*Left Channel RMS Level = -30.0 dB"})},
        {"after the streams", TwoStreamResult(false, false, true),
         with({"Video Stream Duration: 4.00 sec -> 4:00 (secs:frames)",
               "*File ends inside a packet: the last packet lacks 12 bytes"})},
        {"everywhere", TwoStreamResult(true, true, true),
         with({"Begin Video Streams Summary:", "Elementary Stream E1 is a MPEG-2 Video Stream",
               "*Aspect Ratio = 4:3", "Begin Audio Streams Summary:",
               "Elementary Stream C0 is a MPEG Audio Stream", "*Left Channel RMS Level = -30.0 dB",
               "Video Stream Duration: 4.00 sec -> 4:00 (secs:frames)",
               "*File ends inside a packet: the last packet lacks 12 bytes"})},
        {"not analysed",
         ErrorResult("gone.mpg", "No such file"),
         {"File under analysis: \"gone.mpg\"..!", "*No such file",
          "Result:", "Compliance Test: Fail!!"}},
    };
    for (const Case& c : cases) {
        // The options are errors-only first and explain second, so {true, false} asks for failures
        // only, without explanations.
        std::vector<ShownLine> shown = ShownLines(c.result, {true, false});
        EXPECT_EQ(c.shown, Texts(shown)) << c.what;
        // Each line keeps its kind, and so its colour.
        for (const ShownLine& line : shown) {
            // A shown line missing from the result, such as the one-line pass summary, is expected
            // to be a Pass line.
            auto same = std::find_if(c.result.lines.begin(), c.result.lines.end(),
                                     [&](const ResultLine& l) { return l.text == line.text; });
            LineKind kind = same == c.result.lines.end() ? LineKind::Pass : same->kind;
            EXPECT_EQ(kind, line.kind) << c.what << ": " << line.text;
        }
    }
    // Without --errors-only every line stays.
    RunResult all = TwoStreamResult(true, true, true);
    // With neither option set, ShownLines returns exactly as many lines as the result holds.
    EXPECT_EQ(all.lines.size(), ShownLines(all, {false, false}).size());
}

TEST(TextReport, ExplainNamesTheKeyBehindEachJudgedLine) {
    RunResult result = FailingResult("a.mpg");
    // Explain appends three spaces and the bracketed explanation to each judged line, and changes
    // nothing else.
    std::vector<std::string> explained = Texts(ShownLines(result, {false, true}));
    EXPECT_EQ("Horizontal Size = 720   [HorizontalSize = 720 pixels]", explained[3]);
    EXPECT_EQ("*Aspect Ratio = 4:3   [AspectRatio = 3: 16:9]", explained[4]);
    EXPECT_EQ("Frame Rate = 25 fps   [FrameRate not set]", explained[5]);
    // Index 2 has no check, so its text is shown as it is.
    EXPECT_EQ("Number of Frames = 50 -> 2.00 Sec", explained[2]);  // judged nothing
    // With --errors-only too.
    EXPECT_EQ((std::vector<std::string>{
                  "Begin Video Streams Summary:", "Elementary Stream E0 is a MPEG-2 Video Stream",
                  "*Aspect Ratio = 4:3   [AspectRatio = 3: 16:9]",
                  "*File ends inside a packet: the last packet lacks 12 bytes",
                  "Result:", "Compliance Test: Fail!!"}),
              Texts(ShownLines(result, {true, true})));
}

// The stamp holds the profile path, a 64-character hexadecimal string (the length of a SHA-256
// digest) and the analysis time. All three show up in the JUnit properties and the CSV columns.
const RunStamp kStamp = {"/srv/qc/MpegReference.ini", std::string(4, 'a') + std::string(60, '0'),
                         "2026-12-11T07:22:23Z"};

TEST(JunitReport, OneSuitePerFileOneCasePerJudgedLine) {
    TempDir dir;
    // The path holds markup characters and quotes, so escaping is tested in the suite's name
    // attribute and in the counts read back.
    std::vector<RunResult> results = {FailingResult("spots/<new> & \"final\".mpg"),
                                       ErrorResult("spots/gone.mpg", "No such file or directory")};
    // The counts are tests=4 from FailingResult's three judged lines plus its unjudged failure,
    // and tests=1 from the error file. The unset FrameRate line, whose check is Information, is
    // the one skipped.
    std::string xml = RunJunitText(results, kStamp);
    // The text is written to a file so that JunitCounts can read it back with an XML parser.
    std::string path = dir.WriteText("junit.xml", xml);
    // A CI viewer reads the counts off the root and each suite; an XML parser must accept it.
    EXPECT_EQ(
        "testsuites tests=5 failures=2 errors=1 skipped=1\n"
        "testsuite spots/<new> & \"final\".mpg tests=4 failures=2 errors=0 skipped=1\n"
        "testsuite spots/gone.mpg tests=1 failures=0 errors=1 skipped=0\n",
        JunitCounts(path));
    // A case is named by its key, and its failure holds the line.
    EXPECT_NE(std::string::npos,
              xml.find("<testcase name=\"Video.AspectRatio\" classname=\"Video\" time=\"0\">\n"
                       "      <failure message=\"*Aspect Ratio = 4:3\" type=\"Video.AspectRatio\">"
                       "*Aspect Ratio = 4:3   [AspectRatio = 3: 16:9]</failure>"));
    // In the case name every number of the line becomes "#", while the failure message keeps the
    // line's own figures.
    EXPECT_NE(std::string::npos,
              xml.find("<testcase name=\"report.File ends inside a packet: the last packet lacks # "
                       "bytes\" classname=\"report\" time=\"0\">\n      <failure message=\"*File "
                       "ends inside a packet: the last packet lacks 12 bytes\" type=\"report\">"));
    // A file that could not be analysed becomes one error case, whose message is the error text.
    EXPECT_NE(std::string::npos, xml.find("<error message=\"No such file or directory\""));
    // The warning that judged nothing is not a case; it goes into the suite's output text.
    EXPECT_NE(std::string::npos, xml.find("<system-out>1024 bytes skipped"));
    // What judged the run, and when.
    EXPECT_NE(std::string::npos, xml.find(" timestamp=\"2026-12-11T07:22:23Z\">")) << xml;
    EXPECT_NE(std::string::npos,
              xml.find("<property name=\"profile\" value=\"/srv/qc/MpegReference.ini\"/>\n"
                       "      <property name=\"profile_sha256\" value=\"" +
                       kStamp.profileSha256 + "\"/>"));
    // With an empty profile path, the profile property reads "none" and the hash property is left
    // out.
    std::string none = RunJunitText(results, {"", "", "2026-12-11T07:22:23Z"});
    EXPECT_NE(std::string::npos, none.find("<property name=\"profile\" value=\"none\"/>"));
    EXPECT_EQ(std::string::npos, none.find("profile_sha256"));
}

// The names of a suite's cases, as the XML writes them.
std::vector<std::string> CaseNames(const std::string& xml) {
    // Each name is taken from just after the opening attribute up to the next quote. It stays
    // escaped as the XML writes it, so "&" comes back as "&amp;".
    std::vector<std::string> names;
    const std::string open = "<testcase name=\"";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        at += open.size();
        names.push_back(xml.substr(at, xml.find('"', at) - at));
    }
    return names;
}

// Builds a range check with a fixed minimum of 1 and a maximum key holding 15. Only a Fail line
// gets a Failure outcome, and the measured value varies while the key stays the same.
ResultLine Judged(LineKind kind, const std::string& text, const char* section, const char* key,
                  double measured) {
    JudgedCheck check;
    check.kind = CheckKind::Range;
    check.outcome = kind == LineKind::Fail ? CheckOutcome::Failure : CheckOutcome::Pass;
    check.measured = measured;
    check.min = Key("", "", 1);
    check.max = Key(section, key, 15);
    return {kind, text, check, false};
}

// A CI server follows a case by its class and name, and merges cases that share both: a
// key's case keeps its name whatever the file measured, and no two cases of a file share
// one. A key judging several lines names each after what it is about; lines alike in two
// streams are numbered.
TEST(JunitReport, CaseNamesAreTheKeysDistinctAndFreeOfFigures) {
    // This is a failure no profile key judges. Its case name is taken from the line's text before
    // " = ".
    JudgedCheck forced;
    forced.kind = CheckKind::Forced;
    forced.outcome = CheckOutcome::Failure;
    // The GOP length, DC level and byte count all end up in line texts. The case names must not
    // move when they change, for example 69632 bytes (34 packs) against 4096 bytes (2 packs).
    auto result = [&](int gop, double level, int bytes) {
        RunResult file;
        file.path = "a.mpg";
        file.verdict = FileVerdict::Fail;
        std::string n = std::to_string(gop);
        // The level is printed to one decimal, so -100 and -20.6 give different texts for the same
        // two DC lines.
        std::string db = CsvDecimal(level, 1);
        file.lines = {
            {LineKind::Fail,
             "*" + std::to_string(bytes) +
                 " bytes after the Program End Code hold another program (" +
                 std::to_string(bytes / 2048) + " packs)",
             {},
             false},
            {LineKind::Info, "Elementary Stream E0 is a MPEG-2 Video Stream", {}, true},
            {LineKind::Fail, "*Frame Rate = Invalid", forced, false},
            Judged(LineKind::Pass, "Max. frames per GOP (without first & last) = " + n, "Video",
                   "GOPLengthMax", gop),
            Judged(LineKind::Pass, "Min. frames per GOP (without first & last) = " + n, "Video",
                   "GOPLengthMax", gop),
            {LineKind::Pass, "Aspect Ratio = 16:9", Equal("AspectRatio", 3, 3), false},
            {LineKind::Fail,
             "*Elementary Stream E1 is a MPEG-1 Video Stream (Not Valid)!!",
             {},
             true},
            {LineKind::Fail, "*Frame Rate = Invalid", forced, false},
            {LineKind::Pass, "Aspect Ratio = 16:9", Equal("AspectRatio", 3, 3), false},
            Judged(LineKind::Pass, "Left Channel DC Level = " + db + " dBFS", "Audio", "MaxDCLevel",
                   level),
            Judged(LineKind::Fail, "*Right Channel DC Level = " + db + " dBFS", "Audio",
                   "MaxDCLevel", level),
            {LineKind::Fail, "Compliance Test: Fail!!", {}, false},
        };
        return file;
    };
    // In the expected names, two lines judged by the same key in one stream get the key plus the
    // text before " = ". A repeat in the second stream gets "#2" instead, and the verdict line
    // makes no case.
    std::vector<std::string> names = CaseNames(RunJunitText({result(15, -100, 69632)}, kStamp));
    EXPECT_EQ((std::vector<std::string>{
                  "report.# bytes after the Program End Code hold another program (# packs)",
                  "report.Frame Rate",
                  "Video.GOPLengthMax: Max. frames per GOP (without first &amp; last)",
                  "Video.GOPLengthMax: Min. frames per GOP (without first &amp; last)",
                  "Video.AspectRatio",
                  "report.Elementary Stream E1 is a MPEG-1 Video Stream (Not Valid)!!",
                  "report.Frame Rate #2",
                  "Video.AspectRatio #2",
                  "Audio.MaxDCLevel: Left Channel DC Level",
                  "Audio.MaxDCLevel: Right Channel DC Level",
              }),
              names);
    // Different figures give the very same list of names.
    EXPECT_EQ(names, CaseNames(RunJunitText({result(12, -20.6, 4096)}, kStamp)));
    // Each file is a suite of its own: the same names again.
    std::vector<std::string> twice =
        CaseNames(RunJunitText({result(15, -100, 69632), result(15, -100, 69632)}, kStamp));
    // With two identical files the count doubles, so the second file's cases are not merged into
    // the first's.
    EXPECT_EQ(2 * names.size(), twice.size());
}

// The figures are the report's: "Average Bitrate = 2999 Kbps" for 2999.75 Kbps.
TEST(CsvSummary, OneRowPerFile) {
    // Only the verdict line is kept, so this file has no failures and its first_failure column is
    // empty.
    RunResult passing = FailingResult("b.mpg");
    passing.verdict = FileVerdict::Pass;
    passing.lines = {{LineKind::Pass, "Compliance Test: Pass", {}, false}};
    // A refused stream (an MPEG-1 one) has no figures in the report, and none here; the
    // duration is the last measured stream's, as the report's.
    RunResult two = passing;
    two.path = "two.mpg";
    VideoStreamFigures refused;
    refused.id = 0xE1;
    // With status 2 the stream is refused and gives nothing to any column. Status 6 is still
    // measured, and its figures are joined after E0's.
    refused.status = 2;
    VideoStreamFigures last = two.videoStreams[0];
    last.id = 0xE2;
    last.status = 6;  // no sequence end code: measured all the same
    last.horizontalSize = 352;
    // Rounded to two places, 3.9999 seconds is written as "4.00". 100.99999 Kbps is cut to "100",
    // the whole number the report writes.
    last.durationSeconds = 3.9999;
    last.averageKbps = 100.99999;
    last.peakKbps = 350.0;
    last.gopLengthMax = 15;
    two.videoStreams.insert(two.videoStreams.begin() + 1, refused);
    two.videoStreams.push_back(last);
    // Four files plus the header make five lines. The rows keep the order the files were given in.
    std::vector<std::string> lines =
        SummaryCsvLines({FailingResult("spots/a, \"cut\".mpg"), passing,
                         ErrorResult("c.mpg", "File \"c.mpg\" is empty"), two},
                        kStamp);
    const std::string stamp =
        ",/srv/qc/MpegReference.ini," + kStamp.profileSha256 + ",2026-12-11T07:22:23Z";
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(
        "path,verdict,duration_s,video_format,video_average_kbps,video_peak_kbps,"
        "gop_length,audio_format,failures,first_failure,profile,profile_sha256,analysed_at",
        lines[0]);
    // The path holds a comma and quotes, so it is quoted with its quotes doubled. The failures
    // column counts the file's two failures, and first_failure is the first of them with its
    // asterisk.
    EXPECT_EQ(
        "\"spots/a, \"\"cut\"\".mpg\",fail,2.00,MPEG-2 720x576 4:3 25 fps,2999,3000,12,"
        "MPEG-1 Layer II 192 kbit/s 48000 Hz joint stereo,2,*Aspect Ratio = 4:3" +
            stamp,
        lines[1]);
    EXPECT_EQ(
        "b.mpg,pass,2.00,MPEG-2 720x576 4:3 25 fps,2999,3000,12,"
        "MPEG-1 Layer II 192 kbit/s 48000 Hz joint stereo,0," +
            stamp,
        lines[2]);
    // A file that was not analysed has verdict "error", empty figure columns and one failure. That
    // failure is its error message, quoted because it holds quotes.
    EXPECT_EQ("c.mpg,error,,,,,,,1,\"File \"\"c.mpg\"\" is empty\"" + stamp, lines[3]);
    // The measured streams are joined with " | " in each column. The duration is E2's alone, as
    // the report's duration is the last measured stream's.
    EXPECT_EQ(
        "two.mpg,pass,4.00,MPEG-2 720x576 4:3 25 fps | MPEG-2 352x576 4:3 25 fps,2999 | 100,"
        "3000 | 350,12 | 15,MPEG-1 Layer II 192 kbit/s 48000 Hz joint stereo,0," +
            stamp,
        lines[4]);
}

// A long batch keeps only what the summary and the GOP and bitrate tables read.
TEST(CsvSummary, TheSameFromWhatABatchKeeps) {
    for (RunResult whole : {FailingResult("a.mpg"), ErrorResult("b.mpg", "gone")}) {
        for (bool series : {false, true}) {
            // The trimmed copy must give the same summary row as the whole result, with or without
            // its series.
            RunResult kept = whole;
            KeepForSummary(kept, series);
            EXPECT_EQ(SummaryCsvLines({whole}, kStamp), SummaryCsvLines({kept}, kStamp))
                << whole.path;
            // What is kept is each failure line and the verdict line, and nothing more.
            EXPECT_EQ(FailureLines(whole).size() + 1, kept.lines.size());
            std::vector<VideoSeries> keptSeries = VideoSeriesOf(kept);
            // Without series, each kept series keeps only its stream id and average. The expected
            // vector takes its size from the kept one, so this compares contents, not the number
            // of streams.
            EXPECT_EQ(series ? VideoSeriesOf(whole)
                             : std::vector<VideoSeries>(keptSeries.size(),
                                                        {0xE0, {}, {}, 2999.75, 0, {}, {}}),
                      keptSeries);
        }
    }
}

// One stream or several, of one file or of many: every table has the same columns, so a
// pipeline reads one shape; the bitrate table holds only whole seconds.
TEST(SeriesCsv, EveryRowNamesItsFileAndStream) {
    // E0 has one GOP row, one whole second of 100.25 kilobits and that average. E1 has no second
    // and no average, so it gives no bitrate row.
    VideoSeries e0{0xE0, {{"00:00:00:00", 12, "IBBP", true, true, false}}, {100.25}, 100.25, 0, {},
                   {}};
    VideoSeries e1{0xE1, {{"00:00:00:00", 6, "BBIP", false, false, true}}, {}, 0, 0, {}, {}};
    // These copies of E0 add buffer points to one and picture rows to another, leaving E1 without
    // either.
    VideoSeries buffered = e0;
    buffered.vbvBufferBits = 1835008;
    buffered.vbv = {{1, 0, 1835008, 917504}, {2, 0.04, 1000000.75, 0}};
    VideoSeries pictured = e0;
    pictured.pictures = {{1, 0, 16, 100, 0, 0, 0, 0, 0},
                         {2, 0.04, 180.5, 0, 0.00026, 4, 1, 2.5, 1}};
    LoudnessCurve c0{0xC0, {{0.1, -23.004, -std::numeric_limits<double>::infinity()}}};
    const std::string gopHeader =
        "File,Stream,GOP #,TimeCode,GOP Length,Structure,Closed?,Seq. Header?,Broken Link";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };
    // The stream column is the id in hexadecimal, as E0 and E1. A path with a comma is quoted like
    // any CSV field.
    const Case cases[] = {
        {"GOPs of one stream",
         GopCsvLines({{"a.mpg", e0}}),
         {gopHeader, "a.mpg,E0,1,00:00:00:00,12,IBBP,Yes,Yes,No"}},
        {"GOPs of two files",
         GopCsvLines({{"a.mpg", e0}, {"b,c.mpg", e1}}),
         {gopHeader, "a.mpg,E0,1,00:00:00:00,12,IBBP,Yes,Yes,No",
          "\"b,c.mpg\",E1,1,00:00:00:00,6,BBIP,No,No,Yes"}},
        {"no GOP", GopCsvLines({}), {gopHeader}},
        {"bitrates of one stream",
         BitrateCsvLines({{"a.mpg", e0}}),
         {"File,Stream,Second,Kilobits", "a.mpg,E0,1,100.250"}},
        {"bitrates of two streams, one without a whole second",
         BitrateCsvLines({{"a.mpg", e0}, {"a.mpg", e1}}),
         {"File,Stream,Second,Kilobits", "a.mpg,E0,1,100.250"}},
        {"no bitrate", BitrateCsvLines({}), {"File,Stream,Second,Kilobits"}},
        {"buffer of one stream, and one the model could not run on",
         VbvCsvLines({{"a.mpg", buffered}, {"a.mpg", e1}}),
         {"File,Stream,Picture,Seconds,Before (bits),After (bits),Before (%),After (%)",
          "a.mpg,E0,1,0.000,1835008,917504,100.000,50.000",
          "a.mpg,E0,2,0.040,1000001,0,54.496,0.000"}},
        {"pictures of one stream, none of another",
         PictureCsvLines({{"a.mpg", pictured}, {"a.mpg", e1}}),
         {"File,Stream,Picture,Seconds,Mean Luma,Black (%),Difference,Flashes,Red Flashes,"
          "Luma Out of Range (%),Gamut Errors (%)",
          "a.mpg,E0,1,0.000,16.000,100.000,0.00000,0,0,0.000,0.000",
          "a.mpg,E0,2,0.040,180.500,0.000,0.00026,4,1,2.500,1.000"}},
        {"loudness of one stream",
         LoudnessCsvLines({{"a.mpg", c0}}),
         {"File,Stream,Seconds,Momentary (LUFS),Short-Term (LUFS)", "a.mpg,C0,0.1,-23.00,-inf"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.lines) << c.what;
}

// The bundled profile sits in the data directory whose path the build passes in as a macro.
const std::string kBundledProfile = ZEMBRA_DATA_DIR "/MpegReference.ini";

RunResult Analysed(const std::string& path, const std::string& profile, const std::string& text) {
    // The profile is loaded before the analysis, which judges against whatever profile is loaded
    // at that moment.
    LoadReferenceProfileFromText(profile, text);
    RunResult result = AnalyseInThisProcess(path, false);
    // The report log is reset after each file, so the next analysis starts from an empty log.
    ResetReportLog();
    return result;
}

// Every fixture and the sample, each analysed once against the bundled profile.
class RealStreams : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The sample comes first. Sorting from the second entry keeps it at index 0 and puts the
        // fixtures in a fixed order, whatever order the directory listing gives.
        std::vector<std::string> paths = {ZEMBRA_DATA_DIR "/sample.mpg"};
        for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_FIXTURE_DIR)) {
            std::string extension = entry.path().extension().string();
            if (extension == ".mpg" || extension == ".vob") paths.push_back(entry.path().string());
        }
        std::sort(paths.begin() + 1, paths.end());
        // The profile text is read once and used for every file.
        std::string profile = ReadText(kBundledProfile);
        for (const std::string& path : paths) {
            results_.push_back(Analysed(path, kBundledProfile, profile));
        }
        // The profile is unloaded afterwards, so later tests do not inherit it.
        LoadNoReferenceProfile();
    }
    static void TearDownTestSuite() { results_.clear(); }

    // Shared by every test of the suite, so each file is analysed once for all of them.
    static inline std::vector<RunResult> results_;
};

// The fields of one CSV row (RFC 4180 quoting).
std::vector<std::string> CsvFields(const std::string& row) {
    // Starts with one empty field, so an empty row gives one empty field and a row of one comma
    // gives two.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        char c = row[i];
        // Inside quotes, a doubled quote adds one quote and skips its pair. Any other quote opens
        // or closes the quoted part, and a comma outside quotes starts a new field.
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The first group of each report line that matches, joined as the summary joins streams.
std::string ReportFigures(const RunResult& result, const std::regex& line) {
    std::string figures;
    for (const ResultLine& each : result.lines) {
        std::smatch match;
        // regex_match must match the whole line. The patterns therefore allow an optional leading
        // asterisk, so a failing figure line still counts.
        if (!std::regex_match(each.text, match, line)) continue;
        figures += (figures.empty() ? "" : " | ") + match[1].str();
    }
    return figures;
}

// The summary says what the report says: the same figures, to the same digit (a rounded
// 4011 beside the report's 4010 Kbps would be two answers to one question).
TEST_F(RealStreams, SummaryFiguresAreTheReportsFigures) {
    const std::regex average(R"(\*?Average Bitrate = (\d+) Kbps)");
    const std::regex peak(R"(\*?Peak Bitrate \(1 sec\) = (\d+) Kbps)");
    const std::regex gop(R"(\*?Max\. frames per GOP \(without first & last\) = (\d+))");
    const std::regex duration(R"(Video Stream Duration: ([0-9.]+) sec -> .*)");
    size_t withVideo = 0;
    for (const RunResult& result : results_) {
        // Index 1 is the file's data row after the header. The 13 fields match the 13 header
        // columns.
        std::vector<std::string> fields = CsvFields(SummaryCsvLines({result}, kStamp).at(1));
        ASSERT_EQ(13u, fields.size()) << result.path;
        std::string averages = ReportFigures(result, average);
        // Without a measured video stream the report's duration line reads 0.00, and the
        // summary leaves the column empty.
        EXPECT_EQ(averages.empty() ? "" : ReportFigures(result, duration), fields[2])
            << result.path;
        EXPECT_EQ(averages, fields[4]) << result.path;
        EXPECT_EQ(ReportFigures(result, peak), fields[5]) << result.path;
        EXPECT_EQ(ReportFigures(result, gop), fields[6]) << result.path;
        withVideo += !averages.empty();
    }
    // More than 20 files must have a measured video average, so the comparison above is not
    // passing on empty strings alone.
    EXPECT_LT(20u, withVideo);
}

// No two cases of a file's suite share a name, on every real stream.
TEST_F(RealStreams, JunitCaseNamesAreDistinctInEachFile) {
    for (const RunResult& result : results_) {
        // Each result is written as its own JUnit text, so duplicate names are checked per file.
        std::vector<std::string> names = CaseNames(RunJunitText({result}, kStamp));
        std::set<std::string> distinct(names.begin(), names.end());
        EXPECT_EQ(names.size(), distinct.size()) << result.path;
    }
}

// A coded figure is written as its profile key takes it: the value the report's line
// measured, and a profile made of the JSON's values passes every line those keys judge
// (the header's mode 0, stereo, would have failed Mode, whose 0 accepts no mode).
TEST_F(RealStreams, CodedFiguresAreWrittenAsTheirKeysTakeThem) {
    struct Field {
        // Each entry gives the JSON array of streams, the field's name there, and the profile
        // section and key the value is written under.
        const char* streams;
        const char* name;
        const char* section;
        const char* key;
    };
    const Field fields[] = {
        {"videoStreams", "horizontalSize", "Video", "HorizontalSize"},
        {"videoStreams", "verticalSize", "Video", "VerticalSize"},
        {"videoStreams", "aspectRatioCode", "Video", "AspectRatio"},
        {"videoStreams", "frameRateCode", "Video", "FrameRate"},
        {"videoStreams", "vbvBufferSize", "Video", "VBVBufferSize"},
        {"videoStreams", "chromaFormat", "Video", "ChromaFormat"},
        {"videoStreams", "profileAndLevel", "Video", "ProfileAndLevel"},
        {"videoStreams", "pictureStructure", "Video", "PictureStructure"},
        {"videoStreams", "topFieldFirst", "Video", "TopFieldFirst"},
        {"videoStreams", "progressiveFrame", "Video", "ProgressiveFrame"},
        {"audioStreams", "layer", "Audio", "Layer"},
        {"audioStreams", "bitrateKbps", "Audio", "AudioBitrate"},
        {"audioStreams", "samplingFrequencyHz", "Audio", "SamplingFrequency"},
        {"audioStreams", "mode", "Audio", "Mode"},
        {"audioStreams", "emphasis", "Audio", "Emphasis"},
    };
    // Keys whose line measures the code itself; the others (chroma format, profile and
    // level) measure what the key accepts, and are judged by the profile below.
    const std::set<std::string> measuredAsIs = {
        "HorizontalSize",    "VerticalSize",  "AspectRatio",      "FrameRate", "VBVBufferSize",
        "PictureStructure",  "TopFieldFirst", "ProgressiveFrame", "Layer",     "AudioBitrate",
        "SamplingFrequency", "Mode",          "Emphasis"};
    // Collects every Mode value written into a profile, for the check after the loop.
    std::set<std::string> modes;
    TempDir dir;
    for (const RunResult& result : results_) {
        // A file that was not analysed has no figures to write.
        if (result.verdict == FileVerdict::Error) continue;
        std::string profile;
        std::string section;
        const json document = ToJson(result);
        for (const Field& field : fields) {
            const json& streams = document.at(field.streams);
            // A stream read to its end, with or without a sequence end code (6).
            if (streams.empty() || (streams[0].at("status") != 0 && streams[0].at("status") != 6))
                continue;
            // The video fields come first and the audio fields after, so each section header is
            // written once, when the section changes.
            if (section != field.section) profile += std::string("[") + field.section + "]\n";
            section = field.section;
            // dump() writes the JSON value's text, so the profile holds exactly what the JSON
            // holds.
            profile += std::string(field.key) + "=" + streams[0].at(field.name).dump() + "\n";
            if (std::string(field.key) == "Mode") modes.insert(streams[0].at(field.name).dump());
            if (!measuredAsIs.count(field.key)) continue;
            // Held by name: a range over a temporary's member outlives the temporary.
            const json written = ToJson(result);
            // Finds the first line judged by this key and compares its measured value with the
            // JSON field.
            for (const json& line : written.at("lines")) {
                const json* reference =
                    line.contains("check") ? &line["check"]["reference"] : nullptr;
                // Lines without a check, or whose check has no reference, cannot name a key.
                if (!reference || reference->is_null() || (*reference)["key"]["name"] != field.key)
                    continue;
                EXPECT_EQ(streams[0].at(field.name), line["check"]["measured"]["value"])
                    << result.path << " " << field.key << ": " << line["text"];
                break;
            }
        }
        if (profile.empty()) continue;  // no stream read to its end
        std::string path = dir.WriteText("profile.ini", profile);
        // The same file is analysed again, this time against the profile written from its own
        // JSON.
        RunResult judged = Analysed(result.path, path, profile);
        // An empty warning list means the profile read every value written to it.
        EXPECT_TRUE(ProfileWarnings().empty()) << result.path << ": a value no key takes\n"
                                               << profile;
        size_t passed = 0;
        for (const ResultLine& line : judged.lines) {
            if (!line.check || !line.check->reference) continue;
            for (const Field& field : fields) {
                // Keys never written into this profile are skipped, as are lines judged by other
                // keys.
                if (line.check->reference->key != field.key ||
                    profile.find(field.key) == std::string::npos)
                    continue;
                EXPECT_NE(CheckOutcome::Failure, line.check->outcome)
                    << result.path << " " << field.key << ": " << line.text << "\n"
                    << profile;
                passed += line.check->outcome == CheckOutcome::Pass;
            }
        }
        // At least one line per file must pass, so the check is not met by the file having no
        // lines judged by these keys.
        EXPECT_LT(0u, passed) << result.path;
    }
    // The last profile loaded in the loop is unloaded, so later tests do not inherit it.
    LoadNoReferenceProfile();
    // Stereo, joint stereo and single channel among the fixtures.
    EXPECT_EQ((std::set<std::string>{"1", "2", "8"}), modes);
}

// Field pictures: the JSON's pictureStructure is the key's 0, which passes the stream,
// not the first picture's picture_structure 1 (top field), which no key takes.
TEST(CodedFigures, FieldPicturesAreThePictureStructureKeysZero) {
    // Picture structure 1 is set on the top field and 2 on the bottom field. The frame picture
    // keeps the default.
    PictureCodingFields top;
    top.pictureStructure = 1;
    PictureCodingFields bottom;
    bottom.pictureStructure = 2;
    PictureCodingFields frame;
    struct Case {
        const char* what;
        std::vector<PictureCodingFields> pictures;
        int code;
    };
    // Frame pictures give code 3. Field pictures give code 0 even when a frame picture comes
    // first.
    const Case cases[] = {
        {"frame pictures", {frame, frame}, 3},
        {"field pictures", {top, bottom, top, bottom}, 0},
        {"field pictures after a frame picture", {frame, top, bottom}, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        VideoEsBuilder v;
        // The stream holds a sequence header, its extension and one GOP header, then the case's
        // pictures and an end code. It is packetized into a program stream file.
        v.SequenceHeader().SequenceExtension().GopHeader(0, 0, 0, 0);
        for (const PictureCodingFields& f : c.pictures) v.Picture(1, 1, 50, f);
        std::string spot = dir.Write("spot.mpg", PacketizeVideo(v.EndCode().Build(), 500));
        // The profile asks for the expected code, so the PictureStructure line must pass if the
        // stream's code matches.
        std::string profile = "[Video]\nPictureStructure=" + std::to_string(c.code) + "\n";
        RunResult result = Analysed(spot, dir.WriteText("p.ini", profile), profile);
        ASSERT_EQ(1u, result.videoStreams.size()) << c.what;
        EXPECT_EQ(c.code, result.videoStreams[0].pictureStructure) << c.what;
        // Finds the line judged by the PictureStructure key; it must exist and pass.
        auto structure = std::find_if(result.lines.begin(), result.lines.end(), [](const auto& l) {
            return l.check && l.check->reference && l.check->reference->key == "PictureStructure";
        });
        ASSERT_NE(result.lines.end(), structure) << c.what;
        EXPECT_EQ(CheckOutcome::Pass, structure->check->outcome)
            << c.what << ": " << structure->text;
    }
    // Unloads the last profile loaded by this test.
    LoadNoReferenceProfile();
}

}  // namespace
