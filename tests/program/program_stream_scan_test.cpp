// First pass over program streams built byte for byte.
#include "program/program_stream_scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "input/bitstream_file.h"
#include "report/report_log.h"
#include "support/test_files.h"

namespace {

// Fixture that writes each byte sequence to a file in a temporary directory and runs the first
// pass on it through one BitstreamFile, keeping the returned table for the assertions. A test may
// call Scan several times in a row, and T() then shows only the latest result.
class ScanTest : public ::testing::Test {
  protected:
    // The name matters: its extension decides whether the file is accepted at all and, for .vob,
    // whether private stream 1 is split into DVD substreams. The limit is passed on unchanged; 0,
    // as TimeLimitCountsFromTheFirstPack shows, reads the whole file.
    ScanResult Scan(const Bytes& bytes, const std::string& name = "f.mpg", int limit = 0) {
        return ScanPath(dir_.Write(name, bytes), limit);
    }
    // Scans a path that may be missing or not written by Scan; the result is read back from the
    // stored table, so the returned value and T().result agree.
    ScanResult ScanPath(const std::string& path, int limit = 0) {
        table_ = ScanProgramStream(file_, path, limit);
        return static_cast<ScanResult>(table_.result);
    }
    const StreamIdTable& T() { return table_; }
    // One reader shared by every scan here; FilesOverFourGibibytes reads its FileSize after
    // scanning.
    BitstreamFile file_;
    // Starts as an empty table so that T() is defined before the first scan.
    StreamIdTable table_ = EmptyStreamIdTable();
    TempDir dir_;
    // Sends reports to a memory sink whose error boxes and progress history the tests inspect.
    BoundSink bound_;
};

// A PES packet description with only its payload set to size bytes of fill; tests then set time
// stamps or flags on the copy they get back.
PesFields Payload(size_t size, uint8_t fill = 0x00) {
    PesFields f;
    f.payload = Bytes(size, fill);
    return f;
}

TEST_F(ScanTest, SimpleStreamIsCountedInFull) {
    ASSERT_EQ(ScanOk, Scan(MakeSimpleStream(3)));
    EXPECT_EQ(ScanOk, T().result);
    EXPECT_EQ(StreamKindPack, T().streamKind);
    EXPECT_EQ(3u, T().packCount);
    EXPECT_EQ(1u, T().systemHeaderCount);
    EXPECT_EQ(9u, T().pesPacketCount);  // video, audio and padding in each pack
    EXPECT_EQ(3u, T().packetCount[0xE0]);
    EXPECT_EQ(3u, T().packetCount[0xC0]);
    EXPECT_EQ(3u, T().packetCount[0xBE]);
    // MakeSimpleStream puts 1200 video and 384 audio payload bytes in each pack, so three packs
    // give 3600 and 1152.
    EXPECT_EQ(3 * 1200u, T().payloadBytes[0xE0]);
    EXPECT_EQ(3 * 384u, T().payloadBytes[0xC0]);
    EXPECT_EQ(2048u, T().maxPackSize);
    EXPECT_EQ(2u, T().maxPacketsPerPack);  // padding packets are not counted per pack
    // The pack's mux rate and the system header's rate bound carry the same 25200.
    EXPECT_EQ(25200u, T().programMuxRate);
    EXPECT_EQ(25200u, T().rateBound);
    EXPECT_EQ(1u, T().audioBound);
    EXPECT_EQ(1u, T().videoBound);
    EXPECT_EQ(0u, T().fixedFlag);
    EXPECT_EQ(1u, T().videoLockFlag);
    EXPECT_EQ(1u, T().stdBufferBoundScale[0xE0]);
    EXPECT_EQ(230u, T().stdBufferSizeBound[0xE0]);
    EXPECT_EQ(32u, T().stdBufferSizeBound[0xC0]);
    // The first SCR is 3600 ticks of the 90 kHz clock: 3600 / 90 = 40 ms.
    EXPECT_DOUBLE_EQ(3600 / 90.0, T().firstScrMs);
    // The first video PTS lies 36000 ticks (400 ms) after that SCR, 440 ms in all; stream 0xE1
    // never appears, so its first PTS stays pending.
    EXPECT_DOUBLE_EQ((3600 + 36000) / 90.0, T().firstPtsMs[0xE0]);
    EXPECT_FALSE(T().firstPtsPending[0xE0]);
    EXPECT_TRUE(T().firstPtsPending[0xE1]);
    EXPECT_EQ(1u, T().videoStreamCount);
    EXPECT_EQ(1u, T().audioStreamCount);
    EXPECT_EQ(0u, T().ptsUnderflows);
    EXPECT_EQ(0u, T().dtsUnderflows);
    EXPECT_EQ(0u, T().ptsDtsOutOfSync);
    EXPECT_FALSE(T().isDvd);
}

TEST_F(ScanTest, EndOfFileAndTrailingGarbage) {
    // The false argument leaves out the program end code, so a clean end of file without it gives
    // ScanNoEndCode rather than ScanOk.
    EXPECT_EQ(ScanNoEndCode, Scan(MakeSimpleStream(2, false)));
    EXPECT_EQ(2u, T().packCount);
    EXPECT_EQ(1u, T().videoStreamCount);  // counted on every orderly end
    // Garbage after the last packet: where the sync was lost, and what was read before it.
    Bytes garbage = MakeSimpleStream(2, false);
    size_t garbageStart = garbage.size();
    garbage.insert(garbage.end(), {0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_EQ(ScanSyncLost, Scan(garbage));
    // The offset of the first garbage byte is the length of the valid part, and the counts keep
    // what was read before it.
    EXPECT_EQ(garbageStart, T().syncLostOffset);
    EXPECT_EQ(2u, T().packCount);
    EXPECT_EQ(1u, T().videoStreamCount);
    EXPECT_EQ(1u, T().audioStreamCount);
}

TEST_F(ScanTest, BytesAfterTheEndCodeAreNotRead) {
    Bytes bytes = MakeSimpleStream(1);
    // A complete pack header with SCR 99999 and two stray bytes, placed after the end code.
    Bytes tail = StreamBuilder().Pack(99999).Raw({0xDE, 0xAD}).Build();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(ScanOk, Scan(bytes));
    EXPECT_EQ(1u, T().packCount);
    EXPECT_EQ(tail.size(), T().bytesAfterEndCode);
    EXPECT_EQ(1u, T().packsAfterEndCode);  // a pack header: another program begins there
    EXPECT_EQ(0u, T().bytesMissingAtEnd);
}

// Two spots joined with `cat`: the second is walked to count its packs, and none of it
// enters the table.
TEST_F(ScanTest, AnotherProgramAfterTheEndCodeIsCountedOnly) {
    // Only the first program of 2 packs enters the table; the second of 3 packs adds to
    // bytesAfterEndCode and packsAfterEndCode alone, so packetCount[0xE0] stays 2.
    Bytes joined = MakeSimpleStream(2);
    Bytes second = MakeSimpleStream(3);
    joined.insert(joined.end(), second.begin(), second.end());
    ASSERT_EQ(ScanOk, Scan(joined));
    EXPECT_EQ(2u, T().packCount);
    EXPECT_EQ(2u, T().packetCount[0xE0]);
    EXPECT_EQ(second.size(), T().bytesAfterEndCode);
    EXPECT_EQ(3u, T().packsAfterEndCode);

    Bytes garbage = MakeSimpleStream(2);
    garbage.insert(garbage.end(), {0x00, 0x00, 0x01, 0xBA, 0x44});  // a pack cut short
    ASSERT_EQ(ScanOk, Scan(garbage));
    // A pack start code with one byte after it still counts as a pack after the end code.
    EXPECT_EQ(1u, T().packsAfterEndCode);
    Bytes stuffing = MakeSimpleStream(2);
    stuffing.insert(stuffing.end(), 100, 0xFF);
    ASSERT_EQ(ScanOk, Scan(stuffing));
    // Stuffing holds no start code, so it adds 100 bytes and no pack.
    EXPECT_EQ(100u, T().bytesAfterEndCode);
    EXPECT_EQ(0u, T().packsAfterEndCode);
}

// A file cut short, as a truncated upload is: how much its last structure lacks.
TEST_F(ScanTest, ACutFileSaysWhatItsLastStructureLacks) {
    Bytes whole = MakeSimpleStream(3, false);  // 2048-byte packs, no program end code
    Bytes systemHeader = StreamBuilder().SystemHeader().Build();
    struct Case {
        const char* what;
        size_t cut;
        uint64_t missing;
    };
    // Worked numbers: a pack header here is 14 bytes, so a cut 6 bytes into the second pack
    // (offset 2054) leaves 8 missing; the system header begins right after the first pack header
    // at offset 14, so a cut 8 bytes into it leaves its size less 8.
    const Case cases[] = {
        {"at a pack boundary", 4096, 0},
        {"inside a pack header", 2048 + 6, 8},
        {"inside the first system header", 14 + 8, systemHeader.size() - 8},
        {"inside the padding packet that ends a pack", 4096 - 10, 10},
        {"inside the last byte", whole.size() - 1, 1},
    };
    for (const Case& c : cases) {
        Scan(Bytes(whole.begin(), whole.begin() + static_cast<long>(c.cut)));
        EXPECT_EQ(c.missing, T().bytesMissingAtEnd) << c.what;
        // A cut file has no end code, so no bytes can lie after one.
        EXPECT_EQ(0u, T().bytesAfterEndCode) << c.what;
    }
}

TEST_F(ScanTest, StartOfFile) {
    Bytes stream = MakeSimpleStream(1);
    // One junk byte and a start code with id 0xB3 before the first pack are passed over, and the
    // single pack behind them is counted.
    Bytes leading =
        StreamBuilder().Raw({0x12, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x99}).Raw(stream).Build();
    EXPECT_EQ(ScanOk, Scan(leading));
    EXPECT_EQ(1u, T().packCount);

    // These three leading bytes make the scan class the file as a transport stream and refuse it,
    // though a valid program stream follows them.
    Bytes transport = StreamBuilder().Raw({0x00, 0x47, 0x40}).Raw(stream).Build();
    EXPECT_EQ(ScanNotProgramStream, Scan(transport));
    EXPECT_EQ(StreamKindTransport, T().streamKind);

    // 5000 bytes with no start code at all are refused as StreamKindNothing.
    EXPECT_EQ(ScanNotProgramStream, Scan(Bytes(5000, 0x12)));
    EXPECT_EQ(StreamKindNothing, T().streamKind);
}

TEST_F(ScanTest, PackStartCodeAcrossABlockBoundaryIsFound) {
    // Filling to two bytes short of kBlockSize splits the four-byte pack start code across the
    // first two blocks read.
    Bytes bytes(BitstreamFile::kBlockSize - 2, 0x12);
    Bytes stream = MakeSimpleStream(1);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    EXPECT_EQ(ScanOk, Scan(bytes));
    EXPECT_EQ(1u, T().packCount);
}

TEST_F(ScanTest, Mpeg1SystemStreamIsRejected) {
    // A stream whose first pack is MPEG-1 is refused with ScanMpeg1System.
    Bytes mpeg1 = StreamBuilder().Mpeg1Pack(3600).EndCode().Build();
    EXPECT_EQ(ScanMpeg1System, Scan(mpeg1));
    // Only the first pack is tested.
    StreamBuilder later;
    // Here the first pack is MPEG-2 and the MPEG-1 pack comes second, so the scan does not give
    // ScanMpeg1System.
    later.Pack(3600).Mpeg1Pack(7200).EndCode();
    EXPECT_NE(ScanMpeg1System, Scan(later.Build()));
}

TEST_F(ScanTest, Extensions) {
    struct Case {
        const char* name;
        ScanResult result;
        bool dvd;
    };
    Bytes stream = MakeSimpleStream(1);
    // The extension check ignores case, looks only at the last extension (a.mpg.ts is refused) and
    // needs a dot (a bare mpg is refused); only .vob turns on DVD handling.
    for (const Case& c :
         {Case{"a.mpg", ScanOk, false}, Case{"a.MPEG", ScanOk, false}, Case{"a.VoB", ScanOk, true},
          Case{"a.txt", ScanBadExtension, false}, Case{"mpg", ScanBadExtension, false},
          Case{"a.mpg.ts", ScanBadExtension, false}}) {
        EXPECT_EQ(c.result, Scan(stream, c.name)) << c.name;
        EXPECT_EQ(c.dvd, T().isDvd) << c.name;
    }
    // The extension is taken from the last path component, here file, which has none; the refusal
    // comes before any open, so no error box appears.
    EXPECT_EQ(ScanBadExtension, ScanPath(dir_.Path() + "/dir.mpg/file"));
    EXPECT_TRUE(bound_.sink.ErrorBoxes().empty());  // the file was never opened
}

TEST_F(ScanTest, OpenFailures) {
    // An empty file fails like a missing one, and each failure shows one error box: two in all.
    EXPECT_EQ(ScanOpenFailed, Scan({}));
    EXPECT_EQ(ScanOpenFailed, ScanPath(dir_.Path() + "/missing.mpg"));
    EXPECT_EQ(2u, bound_.sink.ErrorBoxes().size());
}

TEST_F(ScanTest, PackHeaderFieldInPesIsRejected) {
    PesFields f = Payload(10);
    // A PES packet that sets the pack header field ends the scan with ScanPackHeaderInPes.
    f.packHeaderField = true;
    EXPECT_EQ(ScanPackHeaderInPes, Scan(StreamBuilder().Pack(3600).Pes(0xE0, f).EndCode().Build()));
}

TEST_F(ScanTest, TimeStampsAgainstTheScr) {
    StreamBuilder b;
    b.Pack(90000);
    // A PTS equal to the SCR of 90000 counts as an underflow: a stamp at or before the SCR is too
    // early.
    PesFields ptsEqualScr = Payload(8);
    ptsEqualScr.pts = 90000;
    // PTS 95000 is after the SCR but DTS 80000 is before it: one DTS underflow.
    PesFields dtsBeforeScr = Payload(8);
    dtsBeforeScr.pts = 95000;
    dtsBeforeScr.dts = 80000;
    // DTS 100001 after PTS 100000 is out of order: one ptsDtsOutOfSync.
    PesFields dtsAfterPts = Payload(8);
    dtsAfterPts.pts = 100000;
    dtsAfterPts.dts = 100001;
    // Audio PTS 90001, one tick past the SCR, counts as nothing.
    PesFields fine = Payload(8);
    fine.pts = 90001;
    b.Pes(0xE0, ptsEqualScr).Pes(0xE0, dtsBeforeScr).Pes(0xE0, dtsAfterPts).Pes(0xC0, fine);
    ASSERT_EQ(ScanOk, Scan(b.EndCode().Build()));
    EXPECT_EQ(1u, T().ptsUnderflows);
    EXPECT_EQ(1u, T().dtsUnderflows);
    EXPECT_EQ(1u, T().ptsDtsOutOfSync);
    // firstPtsMs takes the first video PTS even though it underflowed: 90000 / 90 = 1000 ms.
    EXPECT_DOUBLE_EQ(1000.0, T().firstPtsMs[0xE0]);
}

TEST_F(ScanTest, ScrExtensionMakesTheClockFractional) {
    // SCR 90000 + 150/300: a PTS of 90000 is at or before it, 90001 after it.
    StreamBuilder b;
    b.Pack(90000, 25200, 0, 150);
    PesFields f = Payload(4);
    f.pts = 90000;
    b.Pes(0xE0, f);
    ASSERT_EQ(ScanOk, Scan(b.EndCode().Build()));
    // The PTS is compared with the SCR at full precision, so 90000 lies half a base tick before it
    // and counts as an underflow.
    EXPECT_EQ(1u, T().ptsUnderflows);
    // 90000 × 300 + 150 = 27000150 ticks of 27 MHz, about 1000.0056 ms.
    EXPECT_DOUBLE_EQ((90000.0 * 300 + 150) / 27000, T().firstScrMs);
}

TEST_F(ScanTest, ThirtyThreeBitStampsAreExact) {
    // 2^33 − 1 is the largest 33-bit stamp; its first PTS, 8589934591 / 90 ≈ 95443717.68 ms, must
    // come out exactly, and the SCR 10 ticks below it leaves no underflow.
    const uint64_t big = (1ull << 33) - 1;
    StreamBuilder b;
    b.Pack(big - 10);
    PesFields f = Payload(4);
    f.pts = big;
    b.Pes(0xE0, f);
    ASSERT_EQ(ScanOk, Scan(b.EndCode().Build()));
    EXPECT_DOUBLE_EQ(big / 90.0, T().firstPtsMs[0xE0]);
    EXPECT_EQ(0u, T().ptsUnderflows);
}

// Packs 40 ms apart with video (PTS 500 ms and DTS 460 ms after its pack's SCR) and audio
// (PTS 444 ms after), among them a late video PTS, a DTS at the SCR and an audio PTS at
// it; every clock value moved on by `offset` modulo 2^33.
Bytes StampedStream(uint64_t offset) {
    // Every clock value goes through at, which adds the offset and wraps modulo 2^33, so one
    // offset moves the whole stream across the wrap.
    auto at = [offset](uint64_t ticks) { return (ticks + offset) % kClockBaseModulus; };
    StreamBuilder b;
    for (uint64_t i = 0; i < 50; ++i) {
        // SCRs 3600 ticks (40 ms) apart from 3600 on; video PTS 45000 and DTS 41400 ticks after
        // each, audio PTS 40000 after.
        uint64_t scr = 3600 * i + 3600;
        b.Pack(at(scr));
        PesFields video = Payload(100);
        video.pts = at(scr + 45000);
        video.dts = at(scr + 41400);
        if (i == 20) video.pts = at(scr - 1);  // before its SCR, and before its DTS
        // A DTS equal to its SCR: the one DTS underflow.
        if (i == 25) video.dts = at(scr);
        b.Pes(0xE0, video);
        PesFields audio = Payload(50);
        audio.pts = at(scr + 40000);
        // An audio PTS equal to its SCR: the second PTS underflow, beside pack 20's video PTS.
        if (i == 30) audio.pts = at(scr);
        b.Pes(0xC0, audio);
    }
    return b.EndCode().Build();
}

// A spot whose clock wraps anywhere counts as the same spot at clock 0.
TEST_F(ScanTest, StampsAcrossTheClockWrapCountAsBeforeIt) {
    const uint64_t wrap = kClockBaseModulus;
    const struct {
        const char* where;
        uint64_t offset;
    } cases[] = {
        {"no wrap", 0},
        {"at the first SCR", wrap - 3600},
        {"between the first SCR and the first PTS", wrap - 20000},
        {"between the first audio and the first video PTS", wrap - 45000},
        {"in the middle", wrap - 3600 * 25 - 1000},
        {"at the end", wrap - 3600 * 50},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ScanOk, Scan(StampedStream(c.offset))) << c.where;
        // Whatever the offset, the counts match the unwrapped case: two PTS underflows, one DTS
        // underflow, one out-of-order pair, and no step read as a discontinuity.
        EXPECT_EQ(2u, T().ptsUnderflows) << c.where;
        EXPECT_EQ(1u, T().dtsUnderflows) << c.where;
        EXPECT_EQ(1u, T().ptsDtsOutOfSync) << c.where;
        EXPECT_EQ(0u, T().clockDiscontinuities) << c.where;
        // Measured from the first SCR: video 45000 ticks = 500 ms, audio 40000 ticks ≈ 444.44 ms.
        EXPECT_NEAR(500.0, FirstPtsFromClockStartMs(T(), 0xE0), 1e-9) << c.where;
        EXPECT_NEAR(40000 / 90.0, FirstPtsFromClockStartMs(T(), 0xC0), 1e-9) << c.where;
    }
}

// SCRs that go back or leap forward by more than 0.7 s: counted, and the stream time runs
// on across them by the pack's bytes at the mux rate, not by the jump.
TEST_F(ScanTest, ClockThatGoesBackOrLeapsIsADiscontinuity) {
    constexpr uint32_t kMuxRate = 25200;  // 1,260,000 bytes/s: a 2048-byte pack in 1.6254 ms
    StreamBuilder b;
    // Each call writes one pack of exactly 2048 bytes carrying one 100-byte PES packet, so stream
    // time moves on by one pack's bytes at the mux rate per pack.
    auto pack = [&b](uint64_t scr, uint8_t id, uint64_t pts) {
        size_t start = b.Size();
        b.Pack(scr, kMuxRate);
        PesFields f = Payload(100);
        f.pts = pts;
        b.Pes(id, f);
        b.PadPackTo(start, 2048);
    };
    // Ten video packs 40 ms apart from SCR 90000, each with its PTS 500 ms after its SCR.
    for (uint64_t i = 0; i < 10; ++i) pack(90000 + 3600 * i, 0xE0, 90000 + 3600 * i + 45000);
    size_t restart = b.Size();
    pack(0, 0xC0, 9000);                // the clock restarts: two spots joined
    pack(63000, 0xE0, 100000);          // 0.7 s on: the longest step allowed
    pack(63000 + 63001, 0xE0, 200000);  // a step too long
    pack(63000 + 63001 + 3600, 0xE0, 200000);
    ASSERT_EQ(ScanOk, Scan(b.EndCode().Build()));
    EXPECT_EQ(2u, T().clockDiscontinuities);
    // The last pack before the restart begins at 9 × 40 ms = 360 ms of stream time and its 2048
    // bytes take 1.6254 ms, so the restart falls at 0.3616254 s.
    double atRestart = 9 * 0.04 + 2048 / 1.26e6;
    EXPECT_NEAR(atRestart, T().firstDiscontinuitySeconds, 1e-6);
    // The offset recorded is that of the restart pack's start code, for the first discontinuity
    // only.
    EXPECT_EQ(restart, T().firstDiscontinuityOffset);
    // The audio's first PTS follows the restart: 100 ms after the pack that carries it.
    EXPECT_NEAR(atRestart * 1000 + 100, FirstPtsFromClockStartMs(T(), 0xC0), 1e-3);
    // The video's first PTS stays 45000 ticks after the first SCR, 500 ms, untouched by the later
    // jumps.
    EXPECT_NEAR(500.0, FirstPtsFromClockStartMs(T(), 0xE0), 1e-9);
}

// A PES_packet_length too short for the packet's own header (0, say) would have the
// header read out of the next packets.
TEST_F(ScanTest, PacketsShorterThanTheirHeaderCountOnceEach) {
    StreamBuilder b;
    b.Pack(3600).Pes(0xC0, Payload(10));
    size_t first = b.Size();
    // A thousand bare six-byte headers of stream 0xE0 with PES_packet_length 0, back to back.
    for (int i = 0; i < 1000; ++i) b.Raw({0x00, 0x00, 0x01, 0xE0, 0x00, 0x00});
    PesFields longHeader = Payload(10);
    // Header data length 10 in a packet of length 5: the packet ends before its header does, the
    // 1001st short packet.
    longHeader.headerDataLength = 10;
    longHeader.packetLength = 5;
    b.Pes(0xE0, longHeader).Pes(0xE0, Payload(10)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    // Each short packet is counted once and the scan goes on to the next start code: 1000 + 1
    // short, 1002 video packets with the last proper one, 1003 with the audio.
    EXPECT_EQ(1001u, T().shortPesPackets);
    EXPECT_EQ(first, T().firstShortPesOffset);
    // The first short packet's recorded length is its PES_packet_length, 0.
    EXPECT_EQ(0u, T().firstShortPesLength);
    EXPECT_EQ(1002u, T().packetCount[0xE0]);
    EXPECT_EQ(1003u, T().pesPacketCount);
    // Only the last video packet adds payload; short packets add none.
    EXPECT_EQ(10u, T().payloadBytes[0xE0]);
    EXPECT_EQ(10u, T().payloadBytes[0xC0]);
}

TEST_F(ScanTest, PackSizeIsTheDistanceBetweenPackStartCodes) {
    StreamBuilder b;
    for (int i = 0; i < 3; ++i) {
        size_t start = b.Size();
        // Each pack is padded to exactly 2048 bytes from its own start.
        b.Pack(3600 * (i + 1)).Pes(0xE0, Payload(100)).PadPackTo(start, 2048);
    }
    // A longer last pack is never measured.
    b.Pes(0xE0, Payload(5000)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    EXPECT_EQ(2048u, T().maxPackSize);
    // The third pack holds the 100-byte and the 5000-byte video packets, so two packets per pack;
    // its size is never measured, as no pack start code follows.
    EXPECT_EQ(2u, T().maxPacketsPerPack);
}

TEST_F(ScanTest, EveryOptionalPesFieldKeepsTheScanInStep) {
    PesFields all = Payload(20, 0x00);  // zeros: a misstep would find no start code
    all.pts = 5000;
    all.dts = 4000;
    all.escr = 1234;
    all.esRate = 777;
    all.trickMode = 0x1F;
    all.copyInfo = 0x12;
    all.crc = 0xBEEF;
    all.privateData = true;
    all.sequenceCounter = true;
    all.pstdBuffer = true;
    all.extension2 = Bytes{0x00, 0x00, 0x01};
    all.stuffing = 4;
    StreamBuilder b;
    b.Pack(3600).Pes(0xE0, all).Pes(0xC0, Payload(7)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    EXPECT_EQ(20u, T().payloadBytes[0xE0]);
    EXPECT_EQ(7u, T().payloadBytes[0xC0]);
    EXPECT_EQ(2u, T().pesPacketCount);
}

TEST_F(ScanTest, PrivateDataTakesExactlySixteenBytes) {
    PesFields f = Payload(3);
    // The 16 bytes of private data are not payload: these 3 bytes and the next packet's 9 give 12.
    f.privateData = true;
    ASSERT_EQ(
        ScanOk,
        Scan(StreamBuilder().Pack(3600).Pes(0xE0, f).Pes(0xE0, Payload(9)).EndCode().Build()));
    EXPECT_EQ(2u, T().packetCount[0xE0]);
    EXPECT_EQ(12u, T().payloadBytes[0xE0]);
}

TEST_F(ScanTest, HeaderlessIdsSkipTheirLength) {
    StreamBuilder b;
    // Private stream 2, the program stream map and padding carry no PES header fields: their whole
    // length counts as payload, and even a padding packet of length 0 is counted.
    b.Pack(3600)
        .PlainPes(kPrivateStream2Id, Bytes(980, 0x00))
        .PlainPes(kProgramStreamMapId, Bytes(20, 0x01))
        .PlainPes(kPaddingStreamId, Bytes(0))
        .Pes(0xE0, Payload(10))
        .EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    EXPECT_EQ(980u, T().payloadBytes[kPrivateStream2Id]);
    EXPECT_EQ(20u, T().payloadBytes[kProgramStreamMapId]);
    EXPECT_EQ(1u, T().packetCount[kPaddingStreamId]);
    EXPECT_TRUE(T().present[kPaddingStreamId]);
    // Of the four packets in this pack only the video one counts toward maxPacketsPerPack.
    EXPECT_EQ(1u, T().maxPacketsPerPack);
}

TEST_F(ScanTest, EmptyPayloadDoesNotSwallowTheNextStartCode) {
    // A PTS and no payload: the packet ends right after its header, and the scan must still find
    // the audio start code that follows.
    PesFields empty;
    empty.pts = 9000;
    StreamBuilder b;
    b.Pack(3600).Pes(0xE0, empty).Pes(0xC0, Payload(50)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    EXPECT_EQ(1u, T().packetCount[0xC0]);
    EXPECT_EQ(0u, T().payloadBytes[0xE0]);
    EXPECT_EQ(50u, T().payloadBytes[0xC0]);

    // On a DVD an empty private stream 1 packet names no substream.
    PesFields emptyPrivate;
    StreamBuilder dvd;
    dvd.Pack(3600).Pes(kPrivateStream1Id, emptyPrivate).Pes(0xE0, Payload(5)).EndCode();
    ASSERT_EQ(ScanOk, Scan(dvd.Build(), "a.vob"));
    // With no payload there is no first byte to name a substream, so substream 0 is neither
    // counted nor marked present.
    EXPECT_EQ(0u, T().substreamPacketCount[0]);
    EXPECT_FALSE(T().substreamPresent[0]);
    EXPECT_EQ(1u, T().packetCount[0xE0]);
}

TEST_F(ScanTest, HeaderLongerThanThePacketAddsNothingBelowZero) {
    PesFields f;
    // A header data length of 200 in a packet only 10 bytes long: the payload size would come out
    // negative and is held at zero.
    f.headerDataLength = 200;
    f.packetLength = 10;
    f.payload = Bytes(200, 0xFF);  // the stuffing the header length claims
    StreamBuilder b;
    b.Pack(3600).Pes(kPrivateStream1Id, f).Pes(0xE0, Payload(4)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build(), "a.vob"));
    EXPECT_EQ(0u, T().payloadBytes[kPrivateStream1Id]);
    // No substream gets bytes either, and the video packet after the overlong header is still
    // found.
    for (uint32_t bytes : T().substreamBytes) EXPECT_EQ(0u, bytes);
    EXPECT_EQ(1u, T().packetCount[0xE0]);
}

TEST_F(ScanTest, DvdSubstreams) {
    auto privatePacket = [](uint8_t sub, int scrambling = 0) {
        PesFields f;
        f.pts = 9000;  // header data length 5
        f.scrambling = scrambling;
        f.payload = Bytes(2020, 0x00);
        // The first payload byte names the DVD substream.
        f.payload[0] = sub;
        return f;
    };
    StreamBuilder b;
    b.Pack(3600).Pes(kPrivateStream1Id, privatePacket(0x80));
    b.Pack(7200).Pes(kPrivateStream1Id, privatePacket(0xA1, 1));
    b.Pack(10800)
        .Pes(kPrivateStream1Id, privatePacket(0x21))
        .Pes(kPrivateStream1Id, privatePacket(0x8A));
    b.EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build(), "a.vob"));
    // PES_packet_length is 3 bytes of flags and header length, 5 of PTS and 2020 of payload: 2028.
    EXPECT_EQ(2028u, T().maxPesPacketLength);
    EXPECT_EQ(4 * 2020u, T().payloadBytes[kPrivateStream1Id]);
    EXPECT_EQ(2020u, T().substreamBytes[0x80]);
    EXPECT_EQ(1u, T().substreamPacketCount[0x80]);
    // Substreams 0x80 and 0x8A share ac3DtsBytes, indexed by id − 0x80; each gets 2020 less its 4
    // header bytes, 2016.
    EXPECT_EQ(2016u, T().ac3DtsBytes[0]);
    EXPECT_EQ(2016u, T().ac3DtsBytes[0x8A - 0x80]);
    // LPCM 0xA1, index 1, loses 7 header bytes: 2013; subpicture 0x21, index 1, loses only its id
    // byte: 2019.
    EXPECT_EQ(2013u, T().lpcmBytes[1]);
    EXPECT_EQ(2019u, T().subpictureBytes[1]);
    // On a DVD scrambling marks the substream, not private stream 1 itself.
    EXPECT_TRUE(T().substreamScrambled[0xA1]);
    EXPECT_FALSE(T().scrambled[kPrivateStream1Id]);
    EXPECT_EQ(3u, T().audioStreamCount);  // AC-3, DTS and LPCM; not the subpicture

    // The same bytes in a .mpg file: private stream 1 is not split, so all bytes stay on it, the
    // scrambling marks it, and no audio stream is counted.
    ASSERT_EQ(ScanOk, Scan(b.Build(), "a.mpg"));
    EXPECT_EQ(4 * 2020u, T().payloadBytes[kPrivateStream1Id]);
    EXPECT_EQ(0u, T().substreamBytes[0x80]);
    EXPECT_EQ(0u, T().ac3DtsBytes[0]);
    EXPECT_TRUE(T().scrambled[kPrivateStream1Id]);
    EXPECT_EQ(0u, T().audioStreamCount);
}

TEST_F(ScanTest, ScramblingMarksTheStream) {
    PesFields f = Payload(10);
    // Scrambling control 2 on stream 0xC1 marks that stream only.
    f.scrambling = 2;
    ASSERT_EQ(ScanOk, Scan(StreamBuilder().Pack(3600).Pes(0xC1, f).EndCode().Build()));
    EXPECT_TRUE(T().scrambled[0xC1]);
    EXPECT_FALSE(T().scrambled[0xC0]);
}

TEST_F(ScanTest, ResynchronisationFindsTheNextStartCode) {
    StreamBuilder b;
    b.Pack(3600).Pes(0xE0, Payload(10)).Raw({0x11, 0x22, 0x33, 0x44, 0x55});
    // After resynchronisation a slice start code reads as a stream id below 0xBC.
    b.Raw({0x00, 0x00, 0x01, 0x05, 0x00, 0x04, 0x80, 0x00, 0x00, 0x77});
    b.Pes(0xE0, Payload(10)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    // The slice start code with id 0x05 is read as a PES packet of length 4: two flag bytes and
    // header length 0 leave one payload byte.
    EXPECT_EQ(1u, T().packetCount[0x05]);
    EXPECT_EQ(1u, T().payloadBytes[0x05]);
    EXPECT_EQ(2u, T().packetCount[0xE0]);
}

// Two packs a second, with a PTS each, the clock modulo 2^33.
Bytes StreamOfSeconds(int seconds, uint64_t firstScr) {
    StreamBuilder b;
    // 2 × seconds + 1 packs, 45000 ticks (0.5 s) apart, each with one PES packet whose PTS is 100
    // ms after its SCR.
    for (int half = 0; half <= 2 * seconds; ++half) {
        b.Pack((firstScr + 45000ull * half) % kClockBaseModulus);
        PesFields f = Payload(100);
        f.pts = (firstScr + 45000ull * half + 9000) % kClockBaseModulus;
        b.Pes(0xE0, f);
    }
    return b.EndCode().Build();
}

TEST_F(ScanTest, TimeLimitCountsFromTheFirstPack) {
    // The limit stops right after the header of the first pack past 300 s (300.5 s, the
    // 602nd), whatever the clock started at, across its wrap too.
    const uint64_t tenHours = 10ull * 3600 * 90000;
    // The first SCR lies 100 s before the wrap, so the clock wraps within the limit.
    const uint64_t wrapAt100s = kClockBaseModulus - 100 * 90000;
    for (uint64_t firstScr : {uint64_t{0}, tenHours, wrapAt100s}) {
        ASSERT_EQ(ScanOk, Scan(StreamOfSeconds(320, firstScr), "a.mpg", 300));
        // Pack 602 has SCR 601 × 0.5 s = 300.5 s after the first: counted, but its packet is not
        // read, so 601 video packets.
        EXPECT_EQ(602u, T().packCount) << firstScr;
        EXPECT_EQ(601u, T().packetCount[0xE0]) << firstScr;
        EXPECT_EQ(0u, T().clockDiscontinuities) << firstScr;
    }
    ASSERT_EQ(ScanOk, Scan(StreamOfSeconds(320, tenHours), "a.mpg", 0));
    // With limit 0 all 2 × 320 + 1 = 641 packs are read.
    EXPECT_EQ(641u, T().packCount);
}

// Requests Cancel at its first event pump, as a Cancel click would.
class CancellingSink : public MemorySink {
  public:
    void PumpEvents() override { RequestCancel(); }
};

TEST_F(ScanTest, CancelStopsAtTheNextStartCode) {
    CancellingSink sink;
    SetReportSink(&sink);
    StreamBuilder b;
    // Enough 2048-byte packs to fill more than three reader blocks.
    for (int i = 0; b.Size() < 3 * BitstreamFile::kBlockSize; ++i) {
        size_t start = b.Size();
        b.Pack(3600 * (i + 1)).Pes(0xE0, Payload(1500)).PadPackTo(start, 2048);
    }
    uint32_t packs = 0;
    // Cancel stops the scan before the end code is reached, so the result is ScanNoEndCode.
    ASSERT_EQ(ScanNoEndCode, Scan(b.EndCode().Build()));
    packs = T().packCount;
    EXPECT_GT(packs, 500u);   // the first MiB was read
    EXPECT_LT(packs, 1000u);  // but not much more
    // Reports go back to bound_'s sink for the rest of the fixture.
    SetReportSink(&bound_.sink);
}

TEST_F(ScanTest, EachScanStartsFromAnEmptyTable) {
    ASSERT_EQ(ScanOk, Scan(MakeSimpleStream(2)));
    StreamBuilder b;
    b.Pack(3600).Pes(0xE0, Payload(10)).EndCode();
    ASSERT_EQ(ScanOk, Scan(b.Build()));
    // Nothing from the first scan survives: the second stream has no system header and no audio,
    // and its video packet has no PTS.
    EXPECT_EQ(0u, T().systemHeaderCount);
    EXPECT_TRUE(T().firstPtsPending[0xE0]);
    EXPECT_EQ(0.0, T().firstPtsMs[0xE0]);
    EXPECT_EQ(0u, T().stdBufferSizeBound[0xE0]);
    EXPECT_EQ(0u, T().packetCount[0xC0]);
}

TEST_F(ScanTest, EveryCutOfAValidStreamEndsInOrder) {
    StreamBuilder b;
    // Two packs with a system header, a video packet carrying several optional fields, a padding
    // packet and an audio packet.
    b.Pack(3600, 25200, 2).SystemHeader();
    PesFields f = Payload(30, 0x00);
    f.pts = 9000;
    f.dts = 8000;
    f.escr = 77;
    f.privateData = true;
    f.extension2 = Bytes{0x00, 0x01};
    b.Pes(0xE0, f).PlainPes(kPaddingStreamId, Bytes(20, 0xFF)).Pack(7200).Pes(0xC0, Payload(12));
    Bytes whole = b.EndCode().Build();
    // Every prefix from 0 bytes to the whole file; only the whole file ends in ScanOk, and the
    // 0-byte prefix is an empty file, ScanOpenFailed.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        Bytes piece(whole.begin(), whole.begin() + static_cast<long>(cut));
        ScanResult result = Scan(piece);
        if (cut == whole.size()) {
            EXPECT_EQ(ScanOk, result);
        } else {
            EXPECT_TRUE(result == ScanNoEndCode || result == ScanSyncLost ||
                        result == ScanNotProgramStream || result == ScanMpeg1System ||
                        result == ScanOpenFailed)
                << "cut at " << cut << ": " << result;
        }
        // However it is cut, no prefix can count more packs than the stream has.
        EXPECT_LE(T().packCount, 2u);
    }
}

}  // namespace

namespace {

TEST_F(ScanTest, RandomBytesEndInOrder) {
    // Random bytes alone, and behind a valid pack header so that the scan walks them.
    std::mt19937 random(7);
    Bytes pack = StreamBuilder().Pack(3600).Build();
    for (int round = 0; round < 60; ++round) {
        // Odd rounds start with a valid pack header so the scan walks on into the random bytes;
        // even rounds are random from the first byte.
        Bytes bytes = round % 2 ? pack : Bytes{};
        size_t size = 1 + random() % 20000;
        for (size_t i = 0; i < size; ++i) {
            // Plenty of zeros and ones, so start codes and lengths turn up.
            int r = random() % 8;
            // 3 in 8 bytes are 0, 1 in 8 is 1, the rest any value.
            bytes.push_back(r < 3 ? 0 : r == 3 ? 1 : static_cast<uint8_t>(random()));
        }
        ScanResult result = Scan(bytes);
        EXPECT_TRUE(result == ScanNoEndCode || result == ScanSyncLost || result == ScanOk ||
                    result == ScanNotProgramStream || result == ScanMpeg1System ||
                    result == ScanPackHeaderInPes)
            << "round " << round << ": " << result;
    }
}

}  // namespace

namespace {

TEST_F(ScanTest, FilesOverFourGibibytes) {
    // A pack, a hole of zeros past 4 GiB (sparse: it takes no disk), three more packs.
    constexpr uint64_t kFar = (uint64_t{1} << 32) + 4096;
    std::string path = dir_.Path() + "/big.mpg";
    Bytes first = StreamBuilder().Pack(3600).Build();
    Bytes rest = StreamBuilder().Pack(7200).Pack(10800).Pack(14400).EndCode().Build();
    // pwrite at offset kFar leaves a hole of zeros from the end of the first pack up to 4 GiB +
    // 4096.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(first.size()), ::pwrite(fd, first.data(), first.size(), 0));
    ASSERT_EQ(static_cast<ssize_t>(rest.size()),
              ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(kFar)));
    struct stat info {};
    ::fstat(fd, &info);
    ::close(fd);
    // If the file system allocated more than 1 GiB the hole was filled in, and the test is
    // skipped.
    if (info.st_blocks * 512 > (int64_t{1} << 30)) GTEST_SKIP() << "no sparse files here";

    ASSERT_EQ(ScanOk, ScanPath(path));
    EXPECT_EQ(4u, T().packCount);
    // The distance from the first pack to the second exceeds 32 bits and is held at UINT32_MAX.
    EXPECT_EQ(UINT32_MAX, T().maxPackSize);  // the hole between the first two packs
    EXPECT_EQ(kFar + rest.size(), file_.FileSize());
    const std::vector<int>& progress = bound_.sink.ProgressHistory();
    ASSERT_FALSE(progress.empty());
    // Progress never goes back and ends at 99 or 100 percent.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_LE(progress.back(), 100);
    EXPECT_GE(progress.back(), 99);
}

}  // namespace
