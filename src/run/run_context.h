// Everything of one analysis run, owned by the run: the profile it judges by, what
// passes from phase to phase, the first pass's table, the reader of the file and what
// each stream's pass measured.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "input/bitstream_file.h"
#include "program/program_stream_scan.h"
#include "reference/reference_profile.h"
#include "run/stream_passes.h"

// What a run carries from phase to phase.
struct RunState {
    std::time_t startTime = 0;
    std::chrono::steady_clock::time_point clockStart;  // for the processing time
    int timeLimitSeconds = 0;                          // 0: no limit
    bool runFailed = false;
    uint32_t elementaryBitrateSum = 0;  // bits per second
    int muxRateLine = 0;                // line counter right after the "Program Mux Rate" line
    std::string cancelledPhase;         // the first phase the operator cancelled
    // Left by the video and audio sections for the cross-stream checks; first PTS
    // counted from the first pack's SCR.
    bool videoMeasured = false;
    bool audioMeasured = false;
    double videoDurationSeconds = 0;
    uint32_t videoWholeSeconds = 0;
    uint32_t videoRemainingFrames = 0;
    uint64_t videoFramePeriods = 0;
    uint32_t videoNominalFrameRate = 0;
    double videoFirstPtsMs = 0;
    double audioDurationSeconds = 0;
    double audioFirstPtsMs = 0;
    std::vector<int> videoStreams;  // whose pass ended, in order
};

struct RunContext {
    // The loaded profile as the run started: reloading it during the run changes nothing.
    ReferenceProfileData profile = ReferenceProfile;
    ProfileOrigin profileOrigin = ReferenceProfileOrigin();
    std::vector<ProfileWarning> profileWarnings = ProfileWarnings();
    RunState state;
    StreamIdTable table = EmptyStreamIdTable();
    BitstreamFile file;
    StreamRecords records;  // what each stream's pass measured
};
