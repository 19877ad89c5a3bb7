// Whole spots made at test time from ffmpeg's lavfi sources (flat pictures whose codes geq
// writes, testsrc2's moving pictures, colour bars), coded as MPEG-2 at quantiser 2 so that
// flat areas decode to the codes written and sharp changes in time survive, and run end to
// end: the picture lines of the video section and the verdict against the [Video] keys.
// Each answer is worked out from how the spot is made. The tests at the end hold the figures
// against ffmpeg's own filters on the same files: blackdetect, freezedetect, signalstats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "picture/picture_analysis.h"
#include "picture/picture_decoder.h"
#include "picture/picture_measures.h"
#include "program/program_stream_scan.h"
#include "reference/reference_profile.h"
#include "run/analysis_driver.h"
#include "run/stream_passes.h"
#include "support/encoded_spot.h"
#include "support/output_checks.h"
#include "support/test_files.h"

namespace {

// Every spot is 25 pictures a second.
constexpr double kFrameSeconds = 0.04;
// Times agree within a picture: ffmpeg prints them rounded, and ends a stretch that runs
// to the end of the file at its last picture's start.
constexpr double kOneFrame = kFrameSeconds + 1e-6;

constexpr char kCif[] = "352x288";
constexpr char kPal[] = "720x576";

// A lavfi graph of flat pictures whose luma and chroma codes geq writes; N is the picture
// number from 0, X and Y a sample's place in its plane, W and H the plane's size.
std::string FlatPictures(const std::string& size, double seconds, const std::string& lum,
                         const std::string& cb = "128", const std::string& cr = "128",
                         const std::string& pixelFormat = "yuv420p") {
    return "color=c=black:s=" + size + ":r=25:d=" + std::to_string(seconds) +
           ",format=" + pixelFormat + ",geq=lum='" + lum + "':cb='" + cb + "':cr='" + cr + "'";
}

// 1 in the second half of each cycle of `flashes` a second: at 25 pictures a second the
// picture turns at ceil(25 k / (2 flashes)), so that every 25 pictures hold exactly
// 2 × `flashes` turns, the first at picture ceil(25 / (2 flashes)).
std::string Toggle(int flashes) { return "mod(floor(N*" + std::to_string(2 * flashes) + "/25),2)"; }

std::string Alternate(int flashes, int on, int off) {
    return "if(" + Toggle(flashes) + "," + std::to_string(on) + "," + std::to_string(off) + ")";
}

// A video-only spot of the graph's pictures, MPEG-2 at quantiser 2.
std::string EncodePictures(const TempDir& dir, const std::string& name, const std::string& graph,
                           const std::string& coding = "") {
    return EncodeSpot(dir, name, "-f lavfi -i \"" + graph + "\" -c:v mpeg2video -q:v 2 " + coding);
}

// 12 s of testsrc2 with black (luma 16) pictures 0-24 (the head, 1.00 s), 63-112 (2.00 s
// from 2.52 s), 138-186 (1.96 s from 5.52 s), 213-272 (2.40 s from 8.52 s) and 288-299 (the
// tail, 0.48 s).
std::string EncodeBlackSpot(const TempDir& dir) {
    return EncodePictures(dir, "black",
                          "testsrc2=s=352x288:r=25:d=12,lutyuv=y=16:u=128:v=128:enable='lt(n,25)+"
                          "between(n,63,112)+between(n,138,186)+between(n,213,272)+gte(n,288)'");
}

// 10 s of testsrc2 with pictures 41-99 showing picture 40 (a still of 2.40 s from 1.60 s),
// 141-174 showing 140 (1.40 s from 5.60 s), and black from picture 190 (2.40 s). One GOP:
// a still coded afresh at each I picture differs from itself by more than freezedetect's
// -60 dB at this quality, so here P pictures carry it over unchanged.
std::string EncodeFreezeSpot(const TempDir& dir) {
    return EncodePictures(dir, "freeze",
                          "testsrc2=s=352x288:r=25:d=10,split[a][b];[a][b]freezeframes=first=41:"
                          "last=99:replace=40,split[c][d];[c][d]freezeframes=first=141:last=174:"
                          "replace=140,lutyuv=y=16:u=128:v=128:enable='gte(n,190)'",
                          "-g 250");
}

// The picture lines of the first video stream's section.
std::vector<std::string> PictureLines(const RunResult& result) {
    std::vector<std::string> lines;
    bool inside = false;
    for (const ResultLine& line : result.lines) {
        if (line.text.rfind("Decoded Pictures", 0) == 0) inside = true;
        if (line.text == "End Video Streams Summary.") break;
        if (inside) lines.push_back(line.text);
    }
    return lines;
}

// The line that shows `label`, failed ("*") or not; empty when there is none.
std::string LineOf(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& line : lines) {
        if (line.rfind(label, 0) == 0 || line.rfind("*" + label, 0) == 0) return line;
    }
    return "";
}

class PictureSpots : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the spots cannot be made";
    }
    // The spot judged with these [Video] keys: its picture lines.
    std::vector<std::string> Judge(const std::string& spot, const std::string& videoKeys) {
        LoadReferenceProfileFrom(dir_.WriteText("MpegReference.ini", "[Video]\n" + videoKeys));
        result_ = AnalyzeFile(spot.c_str());
        return PictureLines(result_);
    }
    bool Passed() const { return result_.verdict == FileVerdict::Pass; }

    TempDir dir_;
    BoundSink bound_;
    RunResult result_;
};

// A 25 fps slate joined to a 29.97 fps spot: the spot's pictures follow the slate's on the
// clock, at their own rate, so the whole lasts 1 s + 60 pictures of 1001/30000 s.
TEST_F(PictureSpots, TimeRunsOnAcrossAChangeOfFrameRate) {
    std::string slate = dir_.Path() + "/slate.m2v";
    std::string spot = dir_.Path() + "/spot.m2v";
    std::string joined = dir_.Path() + "/joined.m2v";
    for (const auto& [graph, path] :
         {std::pair{std::string("color=c=black:s=352x288:r=25:d=1"), slate},
          std::pair{std::string("testsrc2=s=352x288:r=30000/1001:d=2.002"), spot}}) {
        std::string command = "ffmpeg -v error -y -f lavfi -i \"" + graph +
                              "\" -c:v mpeg2video -q:v 2 -f mpeg2video '" + path + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }
    std::string cat = "cat '" + slate + "' '" + spot + "' > '" + joined + "'";
    ASSERT_EQ(0, std::system(cat.c_str()));
    std::string file = EncodeSpot(dir_, "rates", "-f mpegvideo -i '" + joined + "' -c copy");
    std::vector<std::string> lines = Judge(file, "BlackHeadMax=1\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Decoded Pictures = 85 -> 3.00 Sec (BT.601)", lines[0]);
    EXPECT_EQ("Black at Head = 1.00 s (25 frames)", LineOf(lines, "Black at Head"));
}

// A stream the video section refuses (MPEG-1 video) gets no picture lines, and its result
// carries no picture figures that nothing judged.
TEST_F(PictureSpots, ARefusedStreamShowsNoPictures) {
    std::string spot =
        EncodePictures(dir_, "mpeg1", "testsrc2=s=352x288:r=25:d=1", "-c:v mpeg1video");
    EXPECT_TRUE(Judge(spot, "FlashCheck=1\n").empty());
    ASSERT_EQ(1u, result_.videoStreams.size());
    EXPECT_FALSE(result_.videoStreams[0].pictures);
    EXPECT_TRUE(result_.videoStreams[0].series.pictures.empty());
}

TEST_F(PictureSpots, BlackHeadTailAndSegments) {
    std::string spot = EncodeBlackSpot(dir_);
    std::vector<std::string> lines = Judge(spot, "BlackSegmentsMax=2\n");
    // The cuts to and from black are luminance transitions; the only two within a second
    // are those at 10.92 s and 11.52 s. The 1.96 s stretch is shorter than the 2 s
    // BlackMinDuration; the one of exactly 2.00 s counts.
    std::vector<std::string> expected = {
        "Decoded Pictures = 300 -> 12.00 Sec (BT.601)",
        "Black at Head = 1.00 s (25 frames)",
        "Black at Tail = 0.48 s (12 frames)",
        "Black Segments = 2 (longest 2.40 s at 8.52 s)",
        "Freeze Segments = 0",
        "Luminance Flashes = 1 in 1 s at 10.92 s",
        "Red Flashes = 0 in 1 s",
    };
    // The lines after these show levels of testsrc2's coding.
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    EXPECT_EQ(expected, lines);
    EXPECT_TRUE(Passed());

    // Each key against the figures above; a line is judged by the value it shows.
    struct KeyCase {
        const char* keys;
        const char* label;
        const char* line;  // as the report shows it
        bool passes;
    };
    const char* kHead = "Black at Head";
    const char* kTail = "Black at Tail";
    const char* kSegments = "Black Segments";
    const KeyCase cases[] = {
        {"BlackHeadMin=1\nBlackHeadMax=1\n", kHead, "Black at Head = 1.00 s (25 frames)", true},
        {"BlackHeadMin=1.04\n", kHead, "*Black at Head = 1.00 s (25 frames)", false},
        {"BlackHeadMax=0.96\n", kHead, "*Black at Head = 1.00 s (25 frames)", false},
        {"BlackTailMin=0.5\n", kTail, "*Black at Tail = 0.48 s (12 frames)", false},
        {"BlackTailMin=0.48\nBlackTailMax=0.48\n", kTail, "Black at Tail = 0.48 s (12 frames)",
         true},
        {"BlackSegmentsMax=1\n", kSegments, "*Black Segments = 2 (longest 2.40 s at 8.52 s)",
         false},
        {"BlackMinDuration=1.96\nBlackSegmentsMax=2\n", kSegments,
         "*Black Segments = 3 (longest 2.40 s at 8.52 s)", false},
        {"BlackMinDuration=2.04\nBlackSegmentsMax=1\n", kSegments,
         "Black Segments = 1 (longest 2.40 s at 8.52 s)", true},
        {"BlackMinDuration=2.44\nBlackSegmentsMax=0\n", kSegments, "Black Segments = 0", true},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(c.line, LineOf(Judge(spot, c.keys), c.label)) << c.keys;
        EXPECT_EQ(c.passes, Passed()) << c.keys;
    }
}

// Where a picture turns black: blackdetect's pixel threshold (16 + 10 % of 219, truncated:
// code 37) and its 98 % share of the picture.
TEST_F(PictureSpots, BlackPictureThresholds) {
    struct Case {
        const char* name;
        std::string lum;
        const char* keys;
        bool black;
    };
    // A white box of whole macroblocks on black: 16 × 112 pixels are 1.77 % of 352 × 288,
    // 16 × 128 are 2.02 %.
    const Case cases[] = {
        {"luma37", "37", "", true},
        {"luma38", "38", "", false},
        {"luma38_threshold", "38", "BlackThreshold=10.5\n", true},  // 16 + 22.995: code 38
        {"box_1_77", "if(lt(X,16)*lt(Y,112),235,16)", "", true},
        {"box_2_02", "if(lt(X,16)*lt(Y,128),235,16)", "", false},
    };
    for (const Case& c : cases) {
        std::string spot = EncodePictures(dir_, c.name, FlatPictures(kCif, 1, c.lum));
        std::vector<std::string> lines = Judge(spot, std::string("BlackSegmentsMax=0\n") + c.keys);
        EXPECT_EQ(
            c.black ? "Black at Head = 1.00 s (25 frames)" : "Black at Head = 0.00 s (0 frames)",
            LineOf(lines, "Black at Head"))
            << c.name;
    }
}

TEST_F(PictureSpots, FreezeSegments) {
    std::string spot = EncodeFreezeSpot(dir_);
    // The 2.40 s of unchanging black at the tail is black, not frozen.
    std::vector<std::string> lines = Judge(spot, "FreezeSegmentsMax=1\n");
    EXPECT_EQ("Black at Tail = 2.40 s (60 frames)", LineOf(lines, "Black at Tail"));
    EXPECT_EQ("Freeze Segments = 1 (longest 2.40 s at 1.60 s)", LineOf(lines, "Freeze Segments"));
    EXPECT_TRUE(Passed());

    struct KeyCase {
        const char* keys;
        const char* line;
        bool passes;
    };
    // A still of exactly FreezeMinDuration counts: 35 pictures shown for 1.40 s. (ffmpeg's
    // freezedetect measures from the first picture's start to the last one's, 1.36 s, and
    // needs one picture more.)
    const KeyCase cases[] = {
        {"FreezeSegmentsMax=0\n", "*Freeze Segments = 1 (longest 2.40 s at 1.60 s)", false},
        {"FreezeMinDuration=1.4\nFreezeSegmentsMax=1\n",
         "*Freeze Segments = 2 (longest 2.40 s at 1.60 s)", false},
        {"FreezeMinDuration=1.44\nFreezeSegmentsMax=1\n",
         "Freeze Segments = 1 (longest 2.40 s at 1.60 s)", true},
        {"FreezeMinDuration=2.44\nFreezeSegmentsMax=0\n", "Freeze Segments = 0", true},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(c.line, LineOf(Judge(spot, c.keys), "Freeze Segments")) << c.keys;
        EXPECT_EQ(c.passes, Passed()) << c.keys;
    }
}

// Flashes after ITU-R BT.1702 and Ofcom's guidance, judged with FlashCheck=1: a flash is a
// pair of opposing changes of 20 cd/m² or more with the darker below 160 cd/m², over more
// than a quarter of the screen; more than three in any one second fail. Display luminance
// of a luma code: 200 × ((Y - 16) / 219)^2.4 cd/m² (16: 0, 99: 19.5, 100: 20.1, 215: 158.9,
// 216: 160.7, 235: 200; BT.601 red, code 81: 10.8).
struct FlashCase {
    const char* name;
    std::string graph;
    std::string luminanceLine;
    std::string redLine;
    bool passes;
};

// A failing case is named, not dumped in bytes.
void PrintTo(const FlashCase& c, std::ostream* out) { *out << c.name; }

class FlashSpots : public PictureSpots, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashSpots, FlashLinesAndVerdict) {
    const FlashCase& c = GetParam();
    std::vector<std::string> lines = Judge(EncodePictures(dir_, c.name, c.graph), "FlashCheck=1\n");
    EXPECT_EQ(c.luminanceLine, LineOf(lines, "Luminance Flashes"));
    EXPECT_EQ(c.redLine, LineOf(lines, "Red Flashes"));
    EXPECT_EQ("", LineOf(lines, "Extended Flashing"));
    EXPECT_EQ(c.passes, Passed());
}

// Flat pictures of 352 × 288 for 4 s, luma turning `flashes` times a second inside the box
// of `width` × `height` pixels at the top left, black elsewhere.
std::string FlashingBox(int flashes, int width, int height, int on = 235, int off = 16,
                        const std::string& size = kCif, const std::string& format = "yuv420p") {
    std::string inside = "lt(X," + std::to_string(width) + ")*lt(Y," + std::to_string(height) + ")";
    std::string lum = "if(" + inside + "," + Alternate(flashes, on, off) + ",16)";
    return FlatPictures(size, 4, lum, "128", "128", format);
}

std::string FullScreen(int flashes, int on = 235, int off = 16) {
    return FlatPictures(kCif, 4, Alternate(flashes, on, off));
}

// Saturated BT.601 red (codes 81, 90, 240: R′ 1, G′ and B′ 0) turning with black.
std::string RedFlashing(int flashes) {
    return FlatPictures(kCif, 4, Alternate(flashes, 81, 16), Alternate(flashes, 90, 128),
                        Alternate(flashes, 240, 128));
}

const std::string kNoLuminanceFlash = "Luminance Flashes = 0 in 1 s";
const std::string kNoRedFlash = "Red Flashes = 0 in 1 s";

INSTANTIATE_TEST_SUITE_P(
    Guidance, FlashSpots,
    ::testing::Values(
        // Full screen, black and white: the first flash starts at picture 7, 5, 4 and 3.
        FlashCase{"two", FullScreen(2), "Luminance Flashes = 2 in 1 s at 0.28 s", kNoRedFlash,
                  true},
        FlashCase{"three", FullScreen(3), "Luminance Flashes = 3 in 1 s at 0.20 s", kNoRedFlash,
                  true},
        FlashCase{"four", FullScreen(4), "*Luminance Flashes = 4 in 1 s at 0.16 s", kNoRedFlash,
                  false},
        FlashCase{"five", FullScreen(5), "*Luminance Flashes = 5 in 1 s at 0.12 s", kNoRedFlash,
                  false},
        // The area: a quadrant is exactly a quarter, and one macroblock row more is not.
        FlashCase{"quarter", FlashingBox(5, 176, 144), kNoLuminanceFlash, kNoRedFlash, true},
        FlashCase{"quarter_and_a_row", FlashingBox(5, 176, 160),
                  "*Luminance Flashes = 5 in 1 s at 0.12 s", kNoRedFlash, false},
        FlashCase{"half", FlashingBox(5, 176, 288), "*Luminance Flashes = 5 in 1 s at 0.12 s",
                  kNoRedFlash, false},
        // A pattern that inverts: each half flashes, one half turning up as the other turns
        // down. Each picture makes transitions both ways over more than a quarter.
        FlashCase{"halves_inverting",
                  FlatPictures(kCif, 4, "if(eq(lt(X,176)," + Toggle(5) + "),235,16)"),
                  "*Luminance Flashes = 5 in 1 s at 0.12 s", kNoRedFlash, false},
        FlashCase{"checkerboard_inverting",
                  FlatPictures(kCif, 4,
                               "if(eq(mod(floor(X/16)+floor(Y/16),2)," + Toggle(3) + "),235,16)"),
                  "Luminance Flashes = 3 in 1 s at 0.20 s", kNoRedFlash, true},
        FlashCase{"red_halves_inverting",
                  FlatPictures(kCif, 4, "if(eq(lt(X,W/2)," + Toggle(4) + "),81,16)",
                               "if(eq(lt(X,W/2)," + Toggle(4) + "),90,128)",
                               "if(eq(lt(X,W/2)," + Toggle(4) + "),240,128)"),
                  kNoLuminanceFlash, "*Red Flashes = 4 in 1 s at 0.16 s", false},
        // 4:2:2 pictures have areas of two pixels side by side.
        FlashCase{"quarter_422", FlashingBox(5, 360, 288, 235, 16, kPal, "yuv422p"),
                  kNoLuminanceFlash, kNoRedFlash, true},
        FlashCase{"quarter_and_a_row_422", FlashingBox(5, 360, 304, 235, 16, kPal, "yuv422p"),
                  "*Luminance Flashes = 5 in 1 s at 0.12 s", kNoRedFlash, false},
        // The size of the change: 19.5 cd/m² is not a transition, 20.1 is.
        FlashCase{"change_19_5", FullScreen(5, 99), kNoLuminanceFlash, kNoRedFlash, true},
        FlashCase{"change_20_1", FullScreen(5, 100), "*Luminance Flashes = 5 in 1 s at 0.12 s",
                  kNoRedFlash, false},
        // The darker picture: 160.7 cd/m² is too bright to count, 158.9 is not.
        FlashCase{"darker_160_7", FullScreen(5, 235, 216), kNoLuminanceFlash, kNoRedFlash, true},
        FlashCase{"darker_158_9", FullScreen(5, 235, 215),
                  "*Luminance Flashes = 5 in 1 s at 0.12 s", kNoRedFlash, false},
        // Red and black: 10.8 cd/m² between them, but a saturated red each time.
        FlashCase{"red_three", RedFlashing(3), kNoLuminanceFlash,
                  "Red Flashes = 3 in 1 s at 0.20 s", true},
        FlashCase{"red_five", RedFlashing(5), kNoLuminanceFlash,
                  "*Red Flashes = 5 in 1 s at 0.12 s", false},
        // Black to white and back once a second: one transition up (20 cd/m² reached at
        // picture 5) and one down each second, however many steps of 20 cd/m² the fade
        // passes through.
        FlashCase{"fade", FlatPictures(kCif, 4, "16+219*(1-abs(1-2*mod(N/25,1)))"),
                  "Luminance Flashes = 1 in 1 s at 0.20 s", kNoRedFlash, true}),
    [](const ::testing::TestParamInfo<FlashCase>& info) { return std::string(info.param.name); });

TEST_F(PictureSpots, FlashesShownWithoutJudgingWhenFlashCheckIsOff) {
    std::vector<std::string> lines =
        Judge(EncodePictures(dir_, "five", FullScreen(5)), "FlashCheck=0\n");
    EXPECT_EQ("Luminance Flashes = 5 in 1 s at 0.12 s", LineOf(lines, "Luminance Flashes"));
    EXPECT_TRUE(Passed());
}

// Two flashes a second for 6 s: transitions at pictures 7, 13, 19, 25 (the first second of
// two flashes, from 0.28 s) and on to picture 144; every second to the end of the spot
// (6.00 s) holds two flashes.
TEST_F(PictureSpots, ExtendedFlashing) {
    std::string spot =
        EncodePictures(dir_, "extended", FlatPictures(kCif, 6, Alternate(2, 235, 16)));
    std::vector<std::string> lines = Judge(spot, "FlashCheck=1\n");
    EXPECT_EQ("Luminance Flashes = 2 in 1 s at 0.28 s", LineOf(lines, "Luminance Flashes"));
    EXPECT_EQ("Extended Flashing = 5.72 s of 2 or more flashes a second from 0.28 s",
              LineOf(lines, "Extended Flashing"));
    auto extended = std::find_if(result_.lines.begin(), result_.lines.end(), [](const auto& line) {
        return line.text.rfind("Extended Flashing", 0) == 0;
    });
    ASSERT_NE(result_.lines.end(), extended);
    EXPECT_EQ(LineKind::Warning, extended->kind);
    // Below the limit: a warning, not a failure.
    EXPECT_TRUE(Passed());
}

// Grey (code 126) pictures for 1 s, then 1 s with a band of 32 rows at the top and another
// at the bottom: 64 of 288 rows, 22.2 % of each picture from picture 26, 11.1 % of the spot.
// EBU R 103: luma 14 to 241 is legal; R′, G′ and B′ (here all equal to luma) from -5 %
// (code 5.05) to 105 % (code 245.95).
TEST_F(PictureSpots, LumaOutOfRangeAndGamutOfNeutralBands) {
    struct Case {
        int top;
        int bottom;
        bool lumaOut;
        bool gamutOut;
    };
    const Case cases[] = {
        {250, 5, true, true},     // well outside both
        {246, 5, true, true},     // the first codes outside the gamut
        {245, 6, true, false},    // the last codes inside it
        {242, 13, true, false},   // the first codes of luma out of range
        {241, 14, false, false},  // the last legal ones
    };
    const std::string inBand = "gte(N,25)*";
    const std::string kOut = "11.1 % of pixels (worst picture 26: 22.2 %)";
    const std::string kNone = "0.0 % of pixels";
    for (const Case& c : cases) {
        std::string lum = "if(" + inBand + "lt(Y,32)," + std::to_string(c.top) + ",if(" + inBand +
                          "gte(Y,256)," + std::to_string(c.bottom) + ",126))";
        std::string name = "bands_" + std::to_string(c.top) + "_" + std::to_string(c.bottom);
        std::vector<std::string> lines =
            Judge(EncodePictures(dir_, name, FlatPictures(kCif, 2, lum)),
                  "LumaOutOfRangeMax=22.1\nGamutErrorMax=22.2\n");
        // Judged by the worst picture as shown: 22.2 fails a limit of 22.1 and passes 22.2.
        EXPECT_EQ(c.lumaOut ? "*Luma Out of Range = " + kOut : "Luma Out of Range = " + kNone,
                  LineOf(lines, "Luma Out of Range"))
            << name;
        EXPECT_EQ("Gamut Errors = " + (c.gamutOut ? kOut : kNone), LineOf(lines, "Gamut Errors"))
            << name;
        EXPECT_EQ(!c.lumaOut, Passed()) << name;
    }
}

// A colour of legal luma outside the gamut (codes 200, 128, 240: R′ 154 %) over the top
// half, in 4:2:0 and in 4:2:2, where chroma rows stand for two luma rows or one.
TEST_F(PictureSpots, GamutOfAnIllegalColour) {
    for (const char* format : {"yuv420p", "yuv422p"}) {
        std::string top = "lt(Y,H/2)";
        std::string graph = FlatPictures(kCif, 1, "if(" + top + ",200,126)", "128",
                                         "if(" + top + ",240,128)", format);
        std::vector<std::string> lines =
            Judge(EncodePictures(dir_, std::string("illegal_") + format, graph),
                  "LumaOutOfRangeMax=0\nGamutErrorMax=1\n");
        EXPECT_EQ("Luma Out of Range = 0.0 % of pixels", LineOf(lines, "Luma Out of Range"))
            << format;
        EXPECT_EQ("*Gamut Errors = 50.0 % of pixels (worst picture 1: 50.0 %)",
                  LineOf(lines, "Gamut Errors"))
            << format;
        EXPECT_FALSE(Passed()) << format;
    }
}

// Colour bars at 720 × 576, judged at a tolerance of 1 % of a picture's pixels. EBU bars lie
// within both ranges. SMPTE bars hold a PLUGE bar at -4 % (code 7: 4896 of 414720 pixels,
// 1.2 %). ffmpeg's HD bars are BT.709 colours, with a ramp through every code and a PLUGE
// bar at -2 %: within the gamut read as BT.709 (but for the ramp's ends), far outside it
// read as BT.601.
TEST_F(PictureSpots, ColourBars) {
    struct Case {
        const char* name;
        const char* source;
        const char* coding;
        const char* matrix;
        const char* lumaLine;  // how the line starts
        bool gamutPasses;
    };
    const char* kBt709 = "-colorspace bt709 -color_primaries bt709 -color_trc bt709";
    const char* kLegal = "Luma Out of Range = 0.0 % of pixels";
    const char* kOut = "*Luma Out of Range = ";
    const Case cases[] = {
        {"pal75", "pal75bars", "", "BT.601", kLegal, true},
        {"pal100", "pal100bars", "", "BT.601", kLegal, true},
        {"smpte", "smptebars", "", "BT.601", "*Luma Out of Range = 1.2 % of pixels", true},
        {"smptehd_709", "smptehdbars", kBt709, "BT.709", kOut, true},
        {"smptehd_601", "smptehdbars", "", "BT.601", kOut, false},
    };
    for (const Case& c : cases) {
        std::string spot =
            EncodePictures(dir_, c.name, std::string(c.source) + "=s=720x576:r=25:d=2", c.coding);
        std::vector<std::string> lines = Judge(spot, "LumaOutOfRangeMax=1\nGamutErrorMax=1\n");
        EXPECT_EQ("Decoded Pictures = 50 -> 2.00 Sec (" + std::string(c.matrix) + ")",
                  LineOf(lines, "Decoded Pictures"))
            << c.name;
        std::string luma = LineOf(lines, "Luma Out of Range");
        EXPECT_EQ(0u, luma.rfind(c.lumaLine, 0)) << c.name << ": " << luma;
        std::string gamut = LineOf(lines, "Gamut Errors");
        EXPECT_EQ(c.gamutPasses, gamut.rfind("Gamut Errors", 0) == 0) << c.name << ": " << gamut;
        EXPECT_EQ(c.lumaLine == kLegal && c.gamutPasses, Passed()) << c.name;
    }
}

// Agreement with ffmpeg's filters. The figures come from the run's own passes (the program
// stream read once, the video walk's bytes decoded), read from the passes' records.

// The figures of the first video stream's pictures, as the run's passes measure them.
PictureFigures MeasurePictures(const std::string& spot, const PictureSettings& settings) {
    StreamRecords records;
    {
        StreamPasses passes(records, 0, false, false, std::nullopt, settings);
        ScanProgramStream(spot, 0, &passes.FanOut());
        passes.FinishVideoPass(0xE0);
    }
    if (!records.pictures[0xE0]) {
        ADD_FAILURE() << spot << ": no pictures measured";
        return {};
    }
    return *records.pictures[0xE0];
}

// The numbers that follow each `key` in ffmpeg's output, in order.
std::vector<double> ValuesAfter(const std::string& output, const std::string& key) {
    std::vector<double> values;
    for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1)) {
        values.push_back(std::strtod(output.c_str() + at + key.size(), nullptr));
    }
    return values;
}

struct Interval {
    double start;
    double end;
};

// Stretches of black pictures in the rows: 98 % of their pixels black, as blackdetect says.
std::vector<Interval> BlackStretches(const PictureFigures& figures) {
    std::vector<Interval> stretches;
    bool open = false;
    for (const PictureRow& row : figures.rows) {
        bool black = row.blackPercent >= 100 * kBlackPictureShare;
        if (black && !open) stretches.push_back({row.seconds, 0});
        if (!black && open) stretches.back().end = row.seconds;
        open = black;
    }
    if (open) stretches.back().end = figures.seconds;
    return stretches;
}

TEST_F(PictureSpots, BlackAgreesWithBlackdetect) {
    std::string spot = EncodeBlackSpot(dir_);
    std::string log = RunCommand("ffmpeg -hide_banner -nostats -i '" + spot +
                                 "' -vf blackdetect=d=0:pix_th=0.10 -an -f null -")
                          .text;
    std::vector<double> starts = ValuesAfter(log, "black_start:");
    std::vector<double> ends = ValuesAfter(log, "black_end:");
    ASSERT_EQ(5u, starts.size()) << log;
    ASSERT_EQ(starts.size(), ends.size()) << log;

    PictureSettings settings;
    settings.keepRows = true;
    PictureFigures figures = MeasurePictures(spot, settings);
    std::vector<Interval> ours = BlackStretches(figures);
    ASSERT_EQ(starts.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(starts[i], ours[i].start, kOneFrame) << i;
        EXPECT_NEAR(ends[i], ours[i].end, kOneFrame) << i;
    }
    // The head, the tail and the longest stretch inside of at least 2 s, as reported.
    EXPECT_NEAR(starts.front(), figures.blackHead.atSeconds, kOneFrame);
    EXPECT_NEAR(ends.front() - starts.front(), figures.blackHead.seconds, kOneFrame);
    EXPECT_NEAR(starts.back(), figures.blackTail.atSeconds, kOneFrame);
    EXPECT_NEAR(ends.back() - starts.back(), figures.blackTail.seconds, kOneFrame);
    EXPECT_NEAR(starts[3], figures.blackSegments.longest.atSeconds, kOneFrame);
    EXPECT_NEAR(ends[3] - starts[3], figures.blackSegments.longest.seconds, kOneFrame);
}

TEST_F(PictureSpots, FreezeAgreesWithFreezedetect) {
    std::string spot = EncodeFreezeSpot(dir_);
    for (int minSeconds : {1, 2}) {
        std::string log = RunCommand("ffmpeg -hide_banner -nostats -i '" + spot +
                                     "' -vf freezedetect=n=0.001:d=" + std::to_string(minSeconds) +
                                     " -an -f null -")
                              .text;
        std::vector<double> starts = ValuesAfter(log, "freeze_start: ");
        std::vector<double> lengths = ValuesAfter(log, "freeze_duration: ");
        PictureSettings settings;
        settings.freezeMinSeconds = minSeconds;
        PictureFigures figures = MeasurePictures(spot, settings);
        // freezedetect counts the unchanging black tail too, which never ends inside the
        // file; black pictures are black, not frozen.
        ASSERT_EQ(figures.freezeSegments.count + 1, starts.size()) << log;
        EXPECT_NEAR(figures.blackTail.atSeconds, starts.back(), kOneFrame);
        ASSERT_EQ(figures.freezeSegments.count, lengths.size()) << log;
        auto longest = std::max_element(lengths.begin(), lengths.end()) - lengths.begin();
        EXPECT_NEAR(starts[static_cast<size_t>(longest)], figures.freezeSegments.longest.atSeconds,
                    kOneFrame);
        EXPECT_NEAR(lengths[static_cast<size_t>(longest)], figures.freezeSegments.longest.seconds,
                    kOneFrame);
    }
}

// Each picture's mean, lowest and highest luma as signalstats reads them (YAVG, YMIN, YMAX),
// from the same file: 2 s of testsrc2 with a band of code 250 at the top and 5 at the bottom.
TEST_F(PictureSpots, LevelsAgreeWithSignalstats) {
    std::string spot = EncodePictures(
        dir_, "levels",
        "testsrc2=s=352x288:r=25:d=2,format=yuv420p,geq=lum='if(lt(Y,32),250,if(gte(Y,256),5,"
        "lum(X,Y)))':cb='cb(X,Y)':cr='cr(X,Y)'",
        "-g 12 -bf 2");
    std::string stats =
        RunCommand("ffprobe -v error -f lavfi -i \"movie='" + spot +
                   "',signalstats\" -show_entries frame_tags=lavfi.signalstats.YAVG,"
                   "lavfi.signalstats.YMIN,lavfi.signalstats.YMAX -of compact=p=0")
            .text;
    std::vector<double> means = ValuesAfter(stats, "YAVG=");
    std::vector<double> lowest = ValuesAfter(stats, "YMIN=");
    std::vector<double> highest = ValuesAfter(stats, "YMAX=");
    ASSERT_EQ(50u, means.size()) << stats;

    // The decoder alone, fed the elementary stream in pieces of a PES payload's size.
    std::string elementary = dir_.Path() + "/levels.m2v";
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -i '" + spot + "' -c:v copy -f mpeg2video '" +
                              elementary + "'")
                                 .c_str()));
    std::vector<PictureLevels> levels;
    PictureDecoder decoder([&levels](const DecodedPicture& picture) {
        levels.push_back(MeasureLevels(picture.view, BlackLumaMax(10)));
    });
    ASSERT_TRUE(decoder.Ready());
    Bytes bytes = ReadFileBytes(elementary);
    constexpr size_t kPayloadBytes = 2028;
    for (size_t at = 0; at < bytes.size(); at += kPayloadBytes) {
        size_t size = std::min(kPayloadBytes, bytes.size() - at);
        decoder.Feed(std::span<const uint8_t>(bytes.data() + at, size));
    }
    decoder.Finish();
    EXPECT_EQ(0u, decoder.Errors());
    ASSERT_EQ(means.size(), levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        // signalstats prints six significant figures: 125.139.
        EXPECT_NEAR(means[i], levels[i].meanLuma, 1e-3) << "picture " << i + 1;
        EXPECT_EQ(lowest[i], levels[i].minLuma) << "picture " << i + 1;
        EXPECT_EQ(highest[i], levels[i].maxLuma) << "picture " << i + 1;
    }

    // The run's own passes read the program stream to the same pictures in the same order.
    PictureSettings settings;
    settings.keepRows = true;
    PictureFigures figures = MeasurePictures(spot, settings);
    ASSERT_EQ(means.size(), figures.rows.size());
    for (size_t i = 0; i < figures.rows.size(); ++i) {
        EXPECT_EQ(i + 1, figures.rows[i].picture);
        EXPECT_DOUBLE_EQ(levels[i].meanLuma, figures.rows[i].meanLuma) << "picture " << i + 1;
    }
}

}  // namespace
