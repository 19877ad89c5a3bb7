// PES payload reader: one stream's payload as one bit stream, across packets of other
// ids, packs and system headers, within the first pass's packet budget.
#include "input/stream_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "program/program_stream_scan.h"
#include "support/test_files.h"

namespace {

// Every packet built from these fields carries a PTS of 9000, so the reader has to step over a PES
// header with optional fields and not only the fixed six bytes before the payload.
PesFields Payload(const Bytes& bytes) {
    PesFields f;
    f.pts = 9000;
    f.payload = bytes;
    return f;
}

// Byte i is start + i taken modulo 256, so a value read back shows where in the payload it came
// from. For example, Counting(2000, 0xD0) begins D0 D1 and wraps to 00 after FF.
Bytes Counting(size_t size, uint8_t start) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

// Each test writes one file and runs the first pass over it once. It then opens the reader on the
// extent that pass found for the id, so the reader works within what the first pass saw. TearDown
// closes the reader even when an assertion ends the test early.
class StreamReaderTest : public ::testing::Test {
  protected:
    // Each call rewrites "f.mpg" and replaces scanned_. The returned reference is the fixture's
    // own reader, which lives as long as the test.
    StreamReader& Open(const Bytes& file, int id = 0xE0, int timeLimit = 0) {
        std::string path = dir_.Write("f.mpg", file);
        scanned_ = ScanProgramStream(path, timeLimit);
        reader_.Open(path, id, StreamExtentOf(scanned_, id));
        return reader_;
    }
    void TearDown() override { reader_.Close(); }
    TempDir dir_;
    BoundSink bound_;
    StreamReader reader_;
    // The table starts out empty, so a test that never calls Open still holds a valid table.
    StreamIdTable scanned_ = EmptyStreamIdTable();
};

TEST_F(StreamReaderTest, ReadsAcrossPacketsOfOtherStreams) {
    StreamBuilder b;
    b.Pack(3600).SystemHeader().Pes(0xE0, Payload(Counting(2000, 0)));
    b.Pes(0xC0, Payload(Bytes(300, 0xC0))).PlainPes(kPaddingStreamId, Bytes(50, 0xFF));
    b.Pack(7200).SystemHeader().Pes(0xE0, Payload(Counting(2000, 0xD0))).EndCode();
    StreamReader& r = Open(b.Build());
    // The first E0 payload holds bytes 00 through CF (1999 mod 256 is 0xCF). After 1998 bytes, CE
    // and CF remain, and the 32-bit read has to reach across the audio packet, the padding, a pack
    // header and a system header to get D0 D1. That makes 1998 + 4 = 2002 bytes read.
    for (int i = 0; i < 1998; ++i) r.ReadBits(8);
    EXPECT_EQ(0xCECFD0D1u, r.ReadBits(32));  // last two bytes, first two of the next
    EXPECT_EQ(2002u, r.BytesRead());
    EXPECT_FALSE(r.AtEnd());
}

TEST_F(StreamReaderTest, PeeksAreServedToTheNextReads) {
    StreamReader& r =
        Open(StreamBuilder().Pack(3600).Pes(0xE0, Payload(Counting(10, 1))).EndCode().Build());
    // Peeking does not consume: the next read starts at the same byte, and the peeked bytes are
    // already counted by BytesRead.
    EXPECT_EQ(0x010203u, r.PeekBits(24));
    EXPECT_EQ(3u, r.BytesRead());  // bytes in the look-ahead count as read
    EXPECT_EQ(0x01u, r.ReadBits(8));
    EXPECT_EQ(0x020304u, r.PeekBits(24));
    EXPECT_EQ(0x0203u, r.PeekBits(16));
    EXPECT_EQ(0x02030405u, r.PeekBits(32));
    EXPECT_EQ(0x02u, r.PeekBits(8));
    // A read of fewer than eight bits leaves the reader mid-byte. Here the 4 bits are the high
    // nibble of 0x02, and the following 16 bits are nibble 2, byte 03 and nibble 0 of 0x04, giving
    // 0x2030.
    EXPECT_EQ(0x0u, r.ReadBits(4));
    EXPECT_EQ(0x2030u, r.ReadBits(16));
    // The peek starts from the half byte left over, the low nibble of 0x04.
    EXPECT_EQ(0x4u, r.PeekBits(4));
}

TEST_F(StreamReaderTest, NewPacketFlagRisesAtAnyPesStartCode) {
    StreamBuilder b;
    b.Pack(3600).Pes(0xE0, Payload(Bytes(4, 0x11))).Pes(0xC0, Payload(Bytes(4, 0x22)));
    b.Pes(0xE0, Payload(Bytes(4, 0x33))).EndCode();
    StreamReader& r = Open(b.Build());
    // The flag is already up for the first packet before anything is read, and it stays up until
    // it is cleared by hand.
    EXPECT_TRUE(r.IsNewPacket());
    r.ClearNewPacket();
    r.ReadBits(24);
    EXPECT_FALSE(r.IsNewPacket());
    // Three bytes into a four-byte payload the flag stays down. Consuming the fourth byte loads
    // the next E0 payload at once, which raises the flag before 0x33 is read.
    r.ReadBits(8);  // the last byte: the next payload is loaded at once
    EXPECT_TRUE(r.IsNewPacket());
    EXPECT_EQ(0x33u, r.ReadBits(8));
}

TEST_F(StreamReaderTest, LastPacketOfTheFileIsDelivered) {
    StreamBuilder b;
    // The second packet ends the file and holds a start-code prefix followed by B7, so FindPattern
    // has to find a prefix inside the very last packet.
    b.Pack(3600).Pes(0xE0, Payload({0xAA, 0xBB})).Pes(0xE0, Payload({0x00, 0x00, 0x01, 0xB7}));
    StreamReader& r = Open(b.Build());  // no end code either
    EXPECT_EQ(0xAABBu, r.ReadBits(16));
    // A successful FindPattern consumes the 00 00 01 and leaves the reader on the byte that
    // follows it.
    EXPECT_TRUE(r.FindPattern(0x000001, 24));
    EXPECT_EQ(0xB7u, r.PeekBits(8));
    EXPECT_FALSE(r.AtEnd());
    EXPECT_EQ(0xB7u, r.ReadBits(8));
    EXPECT_TRUE(r.AtEnd());
    // A read past the end returns 0 and adds nothing to BytesRead. The six bytes are AA BB 00 00
    // 01 B7.
    EXPECT_EQ(0u, r.ReadBits(8));
    EXPECT_EQ(6u, r.BytesRead());
}

TEST_F(StreamReaderTest, EmptyPayloadDeliversNothing) {
    PesFields empty;
    empty.pts = 9000;
    StreamBuilder b;
    // The E0 packet with no payload bytes contributes nothing, and the C0 packet is skipped, so
    // 0x12 and 0x34 come out back to back.
    b.Pack(3600).Pes(0xE0, Payload({0x12})).Pes(0xE0, empty).Pes(0xC0, Payload({0x99}));
    b.Pes(0xE0, Payload({0x34})).EndCode();
    StreamReader& r = Open(b.Build());
    EXPECT_EQ(0x1234u, r.ReadBits(16));
}

TEST_F(StreamReaderTest, TheBudgetOfTheFirstPassHolds) {
    // Packs half a second apart; a 300 s limit lets the first pass count 601 packets.
    StreamBuilder b;
    // Packs s = 0 to 640 make 641 packs, each holding a one-byte packet whose byte is s mod 256.
    // Only the packets the first pass counted, s = 0 to 600, may be delivered.
    for (int s = 0; s <= 640; ++s) {
        b.Pack(45000ull * s);
        b.Pes(0xE0, Payload({static_cast<uint8_t>(s)}));
    }
    // The third argument is the time limit in seconds passed to the first pass.
    StreamReader& r = Open(b.EndCode().Build(), 0xE0, 300);
    ASSERT_EQ(601u, scanned_.pesPacketCount);
    int bytes = 0;
    while (!r.AtEnd()) {
        r.ReadBits(8);
        ++bytes;
    }
    EXPECT_EQ(601, bytes);
}

// A program stream map packet (ISO/IEC 13818-1, 2.5.4) before the first pack: the
// payload passes start at that pack, as the first pass did, so that the map spends
// none of the packet budget and the last packet is still delivered.
TEST_F(StreamReaderTest, BytesBeforeTheFirstPackSpendNoBudget) {
    StreamBuilder b;
    // The map packet is a 6-byte PES header plus 30 bytes of payload, and two stray bytes follow
    // it. That puts the first pack at offset 36 + 2 = 38.
    b.PlainPes(0xBC, Bytes(30, 0xE0)).Raw({0x00, 0x01});
    b.Pack(3600).Pes(0xE0, Payload({0x11})).Pes(0xE0, Payload({0x22}));
    b.Pack(7200).Pes(0xE0, Payload({0x33}));
    StreamReader& r = Open(b.Build());  // no program end code: the budget alone stops it
    ASSERT_EQ(38u, scanned_.firstPackOffset);
    // The three payload bytes span two packs. The third one is delivered only if the map did not
    // use up a packet of the budget.
    EXPECT_EQ(0x112233u, r.ReadBits(24));
}

TEST_F(StreamReaderTest, FindPatternStandsOnTheStartCodeValue) {
    StreamReader& r = Open(
        StreamBuilder().Pack(3600).Pes(0xE0, Payload({0, 0, 1, 0xB3, 0x16})).EndCode().Build());
    // The search stops right after the prefix, so the B3 start-code value is what the next read
    // returns.
    EXPECT_TRUE(r.FindPattern(0x000001, 24));
    EXPECT_EQ(0xB3u, r.ReadBits(8));
    // The second search sees only 0x16 before the end, so it fails and leaves the reader at the
    // end.
    EXPECT_FALSE(r.FindPattern(0x000001, 24));
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(StreamReaderTest, PrefixSplitOverPackets) {
    for (size_t zerosInFirst : {1, 2}) {
        Bytes first(10, 0x5A);
        for (size_t i = 0; i < zerosInFirst; ++i) first[first.size() - 1 - i] = 0;
        // With one zero in the first packet, the second packet holds 00 01 B8; with two zeros it
        // holds 01 B8. Either way the prefix is split across E0 packets, while the C0 packet
        // between them holds a whole 00 00 01 that must not count as a match.
        Bytes second(3 - zerosInFirst, 0);
        second.back() = 1;
        second.push_back(0xB8);
        StreamBuilder b;
        b.Pack(3600)
            .Pes(0xE0, Payload(first))
            .Pes(0xC0, Payload({0, 0, 1}))
            .Pes(0xE0, Payload(second));
        StreamReader& r = Open(b.EndCode().Build());
        EXPECT_TRUE(r.FindPattern(0x000001, 24)) << zerosInFirst;
        EXPECT_EQ(0xB8u, r.ReadBits(8)) << zerosInFirst;
    }
}

TEST_F(StreamReaderTest, GarbageBetweenPacketsIsPassedAsTheFirstPassDoes) {
    StreamBuilder b;
    // Five bytes that begin no start code sit between the two E0 packets. The reader skips them
    // and goes on to the next packet, as the first pass did.
    b.Pack(3600).Pes(0xE0, Payload({0x11, 0x22})).Raw({0x12, 0x34, 0x56, 0x78, 0x9A});
    b.Pes(0xE0, Payload({0x33, 0x44})).EndCode();
    StreamReader& r = Open(b.Build());
    EXPECT_EQ(0x11223344u, r.ReadBits(32));
}

TEST_F(StreamReaderTest, APacketLongerThanAtTheFirstPassIsReadWhole) {
    // The file is shared for writing: it may change between the passes.
    std::string path = dir_.Write(
        "f.mpg", StreamBuilder().Pack(3600).Pes(0xE0, Payload(Bytes(10, 1))).EndCode().Build());
    StreamIdTable scanned = ScanProgramStream(path, 0);
    // 18 is the packet-length field's count for the first file: 3 header flag bytes, 5 bytes of
    // PTS and 10 bytes of payload.
    ASSERT_EQ(18u, scanned.maxPesPacketLength);
    dir_.Write("f.mpg",
               StreamBuilder().Pack(3600).Pes(0xE0, Payload(Counting(3000, 0))).EndCode().Build());
    StreamReader r;
    // A separate reader is opened on the extent the first pass recorded, while the file now holds
    // a single 3000-byte packet, longer than any packet that pass saw.
    ASSERT_TRUE(r.Open(path, 0xE0, StreamExtentOf(scanned, 0xE0)));
    // Counting starts at 0, so the byte at index i is i & 0xFF.
    for (size_t i = 0; i < 2999; ++i) ASSERT_EQ(i & 0xFF, r.ReadBits(8)) << i;
    EXPECT_EQ(2999u & 0xFF, r.ReadBits(8));
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(StreamReaderTest, StreamWithoutPacketsIsAtItsEnd) {
    // Stream 0xE1 has no packets in this file. Reads then give 0 and searches fail, with nothing
    // to load.
    StreamReader& r = Open(MakeSimpleStream(2), 0xE1);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(0u, r.ReadBits(32));
    EXPECT_FALSE(r.FindPattern(0x000001, 24));
}

// The reader's results defined on the concatenated payload, bit by bit.
class PayloadModel {
  public:
    // The model counts in bits. consumed_ is the number of bits read, lookahead_ the number of
    // bits peeked beyond them, which BytesRead counts as read, and total_ the length of the
    // payload.
    explicit PayloadModel(const Bytes& bytes) : bytes_(bytes), total_(bytes.size() * 8) {}
    bool AtEnd() const { return consumed_ == total_; }
    // The count rounds down to whole bytes. For example, 4 bits consumed plus a 24-bit peek gives
    // (4 + 24) / 8 = 3.
    uint32_t BytesRead() const { return static_cast<uint32_t>((consumed_ + lookahead_) / 8); }
    uint32_t Read(int n) {
        // A read that would pass the end consumes everything that is left and returns 0, which
        // matches the reader at its end.
        if (consumed_ + n > total_) {
            consumed_ = total_;
            lookahead_ = 0;
            return 0;
        }
        uint32_t value = Bits(consumed_, n);
        consumed_ += n;
        // Reading n bits takes them out of the look-ahead first, so a read after a longer peek
        // still leaves the rest of that peek counted.
        lookahead_ = lookahead_ > static_cast<size_t>(n) ? lookahead_ - n : 0;
        return value;
    }
    uint32_t Peek(int n) {
        // A peek past the end returns 0 and counts the rest of the payload as looked ahead,
        // without consuming anything.
        if (consumed_ + n > total_) {
            lookahead_ = total_ - consumed_;
            return 0;
        }
        lookahead_ = std::max(lookahead_, static_cast<size_t>(n));
        return Bits(consumed_, n);
    }
    // The model skips whole bytes until it reaches the count or the end. A trailing part of a byte
    // counts as one skipped byte, because Read(8) then jumps to the end.
    size_t Skip(size_t count) {
        size_t skipped = 0;
        for (; skipped < count && !AtEnd(); ++skipped) Read(8);
        return skipped;
    }
    // The search first moves to a byte boundary of consumed plus look-ahead. The zero count is
    // capped at two, so 00 00 00 01 still matches, and a match returns with the 01 byte already
    // consumed.
    bool FindPrefix() {
        while ((consumed_ + lookahead_) % 8 != 0 && !AtEnd()) Read(1);
        int zeros = 0;
        while (!AtEnd()) {
            uint32_t byte = Read(8);
            if (byte == 1 && zeros == 2) return true;
            zeros = byte == 0 ? std::min(zeros + 1, 2) : 0;
        }
        return false;
    }

  private:
    // The bits are taken most significant first, starting at bit index at from the front of the
    // payload.
    uint32_t Bits(size_t at, int n) const {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i, ++at)
            value = (value << 1) | ((bytes_[at / 8] >> (7 - at % 8)) & 1);
        return value;
    }
    // This is a reference, so the model must not outlive the payload vector it was built from.
    const Bytes& bytes_;
    size_t total_;
    size_t consumed_ = 0;
    size_t lookahead_ = 0;
};

// Random reads, peeks, searches and skips are each checked against the model. After every step the
// end state and the byte count must also agree.
TEST_F(StreamReaderTest, RandomReadsMatchTheConcatenatedPayload) {
    std::mt19937 random(42);
    for (int round = 0; round < 20; ++round) {
        Bytes payload;
        StreamBuilder b;
        for (int packet = 0; packet < 30; ++packet) {
            // A pack goes before every fourth packet, so packs also fall between payload
            // stretches.
            if (packet % 4 == 0) b.Pack(3600 * (packet + 1));
            Bytes bytes(1 + random() % 300);
            for (auto& byte : bytes)
                byte = random() % 3 == 0 ? static_cast<uint8_t>(random()) : random() % 2;
            payload.insert(payload.end(), bytes.begin(), bytes.end());
            b.Pes(0xE0, Payload(bytes));
            // The interleaved audio packets are all zeros. Joined with the E0 bytes around them,
            // they would make false prefixes.
            if (random() % 2) b.Pes(0xC0, Payload(Bytes(random() % 50 + 1, 0)));
        }
        StreamReader& r = Open(b.EndCode().Build());
        PayloadModel model(payload);
        // A round ends after 3000 steps or once the model reaches the end of the payload.
        for (int step = 0; step < 3000 && !model.AtEnd(); ++step) {
            int n = 1 + random() % 32;
            switch (random() % 5) {
                case 0:
                    ASSERT_EQ(model.Read(n), r.ReadBits(n)) << round << "/" << step;
                    break;
                case 1:
                    ASSERT_EQ(model.Peek(n), r.PeekBits(n)) << round << "/" << step;
                    break;
                case 2:
                    ASSERT_EQ(model.FindPrefix(), r.FindPattern(0x000001, 24))
                        << round << "/" << step;
                    break;
                case 3: {
                    size_t count = random() % 600;
                    ASSERT_EQ(model.Skip(count), r.SkipBytes(count)) << round << "/" << step;
                    break;
                }
                default:
                    ASSERT_EQ(model.Read(8), r.ReadBits(8)) << round << "/" << step;
                    break;
            }
            ASSERT_EQ(model.AtEnd(), r.AtEnd()) << round << "/" << step;
            ASSERT_EQ(model.BytesRead(), r.BytesRead()) << round << "/" << step;
        }
    }
}

}  // namespace
