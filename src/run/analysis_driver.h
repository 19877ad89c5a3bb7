// One analysis run of one file: the report's framing, the first pass (the one reading of
// the file, which feeds every stream's pass as it goes: stream_passes.h) and its
// section, the video and audio sections from what the passes returned, the cross-stream
// checks, the processing time and the verdict.
#pragma once

#include "run/run_context.h"
#include "run/run_result.h"

class LoudnessListener;

// What a front end asks of a run beyond its report and figures.
struct RunOptions {
    bool series = true;            // GOP rows and one-second bitrates of each video stream
    bool bufferOccupancy = false;  // each picture's buffer occupancy in the video series
    bool loudnessCurves = false;   // each decoded stream's loudness every 100 ms, measured for it
    bool readAhead = true;         // the file's next block read on a thread of its own
    LoudnessListener* loudnessListener = nullptr;  // told each measured stream's curve
    bool pictureRows = false;  // each picture's figures, the pictures decoded for them
};

// Analyses the file, writes the whole report to the bound sink, and returns the run's
// result: its lines, figures, series and verdict. A null path is refused (verdict error).
RunResult AnalyzeFile(const char* path, const RunOptions& options = {});

// True while AnalyzeFile runs: the front ends refuse a second run meanwhile.
bool IsAnalysisRunning();

// The end-of-run checks across streams: the mux rate against what the elementary
// streams need, and video against audio duration and start delay.
void WriteCrossStreamChecks(const ReferenceProfileData& profile, const StreamIdTable& table,
                            RunState& state);
