// Series of a run's video streams.
#include "run/series_recorder.h"

#include <iterator>
#include <utility>

// Each announced stream gets a new series at the back, and every later call writes into the stream
// announced last.
void SeriesRecorder::BeginVideoStream(int streamId) {
    VideoSeries series;
    series.streamId = streamId;
    streams_.push_back(std::move(series));
    next_.BeginVideoStream(streamId);
}

VideoSeries& SeriesRecorder::Current() {
    // Calls that come before any BeginVideoStream get a default series, kept with stream id 0.
    if (streams_.empty()) streams_.emplace_back();
    return streams_.back();
}

void SeriesRecorder::InitGopGrid() {
    Current().gops.clear();
    next_.InitGopGrid();
}

void SeriesRecorder::InitBitrateGrid() {
    Current().kilobitsPerSecond.clear();
    Current().averageKbps = 0;
    next_.InitBitrateGrid();
}

void SeriesRecorder::AddGopRow(const GopRow& row) {
    Current().gops.push_back(row);
    next_.AddGopRow(row);
}

void SeriesRecorder::AddGopRows(std::vector<GopRow>&& rows) {
    std::vector<GopRow>& gops = Current().gops;
    // The listener after this one is told each row; this one keeps the rows themselves.
    for (const GopRow& row : rows) next_.AddGopRow(row);
    if (gops.empty()) {
        // Into an empty series the whole vector is taken over; otherwise the rows are moved onto
        // the end.
        gops = std::move(rows);
    } else {
        gops.insert(gops.end(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.end()));
    }
}

void SeriesRecorder::AddBitrateSample(double kilobits) {
    Current().kilobitsPerSecond.push_back(kilobits);
    next_.AddBitrateSample(kilobits);
}

void SeriesRecorder::DrawBitrateGraph(double averageKbps) {
    Current().averageKbps = averageKbps;
    next_.DrawBitrateGraph(averageKbps);
}

void SeriesRecorder::InitVbvGraph() {
    Current().vbv.clear();
    Current().vbvBufferBits = 0;
    next_.InitVbvGraph();
}

void SeriesRecorder::AddVbvSample(const VbvSample& sample) {
    // Without keepVbv_ the samples are only passed on, so the series' vbv list stays empty.
    if (keepVbv_) {
        Current().vbv.push_back({sample.picture, sample.seconds, sample.beforeBits,
                                 sample.afterBits});
    }
    next_.AddVbvSample(sample);
}

void SeriesRecorder::DrawVbvGraph(double bufferBits) {
    // Without keepVbv_ the buffer size stays at the 0 that InitVbvGraph set.
    if (keepVbv_) Current().vbvBufferBits = bufferBits;
    next_.DrawVbvGraph(bufferBits);
}
