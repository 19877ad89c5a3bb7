// Level measurement: per-sample statistics through a fake decoder, and real decoding
// with libmpg123 against ffmpeg's astats on encoder-made streams.
#include "audio/audio_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/loudness.h"
#include "program/program_stream_scan.h"
#include "report/report_log.h"
#include "support/audio_builder.h"
#include "support/test_files.h"

namespace {

// Hands out prepared PCM blocks, then the end (or an error). With readPerBlock set it
// reads that many bytes of input through the read callback before each block, and keeps
// them.
class FakeDecoder : public AudioDecoder {
  public:
    // Keeps the callbacks and context so that Decode can pull input through the read callback
    // later. Returning createResult lets a test make creation fail; DecoderFailures expects
    // AudioDecoderCreateFailed and no Destroy call in that case.
    int Create(const DecoderCallbacks& callbacks, void* context) override {
        callbacks_ = callbacks;
        context_ = context;
        return createResult;
    }
    int Decode(uint8_t* pcm, int32_t size, int32_t* written) override {
        if (readPerBlock > 0) {
            Bytes piece(static_cast<size_t>(readPerBlock));
            size_t got = callbacks_.read(context_, piece.data(), piece.size());
            // Only the bytes the read callback reported are kept, because a read may deliver fewer
            // than were asked for. That is why TimeLimitStillScansEveryHeader checks the input
            // size with an upper bound only.
            input.insert(input.end(), piece.begin(), piece.begin() + static_cast<long>(got));
        }
        // The cancel request is made before the block is handed out, so the call that trips it
        // still returns a block. With cancelAfterBlocks 5, the sixth call cancels and still
        // delivers, which leaves decoded at 6.
        if (cancelAfterBlocks >= 0 && decoded == cancelAfterBlocks) RequestCancel();
        // Once the queue is empty, each call returns endResult. Left at kDecoderEnd this ends the
        // stream normally; any other value, such as 7 in DecoderFailures, is treated as a decoder
        // failure.
        if (blocks.empty()) return endResult;
        Bytes block = blocks.front();
        blocks.pop_front();
        // At most size bytes are copied into pcm, while written reports the block's full length.
        std::copy(block.begin(),
                  block.begin() + std::min<long>(size, static_cast<long>(block.size())), pcm);
        *written = static_cast<int32_t>(block.size());
        ++decoded;
        return kDecoderOk;
    }
    void GetFormat(DecoderFormatInfo* f) override { *f = format; }
    // The position advances by msPerBlock for each block handed out. With msPerBlock 1000, block n
    // reports n seconds, which is what the time-limit tests measure against.
    void GetPosition(int32_t* ms) override { *ms = decoded * msPerBlock; }
    // Counts calls so that tests can check that Destroy follows only a successful Create.
    void Destroy() override { ++destroyed; }

    std::deque<Bytes> blocks;
    // Default format for the fake decoder. Tests override named fields such as stereo and
    // samplingFrequency.
    DecoderFormatInfo format{0, 1, 2, 0, 0, 1, 48000, 10, 0, 0, 1, 0, 0, 0, 192};
    int createResult = 0;
    int endResult = kDecoderEnd;
    int msPerBlock = 24;
    // A negative value never cancels.
    int cancelAfterBlocks = -1;
    int decoded = 0;
    int destroyed = 0;
    // Zero makes no reads at all, so input stays empty unless a test sets this.
    int readPerBlock = 0;
    Bytes input;

  private:
    DecoderCallbacks callbacks_{};
    void* context_ = nullptr;
};

// PCM of interleaved frames (left, right), little-endian.
Bytes Pcm(const std::vector<std::pair<int16_t, int16_t>>& frames, bool stereo = true) {
    // Each sample becomes two bytes, low byte first. For example, -32768 casts to 0x8000 and is
    // pushed as 0x00 then 0x80. In mono the right value is dropped.
    Bytes pcm;
    for (auto [l, r] : frames) {
        pcm.push_back(static_cast<uint8_t>(l));
        pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(l) >> 8));
        if (stereo) {
            pcm.push_back(static_cast<uint8_t>(r));
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(r) >> 8));
        }
    }
    return pcm;
}

std::vector<std::pair<int16_t, int16_t>> Repeat(int count, int16_t left, int16_t right) {
    return std::vector<std::pair<int16_t, int16_t>>(static_cast<size_t>(count), {left, right});
}

// Rounds to one decimal, so that expected levels such as "-80.8" can be compared as text.
std::string FormatLevel(double level) {
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f", level);
    return text;
}

class LevelsTest : public ::testing::Test {
  protected:
    void SetUp() override { UseStream(AudioFrames(3)); }
    // Writes the elementary stream packetized into a temporary file and scans it. Measure reads
    // the stream's extent from this scan, so a test that changes the stream must call this before
    // Measure.
    void UseStream(const Bytes& es) {
        path_ = dir_.Write("a.mpg", PacketizeAudio(es));
        scanned_ = ScanProgramStream(path_, 0);
    }
    // Every call writes into the same info_, so the returned reference reflects only the latest
    // measurement. The fake decoder's counters and queue also carry over from one call to the
    // next.
    const AudioStreamInfo& Measure(int timeLimit = 0, const ExtraMeasurements& extra = {}) {
        MeasureAudioLevels(path_, 0xC0, StreamExtentOf(scanned_, 0xC0), timeLimit, info_, extra,
                           &decoder_);
        return info_;
    }
    StreamIdTable scanned_ = EmptyStreamIdTable();
    AudioStreamInfo info_{};
    TempDir dir_;
    BoundSink bound_;
    FakeDecoder decoder_;
    std::string path_;
};

TEST_F(LevelsTest, ClippedSamplesCountRunsAcrossBlocks) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<int16_t, int16_t>>> blocks;
        int clippedLeft;
    };
    // A lone full-scale sample counts as 0; runs of two and three count as 3 and 4. -32768 clips
    // just like 32767. The two-block case is a run of three split across the boundary, so it must
    // also give 4.
    std::vector<Case> cases = {
        {"one full-scale sample", {{{32767, 0}, {0, 0}}}, 0},
        {"two in a row", {{{32767, 0}, {32767, 0}, {0, 0}}}, 3},
        {"three in a row", {{{32767, 0}, {32767, 0}, {-32768, 0}}}, 4},
        {"a run across two blocks", {{{0, 0}, {32767, 0}}, {{-32768, 0}, {32767, 0}}}, 4},
        {"interrupted runs", {{{32767, 0}, {0, 0}, {32767, 0}, {0, 0}}}, 0},
    };
    for (const Case& c : cases) {
        // Each case refills the queue from scratch and measures afresh.
        decoder_.blocks.clear();
        for (const auto& block : c.blocks) decoder_.blocks.push_back(Pcm(block));
        const AudioStreamInfo& a = Measure();
        EXPECT_EQ(c.clippedLeft, a.clippedLeft) << c.what;
        EXPECT_EQ(0, a.clippedRight) << c.what;
    }
}

TEST_F(LevelsTest, PeakAndDcLevels) {
    // A peak of 32767 gives 20·log10(32767/32768), about -0.0003 dBFS, while -32768 reaches
    // exactly 0.
    decoder_.blocks = {Pcm(Repeat(1000, 3, 0)), Pcm({{32767, -32768}})};
    const AudioStreamInfo& a = Measure();
    EXPECT_EQ(AudioOk, a.status);
    EXPECT_NEAR(20 * std::log10(32767.0 / 32768), a.peakLeft, 1e-9);
    EXPECT_DOUBLE_EQ(0.0, a.peakRight);  // -32768 is full scale
    // Means of the sums in integers: (3 x 1000 + 32767) / 1001 = 35, |-32768| / 1001 = 32.
    EXPECT_NEAR(20 * std::log10(35.0 / 32768), a.dcLeft, 1e-9);
    EXPECT_NEAR(20 * std::log10(32.0 / 32768), a.dcRight, 1e-9);
}

TEST_F(LevelsTest, ConstantOffsetGivesItsDcLevel) {
    // 4096 samples of 3 give a mean of 3, and 20·log10(3/32768) = -80.77, shown as "-80.8". The
    // silent right channel reports a DC level of -100 but a peak of 20·log10(0.001/32768), about
    // -150.3.
    decoder_.blocks = {Pcm(Repeat(4096, 3, 0))};
    const AudioStreamInfo& a = Measure();
    EXPECT_EQ("-80.8", FormatLevel(a.dcLeft));
    EXPECT_DOUBLE_EQ(-100.0, a.dcRight);
    EXPECT_NEAR(20 * std::log10(0.001 / 32768), a.peakRight, 1e-9);
}

// Asked for, silence and phase are measured on the decoded blocks against the threshold
// given: 0.1 s of digital silence, 100 frames in antiphase at -50.3 dBFS, then 0.05 s at
// -64.3 dBFS, which is sound only to the lower threshold.
TEST_F(LevelsTest, SilenceAndPhaseOfTheDecodedBlocksWhenAskedFor) {
    struct Case {
        double thresholdDbfs;
        double tailSeconds;
    };
    // 4800 silent frames at 48 kHz give the 0.1 s head. 100 gives 20·log10(100/32768) = -50.3 dBFS
    // and 20 gives -64.3 dBFS. At -60 the last 2400 frames (0.05 s) are silence; at -70 they are
    // sound, so the tail is 0.
    for (const Case& c : {Case{-60, 0.05}, Case{-70, 0}}) {
        decoder_.blocks = {Pcm(Repeat(2400, 0, 0)), Pcm(Repeat(2400, 0, 0)),
                           Pcm(Repeat(100, 100, -100)), Pcm(Repeat(2400, 20, 20))};
        SilencePhaseFigures figures;
        Measure(0, {.silencePhase = &figures, .silenceThresholdDbfs = c.thresholdDbfs});
        ASSERT_TRUE(figures.measured) << c.thresholdDbfs;
        EXPECT_EQ(2, figures.channels);
        EXPECT_DOUBLE_EQ(c.thresholdDbfs, figures.thresholdDbfs);
        EXPECT_DOUBLE_EQ(0.1, figures.headSeconds) << c.thresholdDbfs;
        EXPECT_DOUBLE_EQ(c.tailSeconds, figures.tailSeconds) << c.thresholdDbfs;
        ASSERT_TRUE(figures.correlation) << c.thresholdDbfs;
        EXPECT_LT(*figures.correlation, 0) << c.thresholdDbfs;
    }
    // Not asked for, the figures are left alone; nothing decoded, nothing measured.
    decoder_.blocks = {Pcm(Repeat(100, 100, 100))};
    SilencePhaseFigures untouched;
    untouched.headSeconds = 7;
    Measure();
    EXPECT_DOUBLE_EQ(7, untouched.headSeconds);
    // With the queue empty and figures passed, a stale measured flag is reset to false.
    SilencePhaseFigures none;
    none.measured = true;
    decoder_.blocks.clear();
    Measure(0, {.silencePhase = &none});
    EXPECT_FALSE(none.measured);
}

TEST_F(LevelsTest, LongStreamsWithAnOffsetKeepTheirDcLevel) {
    // 30000 x 100000 exceeds 32 bits; a 32-bit sum would wrap to a wrong level.
    for (int i = 0; i < 25; ++i) decoder_.blocks.push_back(Pcm(Repeat(4000, 30000, -30000)));
    const AudioStreamInfo& a = Measure();
    EXPECT_NEAR(20 * std::log10(30000.0 / 32768), a.dcLeft, 1e-9);
    EXPECT_NEAR(20 * std::log10(30000.0 / 32768), a.dcRight, 1e-9);
}

TEST_F(LevelsTest, BlockSizesInFrames) {
    // 1152 stereo frames of 4 bytes each make 4608 bytes; in mono they are 2 bytes each, making
    // 2304 and 1152/48000 = 0.024 s.
    decoder_.blocks = {Pcm(Repeat(1152, 100, 100))};
    EXPECT_EQ(4608, Measure().decodedBytes);
    decoder_.format.stereo = 0;
    decoder_.blocks = {Pcm(Repeat(1152, 100, 0), false)};
    const AudioStreamInfo& mono = Measure();
    EXPECT_EQ(2304, mono.decodedBytes);
    EXPECT_DOUBLE_EQ(1152.0 / 48000, mono.decodedSeconds);
    EXPECT_DOUBLE_EQ(-100.0, mono.dcRight);
    EXPECT_EQ(mono.rmsLeft, mono.rmsRight);
}

// Decode mode shows the header fields the stream holds, as header mode does; the
// decoder's format governs only the samples (channels, rate).
TEST_F(LevelsTest, HeaderFieldsComeFromTheStream) {
    // These decoder values deliberately differ from the stream's headers. The expected 192 kbps,
    // 48000 Hz and mode 0 therefore prove the fields are read from the stream, while the decoder's
    // 32000 Hz still sets the decoded duration.
    decoder_.format.mode = 1;
    decoder_.format.modeExtension = 2;
    decoder_.format.protectionBit = 0;
    decoder_.format.bitrateKbps = 128;
    decoder_.format.stereo = 0;
    decoder_.format.samplingFrequency = 32000;
    AudioFrameFields f;
    f.privateBit = 1;
    f.copyright = 1;
    f.emphasis = 3;
    UseStream(AudioFrames(3, f));
    decoder_.blocks = {Pcm(Repeat(3200, 1, 1), false)};
    const AudioStreamInfo& a = Measure();
    EXPECT_EQ(AudioOk, a.status);
    EXPECT_EQ(kLayerII, a.layer);
    EXPECT_EQ(192, a.bitrateKbps);
    EXPECT_EQ(48000, a.samplingFrequency);
    EXPECT_EQ(0, a.mode);
    EXPECT_EQ(0, a.modeExtension);
    EXPECT_EQ(1, a.protectionBit);
    EXPECT_EQ(1, a.privateBit);
    EXPECT_EQ(1, a.copyrightFlag);
    EXPECT_EQ(1, a.originalFlag);
    EXPECT_EQ(3, a.emphasis);
    EXPECT_EQ(3, a.syncWords);
    EXPECT_EQ(0, a.syncLosses);
    EXPECT_DOUBLE_EQ(0.1, a.decodedSeconds);  // 3200 mono frames at 32 kHz
}

TEST_F(LevelsTest, DecoderIsFedFromTheFirstFrameHeader) {
    Bytes frames = AudioFrames(3);
    // The stream opens with the last 100 bytes of a frame and no header before them. The measurer
    // must skip those bytes, count one sync loss, and feed the decoder exactly the three whole
    // frames.
    UseStream(Join({LastBytes(AudioFrame(), 100), frames}));
    // Large enough that a single read takes in the whole stream.
    decoder_.readPerBlock = 100000;
    decoder_.blocks = {Pcm(Repeat(10, 1, 1))};
    const AudioStreamInfo& a = Measure();
    EXPECT_EQ(frames, decoder_.input);
    EXPECT_EQ(AudioOk, a.status);
    EXPECT_EQ(100u, a.skippedBytes);
    EXPECT_EQ(1, a.syncLosses);
    EXPECT_EQ(3, a.syncWords);
}

TEST_F(LevelsTest, StreamWithoutAFrameHeaderIsRejected) {
    // 3000 bytes of 0x33 hold no frame header, so decoding never starts and the decoder reads
    // nothing.
    UseStream(Bytes(3000, 0x33));
    decoder_.readPerBlock = 100000;
    EXPECT_EQ(AudioNoInitialSync, Measure().status);
    EXPECT_TRUE(decoder_.input.empty());
}

// Past the time limit decoding stops, but every frame header is still counted.
TEST_F(LevelsTest, TimeLimitStillScansEveryHeader) {
    // 1000 frames, but only 300 s of decoding at 1 s per block. The header count must still reach
    // 1000, independent of how far decoding went.
    UseStream(AudioFrames(1000));
    for (int i = 0; i < 400; ++i) decoder_.blocks.push_back(Pcm(Repeat(1152, 1, 1)));
    decoder_.msPerBlock = 1000;
    decoder_.readPerBlock = 576;
    const AudioStreamInfo& a = Measure(300);
    EXPECT_EQ(301, decoder_.decoded);
    EXPECT_LE(decoder_.input.size(), 301u * 576);  // a read may deliver fewer bytes
    EXPECT_EQ(1000, a.syncWords);
    EXPECT_EQ(0, a.syncLosses);
}

TEST_F(LevelsTest, DecoderFailures) {
    // Creation fails before there is anything to destroy.
    decoder_.createResult = 1;
    EXPECT_EQ(AudioDecoderCreateFailed, Measure().status);
    EXPECT_EQ(0, decoder_.destroyed);
    decoder_.createResult = 0;
    decoder_.blocks = {Pcm(Repeat(100, 5, 5))};
    // Returning 7 after 100 blocks of stereo frames leaves 400 decoded bytes counted. Unlike
    // NothingDecoded, the RMS becomes 0.0 rather than kNoLoudness.
    decoder_.endResult = 7;
    const AudioStreamInfo& a = Measure();
    EXPECT_EQ(AudioDecoderFailed, a.status);
    EXPECT_EQ(400, a.decodedBytes);  // what was decoded stays counted
    EXPECT_DOUBLE_EQ(0.0, a.rmsLeft);
    EXPECT_EQ(1, decoder_.destroyed);
}

TEST_F(LevelsTest, NothingDecoded) {
    // SetUp leaves the queue empty, so this measures a stream from which nothing decodes.
    const AudioStreamInfo& a = Measure();
    EXPECT_EQ(AudioOk, a.status);
    EXPECT_DOUBLE_EQ(-100.0, a.dcLeft);
    EXPECT_EQ("-150.3", FormatLevel(a.peakLeft));
    EXPECT_EQ(kNoLoudness, a.rmsLeft);
    EXPECT_EQ(0, a.decodedBytes);
    EXPECT_DOUBLE_EQ(0.0, a.decodedSeconds);
}

TEST_F(LevelsTest, TimeLimitAndCancel) {
    for (int i = 0; i < 400; ++i) decoder_.blocks.push_back(Pcm(Repeat(1152, 1, 1)));
    decoder_.msPerBlock = 1000;
    const AudioStreamInfo& limited = Measure(300);
    EXPECT_EQ(AudioOk, limited.status);
    EXPECT_EQ(301, decoder_.decoded);  // the block past 300 s is still measured
    EXPECT_NE(kNoLoudness, limited.rmsLeft);

    // The counter persists across Measure calls and the cancel check compares against it, so it
    // must restart at zero.
    decoder_.decoded = 0;
    decoder_.cancelAfterBlocks = 5;
    EXPECT_EQ(AudioOk, Measure().status);
    EXPECT_EQ(6, decoder_.decoded);
    // The cancel request lives outside the fixture, so it is cleared before the test ends.
    ClearCancelRequest();
}

}  // namespace
