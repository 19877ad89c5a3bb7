// The program stream section of the report.
#include "program/program_stream_summary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "reference/reference_profile.h"
#include "report/report_log.h"
#include "support/test_files.h"

namespace {

// Every Section call reloads the profile from the text given, rewrites the file, rescans it,
// clears the report and rewrites the section. So a loop can run one case after another in the same
// fixture. Each call replaces path_, table_, failed_ and muxRateLine_, and bound_ collects the
// report lines the section writes.
class SummaryTest : public ::testing::Test {
  protected:
    // Scans the bytes as `name` and writes the section with the given profile text.
    std::vector<std::string> Section(const Bytes& bytes, const std::string& profile,
                                     const std::string& name = "f.mpg") {
        // The profile is reloaded on every call from the given text, so each case in a loop is
        // judged against its own keys.
        LoadReferenceProfileFrom(dir_.WriteText("MpegReference.ini", profile));
        path_ = dir_.Write(name, bytes);
        table_ = ScanProgramStream(path_, 0);
        // Clearing first leaves only this section's lines in the sink, so the returned texts can
        // be compared whole and indexed from zero.
        ClearReport();
        // WriteProgramStreamSummary reports failure through this reference; resetting it keeps an
        // earlier call's value from showing through.
        failed_ = false;
        // The result counts the lines written up to the mux-rate line. It is 14 for the simple
        // stream, where "Program Mux Rate" is the 14th line, and 1 when only one failing line is
        // printed before it.
        muxRateLine_ = WriteProgramStreamSummary(ReferenceProfile.system, table_, path_,
                                                 bytes.size(), failed_);
        return bound_.sink.Texts();
    }
    // The star that marks a failing line is part of the text asked for, so Has("*X") and Has("X")
    // ask different things.
    bool Has(const std::string& line) { return Contains(bound_.sink.Texts(), line); }
    // The match is exact and the first one wins. A miss records a non-fatal failure and still
    // returns a line, so callers that read .colour or .bold keep running.
    const ReportLine& LineWith(const std::string& text) {
        for (const ReportLine& line : bound_.sink.Lines()) {
            if (line.text == text) return line;
        }
        // Static so the reference stays valid after the call returns; it is default-constructed
        // and shared by every miss.
        static ReportLine none;
        ADD_FAILURE() << "no line " << text;
        return none;
    }
    TempDir dir_;
    BoundSink bound_;
    std::string path_;
    StreamIdTable table_ = EmptyStreamIdTable();
    bool failed_ = false;
    int muxRateLine_ = 0;
};

// DVD files bound the buffers of "all video streams" (0xB9) and "all audio streams"
// (0xB8) instead of each stream (ISO/IEC 13818-1, 2.5.3.6); a stream's own entry wins.
TEST_F(SummaryTest, BufferBoundsFromTheEntryOfTheStreamOrOfItsKind) {
    struct Case {
        std::vector<SystemHeaderFields::Bound> bounds;
        int id;
        uint32_t kilobytes;
    };
    // The third field is read with the buffer bound scale: 0 counts in 128 bytes and 1 in 1024
    // bytes. So 32 at scale 0 gives 4 KB for 0xC0, and 232 at scale 1 gives 232 KB for 0xE0. An
    // 0xE0 entry beats the 0xB9 one (100). With no entry for the stream or its kind, such as 0xB8
    // for video or 0xC1 for 0xC0, the bound is 0.
    std::vector<Case> cases = {
        {{{0xB9, 1, 232}, {0xB8, 0, 32}}, 0xE0, 232},
        {{{0xB9, 1, 232}, {0xB8, 0, 32}}, 0xC0, 4},
        {{{0xB9, 1, 232}, {0xE0, 1, 100}}, 0xE0, 100},
        {{{0xB8, 0, 32}}, 0xE0, 0},
        {{{0xC1, 0, 32}}, 0xC0, 0},
    };
    for (const Case& c : cases) {
        SystemHeaderFields fields;
        fields.bounds = c.bounds;
        Bytes file = StreamBuilder().Pack(3600).SystemHeader(fields).EndCode().Build();
        // The whole section runs first so table_ holds this file's system header; the clear that
        // follows leaves only the one line WriteBufferBoundLine writes.
        Section(file, "");
        ClearReport();
        WriteBufferBoundLine(table_, c.id);
        // The id is streamed in hex so a failing case names its stream as in the table.
        EXPECT_EQ(
            std::vector<std::string>{"P-STD Buffer Size Bound = " + std::to_string(c.kilobytes) +
                                     " KB (From System Header)"},
            bound_.sink.Texts())
            << std::hex << c.id;
    }
}

// A truncated upload fails with what it lacks; bytes after the end code are a warning.
TEST_F(SummaryTest, FileEndLines) {
    Bytes cut = MakeSimpleStream(2, false);
    // Cutting 100 bytes from the end is what leaves the last packet exactly 100 bytes short.
    cut.resize(cut.size() - 100);
    Section(cut, "");
    EXPECT_TRUE(Has("*File ends inside a packet: the last packet lacks 100 bytes"));
    EXPECT_EQ(LineColour::Red,
              LineWith("*File ends inside a packet: the last packet lacks 100 bytes").colour);
    EXPECT_TRUE(failed_);

    Bytes tail = MakeSimpleStream(2);
    // Eight 0xFF bytes after the end code are not another program, so they give a yellow warning
    // and no failure.
    tail.insert(tail.end(), 8, 0xFF);
    Section(tail, "");
    EXPECT_EQ(LineColour::Yellow, LineWith("8 bytes after the Program End Code").colour);
    EXPECT_FALSE(failed_);
}

// Two spots joined with `cat`: the report covers the first, and says it does.
TEST_F(SummaryTest, AnotherProgramAfterTheEndCodeFails) {
    Bytes joined = MakeSimpleStream(2);
    Bytes second = MakeSimpleStream(3);
    joined.insert(joined.end(), second.begin(), second.end());
    Section(joined, "");
    // The count is the whole second stream's size, and "(3 packs)" is the pack count of
    // MakeSimpleStream(3).
    std::string line = "*" + std::to_string(second.size()) +
                       " bytes after the Program End Code hold another program (3 packs)";
    EXPECT_EQ(LineColour::Red, LineWith(line).colour);
    EXPECT_TRUE(failed_);
}

TEST_F(SummaryTest, ClockDiscontinuityLine) {
    StreamBuilder b;
    // Each pack is padded to 2048 bytes, so the third one starts at byte 4096. Its SCR of 3600
    // goes back from 7200, and 3600 / 90000 = 0.04 s.
    for (uint64_t scr : {3600, 7200, 3600, 10800}) {  // the clock goes back once
        size_t start = b.Size();
        b.Pack(scr).Pes(0xE0, PesFields{});
        b.PadPackTo(start, 2048);
    }
    Bytes restart = b.EndCode().Build();
    // One discontinuity fails against a maximum of 0, passes against 1, and is only information
    // with no key. A stream without one shows "= 0" only when the key is given.
    const struct {
        Bytes bytes;
        const char* profile;
        const char* line;  // nullptr: no line
        CheckOutcome outcome;
    } cases[] = {
        {restart, "[System]\nClockDiscontinuitiesMax=0\n",
         "*Clock Discontinuities = 1 (first at 0.04 s, byte 4096)", CheckOutcome::Failure},
        {restart, "[System]\nClockDiscontinuitiesMax=1\n",
         "Clock Discontinuities = 1 (first at 0.04 s, byte 4096)", CheckOutcome::Pass},
        {restart, "", "Clock Discontinuities = 1 (first at 0.04 s, byte 4096)",
         CheckOutcome::Information},
        {MakeSimpleStream(3), "[System]\nClockDiscontinuitiesMax=0\n", "Clock Discontinuities = 0",
         CheckOutcome::Pass},
        // Neither the trait nor the key: the report is as it always was.
        {MakeSimpleStream(3), "", nullptr, CheckOutcome::Information},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = Section(c.bytes, c.profile);
        // Matched by substring because a failing line carries a leading star.
        auto found = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Clock Discontinuities") != std::string::npos;
        });
        if (!c.line) {
            EXPECT_EQ(lines.end(), found);
            continue;
        }
        ASSERT_NE(lines.end(), found) << c.line;
        EXPECT_EQ(c.line, *found);
        // A record's line is an index into the section's lines, which start at zero because
        // Section clears the report; the distance to the found line picks the record.
        const auto& records = bound_.sink.CheckRecords();
        auto record = std::find_if(records.begin(), records.end(), [&](const CheckRecord& r) {
            return r.line == found - lines.begin();
        });
        ASSERT_NE(records.end(), record) << c.profile;
        EXPECT_EQ(c.outcome, record->outcome) << c.profile;
        // Only a failure outcome sets failed_; a pass or information leaves it false.
        EXPECT_EQ(c.outcome == CheckOutcome::Failure, failed_) << c.profile;
        // After the multiplex lines, before the PES packet totals.
        EXPECT_EQ(0u, found[1].find("Total PES packets")) << c.line;
    }
}

TEST_F(SummaryTest, PacketsShorterThanTheirHeaderLine) {
    StreamBuilder b;
    b.Pack(3600).Pes(0xE0, PesFields{});
    size_t first = b.Size();
    // Each raw packet declares PES_packet_length 1, covering only the 0x80 byte that follows. That
    // is fewer bytes than a PES header needs. The three are counted, and the first one's offset is
    // reported.
    for (int i = 0; i < 3; ++i) b.Raw({0x00, 0x00, 0x01, 0xC0, 0x00, 0x01, 0x80});
    std::vector<std::string> lines = Section(b.EndCode().Build(), "");
    std::string line = "*PES packets shorter than their own header = 3 (first at byte " +
                       std::to_string(first) + ", PES_packet_length 1)";
    auto found = std::find(lines.begin(), lines.end(), line);
    ASSERT_NE(lines.end(), found);
    // The starred line comes right after the maximum-length line; the misspelt "Lenght" is the
    // text the section writes.
    EXPECT_EQ("PES Packet Lenght Max. = 3", found[-1]);
    EXPECT_EQ(LineColour::Red, LineWith(line).colour);
    EXPECT_TRUE(failed_);
}

TEST_F(SummaryTest, LinesOfASimpleStreamInOrder) {
    // With an empty profile nothing is starred. "9843 Kbps" matches 10,080,000 bit/s divided by
    // 1024, with the fraction dropped.
    std::vector<std::string> lines = Section(MakeSimpleStream(3), "");
    std::vector<std::string> expected = {
        "File \"" + path_ + "\" is a MPEG-2 Program Stream",
        "MPEG file size 0.01 MB",
        "MPEG Packs = 3",
        "Sectors delay = 40.0 ms",
        "System headers = 1",
        "Rate Bound = 10080000 bps -> 9843 Kbps",
        "Video Bound = 1 active video streams",
        "Audio Bound = 1 active audio streams",
        "Variable Bitrate Operation (System MPEG-2 VBR)",
        "Video Picture Rate is locked to SCR",
        "Audio Sampling Rate is locked to SCR",
        "MPEG Pack Size = 2048",
        "Packets per Pack = 2",
        "Program Mux Rate = 9843 Kbps",
        "Total PES packets = 9",
        "PES Packet Lenght Max. = 1213",
        "Number of Video Streams: 1",
        "Number of Audio Streams: 1",
        "Padding Stream, packets = 3, Total = 1 KB",
        "MPEG Audio stream, ID: C0",
        "PES packets = 3,",
        "Total = 0.00 MB",
        "Video stream, ID: E0",
        "PES packets = 3,",
        "Total = 0.00 MB",
        "End Program Streams Summary.",
        " ",
    };
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(14, muxRateLine_);
    EXPECT_FALSE(failed_);
}

TEST_F(SummaryTest, ChecksAgainstTheSystemKeys) {
    // SystemHeadersMin=2 against one header, PacketsPerPack=1 against 2, SystemVBR=0 against a VBR
    // stream and AudioStreams=2 against one each fail. MPEGPackSize=2048 and VideoStreams=1 match.
    Section(MakeSimpleStream(3),
            "[System]\nSystemHeadersMin=2\nMPEGPackSize=2048\nPacketsPerPack=1\nSystemVBR=0\n"
            "VideoStreams=1\nAudioStreams=2\nMPEGAudioStreams=1\nMPEGVideoStreams=0\n");
    EXPECT_TRUE(failed_);
    EXPECT_EQ(LineColour::Red, LineWith("*System headers = 1").colour);
    EXPECT_EQ(LineColour::Green, LineWith("MPEG Pack Size = 2048").colour);
    EXPECT_TRUE(Has("*Packets per Pack = 2"));
    EXPECT_TRUE(Has("*Variable Bitrate Operation (System MPEG-2 VBR)"));
    EXPECT_TRUE(Has("Number of Video Streams: 1"));
    EXPECT_TRUE(Has("*Number of Audio Streams: 1"));
    // The audio line answers to MPEGVideoStreams, the video line to MPEGAudioStreams.
    EXPECT_TRUE(Has("*MPEG Audio stream, ID: C0"));
    // MPEGAudioStreams=1 against one video stream passes, so this line is green.
    EXPECT_EQ(LineColour::Green, LineWith("Video stream, ID: E0").colour);
}

TEST_F(SummaryTest, NoSystemHeader) {
    StreamBuilder b;
    PesFields f;
    f.payload = Bytes(10);
    b.Pack(3600).Pes(0xE0, f).EndCode();
    Section(b.Build(), "[System]\nSystemHeadersMin=1\n");
    // Without a system header the bound lines are not written at all, not written as zero.
    EXPECT_TRUE(Has("*System headers = 0"));
    EXPECT_FALSE(Has("Video Bound = 0 active video streams"));
    Section(b.Build(), "");
    // With no profile, zero system headers is a green line and nothing fails.
    EXPECT_EQ(LineColour::Green, LineWith("System headers = 0").colour);
    EXPECT_FALSE(failed_);
}

TEST_F(SummaryTest, TimingErrorLines) {
    StreamBuilder b;
    PesFields f;
    f.pts = 3600;  // at the SCR
    f.payload = Bytes(10);
    b.Pack(3600).Pes(0xE0, f).EndCode();
    // With a tolerance of 0, a PTS equal to its pack's SCR counts as a starred underflow. No DTS
    // is set, so no DTS line appears.
    Section(b.Build(), "[System]\nPacketSCRTimingError=0\n");
    EXPECT_TRUE(Has("*PTS underflow (Mux Error)...!!"));
    EXPECT_FALSE(Has("DTS underflow (Mux Error)...!!"));
    EXPECT_TRUE(failed_);
    // A tolerance of 1 accepts the single error, so the line is green.
    Section(b.Build(), "[System]\nPacketSCRTimingError=1\n");
    EXPECT_EQ(LineColour::Green, LineWith("PTS underflow (Mux Error)...!!").colour);
    // Without the key the line is still written, but not bold.
    Section(b.Build(), "");
    EXPECT_FALSE(LineWith("PTS underflow (Mux Error)...!!").bold);
    // The simple stream has no PTS underflow, so even a tolerance of 0 stars nothing.
    Section(MakeSimpleStream(1), "[System]\nPacketSCRTimingError=0\n");
    EXPECT_FALSE(Has("*PTS underflow (Mux Error)...!!"));
}

TEST_F(SummaryTest, FixedBitrateLine) {
    SystemHeaderFields cbr;
    cbr.fixedFlag = true;
    Bytes bytes = StreamBuilder().Pack(3600).SystemHeader(cbr).EndCode().Build();
    // The fixed flag gives the CBR line; SystemVBR=0 agrees with it and SystemVBR=1 stars it.
    Section(bytes, "[System]\nSystemVBR=0\n");
    EXPECT_EQ(LineColour::Green, LineWith("Fixed Bitrate Operation (System MPEG-2 CBR)").colour);
    Section(bytes, "[System]\nSystemVBR=1\n");
    EXPECT_TRUE(Has("*Fixed Bitrate Operation (System MPEG-2 CBR)"));
}

// One pack with five private stream 1 packets, each picking its substream with the first payload
// byte, only 0x88 scrambled. Then a private stream 2 packet and an 0xF0 packet follow.
Bytes DvdStream() {
    StreamBuilder b;
    b.Pack(3600);
    for (uint8_t sub : {0x80, 0x88, 0xA0, 0x20, 0x40}) {
        PesFields f;
        f.payload = Bytes(2000, 0);
        f.payload[0] = sub;
        f.scrambling = sub == 0x88 ? 1 : 0;
        b.Pes(kPrivateStream1Id, f);
    }
    b.PlainPes(kPrivateStream2Id, Bytes(1010, 0)).PlainPes(0xF0, Bytes(5, 0));
    return b.EndCode().Build();
}

TEST_F(SummaryTest, DvdSubstreamLines) {
    // The .vob name makes the scan treat the file as DVD and break private stream 1 into
    // substreams. The three audio substreams are starred, and failed_ is set, against
    // MPEGAudioStreams=1.
    std::vector<std::string> lines =
        Section(DvdStream(), "[System]\nMPEGAudioStreams=1\n", "f.vob");
    EXPECT_EQ("File \"" + path_ + "\" is a DVD MPEG-2 Program Stream", lines[0]);
    auto at = std::find(lines.begin(), lines.end(),
                        "Private Stream 1, ID: BD, packets = 5, Total = 9 KB");
    ASSERT_NE(lines.end(), at);
    std::vector<std::string> expected = {
        "Private Stream 1, ID: BD, packets = 5, Total = 9 KB",
        "Substream (DVD): Subpicture stream 20,        PES packets = 1,        total bytes = 1999",
        "Substream 0x40,        packets = 1,        total bytes = 2000",
        "*Substream (DVD): AC3 Audio substream 80",
        "PES packets = 1,",
        "Total = 1 KB",
        "*Substream (DVD): DTS Audio substream 88",
        " Encrypted!!,",
        "PES packets = 1,",
        "Total = 1 KB",
        "*Substream (DVD): LPCM Audio substream A0",
        "PES packets = 1,",
        "Total = 1 KB",
        "Private Stream 2, packets = 1, Total = 0 KB",
        "ECM Stream packets = 1, total bytes = 5",
    };
    EXPECT_EQ(expected, std::vector<std::string>(at, at + static_cast<long>(expected.size())));
    EXPECT_TRUE(Has("Number of Audio Streams: 3"));
    EXPECT_TRUE(failed_);

    // The same bytes named .mpg get no substream lines and no failure.
    lines = Section(DvdStream(), "[System]\nMPEGAudioStreams=1\n", "f.mpg");
    EXPECT_TRUE(Has("Private Stream 1, ID: BD, packets = 5, Total = 9 KB"));
    EXPECT_FALSE(Has("PES packets = 1,"));
    EXPECT_FALSE(failed_);
}

TEST_F(SummaryTest, MegabytesOfAudioAndVideo) {
    // 1,038,336 payload bytes make 1.00 MB of MPEG audio; video needs 1,048,576.
    StreamBuilder b;
    b.Pack(3600);
    PesFields f;
    f.payload = Bytes(64896, 0);
    // Each stream gets 16 × 64,896 = 1,038,336 payload bytes. For video that is 1,038,336 /
    // 1,048,576 = 0.990, shown as 0.99.
    for (int i = 0; i < 16; ++i) b.Pes(0xC0, f).Pes(0xE0, f);
    Section(b.EndCode().Build(), "");
    auto lines = bound_.sink.Texts();
    auto audio = std::find(lines.begin(), lines.end(), "MPEG Audio stream, ID: C0");
    auto video = std::find(lines.begin(), lines.end(), "Video stream, ID: E0");
    ASSERT_NE(lines.end(), audio);
    ASSERT_NE(lines.end(), video);
    // Two lines after the heading: heading, "PES packets", then "Total".
    EXPECT_EQ("Total = 1.00 MB", audio[2]);
    EXPECT_EQ("Total = 0.99 MB", video[2]);
}

TEST_F(SummaryTest, OtherStreamsAndReservedIds) {
    StreamBuilder b;
    // A hand-made packet with the reserved id 0x05 and length 4, reported as an "Other stream".
    b.Pack(3600).Raw({0x00, 0x00, 0x01, 0x05, 0x00, 0x04, 0x80, 0x00, 0x00, 0x77});
    b.PlainPes(kDsmccStreamId, Bytes(3)).PlainPes(kEmmStreamId, Bytes(2));
    b.PlainPes(kH2221TypeEStreamId, Bytes(1)).PlainPes(kProgramStreamDirectoryId, Bytes(4));
    Section(b.EndCode().Build(), "");
    EXPECT_TRUE(Has("Other stream 0x05,    packets = 1,    Total = 0 KB"));
    EXPECT_TRUE(Has("EMM Stream packets = 1, total bytes = 2"));
    EXPECT_TRUE(Has("DSMCC Stream packets = 1, total bytes = 3"));
    EXPECT_TRUE(Has("ITU-T Rec. H.222.1 type E packets = 1, total bytes = 1"));
    EXPECT_TRUE(Has("Program Stream Directory packets = 1, total bytes = 4"));
}

TEST_F(SummaryTest, PrintOnlyErrorsKeepsFailuresAndClosingHeadings) {
    // In print-only-errors mode just the starred line and the two closing lines remain.
    SetPrintOnlyErrors(true);
    std::vector<std::string> lines = Section(MakeSimpleStream(2), "[System]\nPacketsPerPack=1\n");
    std::vector<std::string> expected = {"*Packets per Pack = 2", "End Program Streams Summary.",
                                         " "};
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(1, muxRateLine_);  // where the mux-rate line would have followed
}

TEST_F(SummaryTest, EncryptedStreamLine) {
    PesFields f;
    // Any non-zero scrambling value marks the stream; the line comes right after the heading.
    f.scrambling = 3;
    f.payload = Bytes(10);
    std::vector<std::string> lines =
        Section(StreamBuilder().Pack(3600).Pes(0xE2, f).EndCode().Build(), "");
    auto video = std::find(lines.begin(), lines.end(), "Video stream, ID: E2");
    ASSERT_NE(lines.end(), video);
    EXPECT_EQ(" Encrypted!!,", video[1]);
}

}  // namespace

namespace {

// 30 packs of 2048 bytes, one every 40 ms: 409,600 bit/s for 1.2 s, against the mux rate
// and rate bound given (units of 50 bytes/s; 1024 is 409,600 bit/s).
Bytes PacedStream(uint32_t muxRate, uint32_t rateBound) {
    StreamBuilder b;
    SystemHeaderFields header;
    header.rateBound = rateBound;
    for (int i = 0; i < 30; ++i) {
        size_t start = b.Size();
        b.Pack(3600 * static_cast<uint64_t>(i + 1), muxRate);
        // Only the first pack carries the system header, so the rate bound is read once.
        if (i == 0) b.SystemHeader(header);
        b.PadPackTo(start, 2048);
    }
    return b.EndCode().Build();
}

}  // namespace

TEST_F(SummaryTest, MuxRateAgainstTheMultiplexAndTheRateBound) {
    struct Case {
        uint32_t muxRate;
        uint32_t rateBound;
        std::string checkKey;
        std::vector<std::string> lines;  // absent: no line of the kind
        bool failed;
    };
    // A mux rate or rate bound of 1000 units is 1000 × 50 × 8 = 400,000 bit/s. A measured peak of
    // 409,600 above the mux rate stars the multiplex line, and a rate bound below the highest mux
    // rate stars the rate bound line.
    const Case cases[] = {
        {1024,
         1024,
         "MuxRateCheck=1\n",
         {"Multiplex Peak (1 sec) = 409600 bps, Highest Program Mux Rate = 409600 bps",
          "Rate Bound = 409600 bps, Highest Program Mux Rate = 409600 bps"},
         false},
        {1000,
         1024,
         "MuxRateCheck=1\n",
         {"*Multiplex Peak (1 sec) = 409600 bps, Highest Program Mux Rate = 400000 bps",
          "Rate Bound = 409600 bps, Highest Program Mux Rate = 400000 bps"},
         true},
        {1024,
         1000,
         "MuxRateCheck=1\n",
         {"Multiplex Peak (1 sec) = 409600 bps, Highest Program Mux Rate = 409600 bps",
          "*Rate Bound = 400000 bps, Highest Program Mux Rate = 409600 bps"},
         true},
        // 0 accepts what it shows; without the key the section is as it always was.
        {1000,
         1000,
         "MuxRateCheck=0\n",
         {"Multiplex Peak (1 sec) = 409600 bps, Highest Program Mux Rate = 400000 bps",
          "Rate Bound = 400000 bps, Highest Program Mux Rate = 400000 bps"},
         false},
        {1000, 1000, "", {}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts =
            Section(PacedStream(c.muxRate, c.rateBound), "[System]\n" + c.checkKey);
        // Only the two lines that name the highest mux rate are kept for the comparison.
        std::vector<std::string> lines;
        for (const std::string& text : texts) {
            if (text.find("Highest Program Mux Rate") != std::string::npos) lines.push_back(text);
        }
        EXPECT_EQ(c.lines, lines) << c.muxRate << " " << c.rateBound << " " << c.checkKey;
        EXPECT_EQ(c.failed, failed_) << c.muxRate << " " << c.rateBound << " " << c.checkKey;
    }
}
