// What a run keeps of its video streams' series, as the passes hand them over.
#include "run/series_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/video_listener.h"

namespace {

// The front end's listener behind the recorder: what it is told.
class FrontEnd : public VideoListener {
  public:
    void AddGopRow(const GopRow& row) override { rows.push_back(row); }
    void AddVbvSample(const VbvSample&) override { ++vbvSamples; }
    void DrawVbvGraph(double bufferBits) override { drawnBufferBits = bufferBits; }
    std::vector<GopRow> rows;
    int vbvSamples = 0;
    double drawnBufferBits = 0;
};

RecordedVideoEvents PassOfTwoGops(int streamId, bool keepVbvSamples = true) {
    RecordedVideoEvents pass(keepVbvSamples);
    pass.BeginVideoStream(streamId);
    pass.InitGopGrid();
    pass.InitBitrateGrid();
    pass.InitVbvGraph();
    pass.AddGopRow({"00:00:00:00", 12, "IBBPBBPBBPBB", true, true, false});
    pass.AddGopRow({"00:00:00:12", 1, "I", false, false, true});
    pass.AddBitrateSample(4000);
    pass.DrawBitrateGraph(4000);
    pass.AddVbvSample({1, 0, 1000, 500});
    pass.DrawVbvGraph(1835008);
    return pass;
}

// The rows themselves are taken, each stream's in its own series, and the front end is
// still told every row.
TEST(SeriesRecorder, TakesEachPassesRowsAndTellsTheFrontEnd) {
    FrontEnd frontEnd;
    SeriesRecorder recorder(false, &frontEnd);
    RecordedVideoEvents first = PassOfTwoGops(0xE0);
    RecordedVideoEvents second = PassOfTwoGops(0xE1);
    first.ReplayInto(recorder);
    second.ReplayInto(recorder);
    ASSERT_EQ(2u, recorder.Streams().size());
    const std::vector<GopRow> expected = {{"00:00:00:00", 12, "IBBPBBPBBPBB", true, true, false},
                                          {"00:00:00:12", 1, "I", false, false, true}};
    for (const VideoSeries& series : recorder.Streams()) {
        EXPECT_EQ(expected, series.gops) << series.streamId;
        EXPECT_EQ(std::vector<double>{4000}, series.kilobitsPerSecond);
        EXPECT_TRUE(series.vbv.empty());  // not asked for
    }
    EXPECT_EQ(0xE1, recorder.Streams()[1].streamId);
    EXPECT_EQ(4u, frontEnd.rows.size());
    EXPECT_EQ(2, frontEnd.vbvSamples);
}

// A pass keeps the buffer model's samples (one a picture) only for a listener that keeps
// them; the graph is drawn either way.
TEST(SeriesRecorder, BufferSamplesKeptOnlyWhereWanted) {
    FrontEnd frontEnd;
    struct Case {
        bool keepBufferOccupancy;
        VideoListener* next;
        bool keeps;
    };
    for (const Case& c :
         {Case{false, nullptr, false}, Case{true, nullptr, true}, Case{false, &frontEnd, true}}) {
        EXPECT_EQ(c.keeps, SeriesRecorder(c.keepBufferOccupancy, c.next).KeepsVbvSamples())
            << c.keepBufferOccupancy;
    }
    FrontEnd told;
    PassOfTwoGops(0xE0, false).ReplayInto(told);
    EXPECT_EQ(0, told.vbvSamples);
    EXPECT_EQ(1835008, told.drawnBufferBits);
    EXPECT_EQ(2u, told.rows.size());
}

}  // namespace
