// The elementary streams' passes of one run. The first pass hands each analysed stream's
// payloads over as it reads the file (one reading for the whole run), and every stream's
// pass runs on a thread of its own meanwhile: the video walk, and the header scan or
// decoding of each audio stream. The sections are written afterwards, in their order,
// from what the passes left.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "audio/audio_summary.h"
#include "input/payload_fan_out.h"
#include "picture/picture_summary.h"
#include "video/video_statistics.h"

struct ExtraMeasurements;

// What the passes measured, each stream's in its own record.
struct StreamRecords {
    VideoRecords video;
    AudioRecords audio;
    PictureRecords pictures;  // where the pictures were decoded
};

class StreamPasses {
  public:
    // `measureLoudness`: decoded audio streams get their BS.1770 loudness measured too;
    // `silenceThresholdDbfs`: their silence, phase correlation and dual mono, against that
    // threshold; `pictures`: the video streams' pictures are decoded and measured with these
    // settings. Each pass writes its stream's record in `records`, which must outlive the
    // passes.
    StreamPasses(StreamRecords& records, int timeLimitSeconds, bool decodeAudio,
                 bool measureLoudness = false,
                 std::optional<double> silenceThresholdDbfs = std::nullopt,
                 std::optional<PictureSettings> pictures = {});
    // Ends every pass still running (its stream ends where the first pass stopped) and
    // waits for it.
    ~StreamPasses();
    StreamPasses(const StreamPasses&) = delete;
    StreamPasses& operator=(const StreamPasses&) = delete;

    PayloadFanOut& FanOut() { return fanOut_; }
    // Waits for the stream's pass and returns its status; its record is complete then. A
    // video pass's GOP rows and bitrate samples reach the registered listener now, on the
    // caller's thread.
    uint32_t FinishVideoPass(int id);
    uint32_t FinishAudioPass(int id);

  private:
    struct Pass;
    void Start(uint8_t id, PayloadQueue& queue);
    void Run(Pass& pass, uint8_t id);
    uint32_t RunVideoPass(Pass& pass, uint8_t id);
    ExtraMeasurements ExtrasInto(AudioPassRecord& record) const;
    Pass* Finish(int id);

    StreamRecords& records_;
    int timeLimitSeconds_;
    bool decodeAudio_;
    bool measureLoudness_;
    std::optional<double> silenceThresholdDbfs_;
    std::optional<PictureSettings> pictures_;
    bool recordVideoEvents_;
    bool keepVbvSamples_;  // the registered listener keeps the buffer model's samples
    std::array<std::unique_ptr<Pass>, 256> passes_;
    PayloadFanOut fanOut_;
};
