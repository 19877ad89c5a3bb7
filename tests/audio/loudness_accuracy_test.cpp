// Loudness of EBU Tech 3341 and 3342 test signals after the trip a spot makes: generated
// here as the documents describe them (stereo 1 kHz sines, each part at its level in dBFS
// for its seconds), encoded to MPEG-1 Layer II at 384 kbit/s in a program stream by
// ffmpeg, and measured from the decoded stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "audio/programme_loudness.h"
#include "reference/reference_profile.h"
#include "run/analysis_driver.h"
#include "support/test_files.h"

namespace {

// (level in dBFS, seconds) of each part.
using Parts = std::vector<std::pair<double, double>>;

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// ffmpeg's aevalsrc expression of the parts' sine, the same in both channels.
std::string SineExpression(const Parts& parts) {
    std::string amplitude;
    double start = 0;
    for (const auto& [dbfs, seconds] : parts) {
        std::string level = "pow(10," + std::to_string(dbfs / 20) + ")";
        amplitude = amplitude.empty()
                        ? level
                        : "if(lt(t," + std::to_string(start) + ")," + amplitude + "," + level + ")";
        start += seconds;
    }
    std::string channel = amplitude + "*sin(2*PI*1000*t)";
    return channel + "|" + channel;
}

std::string EncodeSpot(const TempDir& dir, const std::string& name, const Parts& parts) {
    double seconds = 0;
    for (const auto& part : parts) seconds += part.second;
    std::string path = dir.Path() + "/" + name + ".mpg";
    std::string command = "ffmpeg -v error -y -f lavfi -i \"aevalsrc='" + SineExpression(parts) +
                          "':s=48000:d=" + std::to_string(seconds) +
                          "\" -c:a mp2 -b:a 384k -f vob '" + path + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return path;
}

struct Case {
    const char* name;
    Parts parts;
    double expected;
};

class LoudnessAccuracy : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed: the test signals cannot be encoded";
    }
    // The case's signal encoded and analysed.
    LoudnessFigures Measure(const Case& c) {
        std::string path = EncodeSpot(dir_, c.name, c.parts);
        LoadReferenceProfileFrom(
            dir_.WriteText("MpegReference.ini", "[Audio]\nDecodeAudio=1\nLoudnessTarget=-23\n"));
        RunResult result = AnalyzeFile(path.c_str());
        if (result.audioStreams.empty() || !result.audioStreams.front().loudness) {
            ADD_FAILURE() << c.name << ": no loudness measured";
            return {};
        }
        return *result.audioStreams.front().loudness;
    }
    TempDir dir_;
    BoundSink bound_;
};

// What the Layer II coding at 384 kbit/s moves a 1 kHz sine's loudness: 0.05 LU at most on
// these signals (case 1 reads -22.95 LUFS coded, -23.00 before; ffmpeg's ebur128 filter
// reads the coded file alike); the documents' own tolerance is 0.1 LU. The range moves by
// 0.1 LU at most.
constexpr double kIntegratedTolerance = 0.1 + 0.05;

TEST_F(LoudnessAccuracy, Tech3341IntegratedLoudness) {
    const Case cases[] = {
        {"case1", {{-23, 20}}, -23.0},
        {"case2", {{-33, 20}}, -33.0},
        {"case3", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
        {"case4", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0},
        {"case5", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, Measure(c).integratedLufs, kIntegratedTolerance) << c.name;
    }
}

TEST_F(LoudnessAccuracy, Tech3342LoudnessRange) {
    const Case cases[] = {
        {"lra1", {{-20, 20}, {-30, 20}}, 10},
        {"lra2", {{-20, 20}, {-15, 20}}, 5},
        {"lra3", {{-40, 20}, {-20, 20}}, 20},
        {"lra4", {{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}}, 15},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.expected, Measure(c).rangeLu, 1.0) << c.name;
}

}  // namespace
