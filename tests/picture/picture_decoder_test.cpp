// The picture decoder over the sample's video, fed as the video walk feeds it.
#include "picture/picture_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/stream_reader.h"
#include "program/program_stream_scan.h"

namespace {

const std::string kSample = ZEMBRA_DATA_DIR "/sample.mpg";

// Each payload in a heap block of exactly its size: libavcodec's parser reads past the end
// of what it is given, which must never leave the block (the sanitizer builds catch it).
TEST(PictureDecoder, EveryPictureOfPayloadsInBlocksOfTheirOwnSize) {
    ASSERT_TRUE(PictureDecoderProblem().empty()) << PictureDecoderProblem();
    StreamIdTable table = ScanProgramStream(kSample, 0);
    FilePayloadSource source;
    ASSERT_TRUE(source.Open(kSample, 0xE0, StreamExtentOf(table, 0xE0)));
    std::vector<double> times;
    PictureDecoder decoder([&times](const DecodedPicture& picture) {
        EXPECT_EQ(720, picture.view.y.width);
        EXPECT_EQ(360, picture.view.cb.width);
        times.push_back(picture.seconds);
    });
    ASSERT_TRUE(decoder.Ready());
    bool packetMet = false;
    for (auto payload = source.NextPayload(packetMet); !payload.empty();
         payload = source.NextPayload(packetMet)) {
        std::vector<uint8_t> exact(payload.begin(), payload.end());
        decoder.Feed(exact);
    }
    decoder.Finish();
    EXPECT_EQ(0u, decoder.Errors());
    ASSERT_EQ(100u, times.size());  // 4 s at 25 fps, in display order
    for (size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(i * 0.04, times[i]) << i;
}

}  // namespace
