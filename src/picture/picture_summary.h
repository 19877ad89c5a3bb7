// The picture lines of a video stream's section: black at the head and tail, black and
// frozen stretches inside, flashes, and levels outside EBU R 103, judged by the picture
// keys of [Video].
#pragma once

#include <array>
#include <optional>

#include "input/pes_header.h"
#include "picture/picture_analysis.h"

struct VideoReference;

// What each video stream's pictures gave, one per stream id 0xE0 to 0xEF, for one run;
// none where the pictures were not decoded.
class PictureRecords {
  public:
    std::optional<PictureFigures>& operator[](int streamId);
    const std::optional<PictureFigures>& operator[](int streamId) const;

  private:
    std::array<std::optional<PictureFigures>, kVideoStreamIdCount> records_;
};

// A picture key is set: the pictures are decoded and judged.
bool JudgesPictures(const VideoReference& ref);
// The thresholds the keys set, ffmpeg's defaults for those not set.
PictureSettings PictureSettingsOf(const VideoReference& ref, bool keepRows);

void WritePictureLines(const VideoReference& ref, const PictureFigures& figures, bool& failed);
