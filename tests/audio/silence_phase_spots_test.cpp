// Silence, phase correlation and dual mono of spots that ffmpeg encodes at test time (MPEG-1
// Layer II in a program stream): the report's lines and verdict against the keys, and the
// silence at the ends against ffmpeg's own silencedetect on the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "reference/reference_profile.h"
#include "report/report_log.h"
#include "run/analysis_driver.h"
#include "support/cli_run.h"
#include "support/encoded_spot.h"
#include "support/output_checks.h"
#include "support/test_files.h"

namespace {

// What the Layer II coding adds to a signal's start: its filter banks delay it by some
// 0.01 s (a tone that starts at 0.5 s decodes from 0.5086 s, by Zembra and by ffmpeg).
const std::string kMp2 = " -c:a mp2 -b:a 192k";
// ffmpeg's lavfi sine is at -18 dBFS.
const std::string kTone = "-f lavfi -i \"sine=frequency=1000:sample_rate=48000:duration=2\"";
// 0.5 s of silence before the tone and 0.75 s after it.
const std::string kPaddedTone = kTone + " -af \"adelay=500:all=1,apad=pad_dur=0.75\"";

class SilencePhaseSpots : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the spots cannot be encoded";
    }
    // The stream's lines from "Silence at Head" to the end of its section, judged by the
    // [Audio] keys given.
    std::vector<std::string> Lines(const std::string& spot, const std::string& audioKeys) {
        LoadReferenceProfileFrom(dir_.WriteText("MpegReference.ini", "[Audio]\n" + audioKeys));
        result_ = AnalyzeFile(spot.c_str());
        std::vector<std::string> lines;
        for (const std::string& line : bound_.sink.Texts()) {
            if (line == "End Audio Streams Summary.") break;
            bool head = line.starts_with("Silence at Head") || line.starts_with("*Silence at Head");
            if (head || !lines.empty()) lines.push_back(line);
        }
        return lines;
    }
    TempDir dir_;
    BoundSink bound_;
    RunResult result_;
};

// An expected line that ends in "..." stands for the lines that begin with the rest (where
// the second a near-constant correlation is lowest in is the coding's choice).
void ExpectLines(const std::vector<std::string>& expected, const std::vector<std::string>& lines,
                 const std::string& name) {
    ASSERT_EQ(expected.size(), lines.size()) << name;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& e = expected[i];
        if (e.ends_with("...")) {
            EXPECT_TRUE(lines[i].starts_with(e.substr(0, e.size() - 3)))
                << name << ": " << lines[i];
        } else {
            EXPECT_EQ(e, lines[i]) << name;
        }
    }
}

TEST_F(SilencePhaseSpots, LinesAndVerdictAgainstTheKeys) {
    struct Case {
        const char* name;
        std::string ffmpeg;  // inputs, filters and channels
        std::string keys;
        std::vector<std::string> lines;
        FileVerdict verdict;
    };
    const std::string judging =
        "SilenceHeadMax=0.5\nSilenceTailMax=1\nPhaseCorrelationMin=0\nDualMonoAllowed=0\n";
    const Case cases[] = {
        // One tone in both channels: a mono spot sold as stereo.
        {"padded tone, every key judging",
         kPaddedTone + " -ac 2",
         judging,
         {"*Silence at Head = 0.51 s", "Silence at Tail = 0.75 s",
          "Phase Correlation = 1.00 (lowest 1 s: 1.00 at ...", "*Dual Mono = Yes"},
         FileVerdict::Fail},
        {"padded tone, passing keys",
         kPaddedTone + " -ac 2",
         "SilenceHeadMax=0.6\nSilenceTailMax=1\nPhaseCorrelationMin=0\nDualMonoAllowed=1\n",
         {"Silence at Head = 0.51 s", "Silence at Tail = 0.75 s",
          "Phase Correlation = 1.00 (lowest 1 s: 1.00 at ...", "Dual Mono = Yes"},
         FileVerdict::Pass},
        // The right channel inverted throughout.
        {"antiphase",
         "-f lavfi -i \"aevalsrc='0.25*sin(2*PI*440*t)|-0.25*sin(2*PI*440*t)':s=48000:d=3\"",
         judging,
         {"Silence at Head = 0.01 s", "Silence at Tail = 0.00 s",
          "*Phase Correlation = -1.00 (lowest 1 s: -1.00 at ...", "Dual Mono = No"},
         FileVerdict::Fail},
        // In phase but for the third second: (4 - 1) / 5 = 0.6 over the whole, and the
        // third second, which the coding's delay shifts by 0.0086 s, -0.98.
        {"one second in antiphase",
         "-f lavfi -i "
         "\"aevalsrc='0.25*sin(2*PI*440*t)|if(between(t,2,3),-1,1)*0.25*sin(2*PI*440*t)'"
         ":s=48000:d=5\"",
         judging,
         {"Silence at Head = 0.01 s", "Silence at Tail = 0.00 s",
          "*Phase Correlation = 0.60 (lowest 1 s: -0.98 at 2.00 s)", "Dual Mono = No"},
         FileVerdict::Fail},
        // Two noises of their own: unrelated.
        {"independent noise",
         "-filter_complex \"anoisesrc=a=0.1:seed=1:r=48000:d=3[l];anoisesrc=a=0.1:seed=2:r=48000:"
         "d=3[r];[l][r]join=inputs=2:channel_layout=stereo\"",
         "PhaseCorrelationMin=-0.1\nDualMonoAllowed=0\n",
         {"Silence at Head = 0.01 s", "Silence at Tail = 0.00 s", "Phase Correlation = 0.00...",
          "Dual Mono = No"},
         FileVerdict::Pass},
        {"digital silence",
         "-f lavfi -i anullsrc=cl=stereo:r=48000 -t 2",
         judging,
         {"*Silence at Head = 2.02 s", "*Silence at Tail = 2.02 s",
          "Phase Correlation = not measured (silence)", "Dual Mono = No"},
         FileVerdict::Fail},
        // One channel has neither phase nor dual mono.
        {"single channel",
         kPaddedTone + " -ac 1",
         judging,
         {"*Silence at Head = 0.51 s", "Silence at Tail = 0.75 s"},
         FileVerdict::Fail},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string spot = EncodeSpot(dir_, "spot" + std::to_string(n++), c.ffmpeg + kMp2);
        ExpectLines(c.lines, Lines(spot, c.keys), c.name);
        EXPECT_EQ(c.verdict, result_.verdict) << c.name;
    }
}

// The JSON holds the figures only where they were measured, and the schema takes them: two
// channels with their lowest second, two silent ones (no correlation), one channel (no
// phase), and a profile without the keys (no figures at all).
TEST_F(SilencePhaseSpots, JsonFiguresFollowTheSchema) {
    struct Case {
        std::string ffmpeg;
        std::string keys;
        const char* figures;  // "" for none
    };
    const Case cases[] = {
        {kPaddedTone + " -ac 2", "SilenceThreshold=-60\n",
         R"({"thresholdDbfs":-60.0,"silenceHeadSeconds":0.508625,"silenceTailSeconds":)"
         R"(0.7516458333333333,"phase":{"correlation":)"},
        {"-f lavfi -i anullsrc=cl=stereo:r=48000 -t 2", "SilenceThreshold=-50\n",
         R"({"thresholdDbfs":-50.0,"silenceHeadSeconds":2.016,"silenceTailSeconds":2.016,)"
         R"("phase":{"correlation":null,"dualMono":false}})"},
        {kPaddedTone + " -ac 1", "DualMonoAllowed=1\n",
         R"({"thresholdDbfs":-60.0,"silenceHeadSeconds":0.5100208333333334,)"
         R"("silenceTailSeconds":0.7539375})"},
        {kPaddedTone + " -ac 2", "DecodeAudio=1\n", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string spot = EncodeSpot(dir_, "spot" + std::to_string(n++), c.ffmpeg + kMp2);
        std::string profile = dir_.WriteText("profile.ini", "[Audio]\n" + c.keys);
        CliRun run =
            RunCli("--format json --profile " + Quoted(profile) + " " + Quoted(spot), dir_.Path());
        EXPECT_EQ("", SchemaErrors(dir_.WriteText("run.json", run.out))) << c.keys;
        nlohmann::ordered_json audio =
            nlohmann::ordered_json::parse(run.out)["files"][0]["audioStreams"][0];
        std::string figures =
            audio.contains("silenceAndPhase") ? audio["silenceAndPhase"].dump() : "";
        EXPECT_TRUE(figures.starts_with(c.figures)) << c.keys << "\n" << figures;
        EXPECT_EQ(std::string(c.figures).empty(), figures.empty()) << c.keys;
    }
}

// The last value ffmpeg's silencedetect logged for `field` ("silence_end"), or the first.
double Logged(const std::string& log, const std::string& field, bool first) {
    std::regex value(field + ": ([-0-9.e]+)");
    std::vector<double> values;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), value);
         it != std::sregex_iterator(); ++it) {
        values.push_back(std::stod((*it)[1]));
    }
    if (values.empty()) return NAN;
    return first ? values.front() : values.back();
}

// silencedetect=noise=-60dB:d=0 runs of single samples below the threshold: the first
// silence ends at the first sound, and the last silence lasts from the last sound to the
// end. Both read the same decoded samples, so they agree within one audio frame.
TEST_F(SilencePhaseSpots, SilenceAgreesWithFfmpegSilencedetect) {
    const double frameSeconds = 1152.0 / 48000;
    const std::string spots[] = {kPaddedTone + " -ac 2", kPaddedTone + " -ac 1",
                                 "-f lavfi -i anullsrc=cl=stereo:r=48000 -t 2"};
    int n = 0;
    for (const std::string& ffmpeg : spots) {
        std::string spot = EncodeSpot(dir_, "spot" + std::to_string(n++), ffmpeg + kMp2);
        Lines(spot, "SilenceThreshold=-60\n");
        ASSERT_EQ(1u, result_.audioStreams.size()) << ffmpeg;
        ASSERT_TRUE(result_.audioStreams[0].silenceAndPhase) << ffmpeg;
        const SilenceAndPhase& s = *result_.audioStreams[0].silenceAndPhase;
        CommandOutput detected = RunCommand("ffmpeg -hide_banner -nostats -i '" + spot +
                                            "' -af silencedetect=noise=-60dB:d=0 -f null - 2>&1");
        ASSERT_EQ(0, detected.exitCode) << detected.text;
        EXPECT_NEAR(Logged(detected.text, "silence_end", true), s.silenceHeadSeconds, frameSeconds)
            << ffmpeg << "\n"
            << detected.text;
        EXPECT_NEAR(Logged(detected.text, "silence_duration", false), s.silenceTailSeconds,
                    frameSeconds)
            << ffmpeg << "\n"
            << detected.text;
    }
}

}  // namespace
