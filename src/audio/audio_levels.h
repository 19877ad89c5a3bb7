// Decodes one MPEG audio stream and measures its samples: DC, peak and clipped samples
// per channel, RMS loudness, and the amount and playing time of the decoded audio; and,
// when asked, BS.1770 programme loudness, and silence, phase correlation and dual mono.
#pragma once

#include <cstdint>
#include <string>

#include "audio/audio_stream_info.h"
#include "audio/programme_loudness.h"
#include "audio/silence_phase.h"
#include "input/stream_reader.h"

class AudioDecoder;

// What the decoding measures besides the levels, each into its figures where asked for
// (nullptr: not asked for).
struct ExtraMeasurements {
    ProgrammeLoudnessFigures* loudness = nullptr;
    SilencePhaseFigures* silencePhase = nullptr;
    double silenceThresholdDbfs = kDefaultSilenceThresholdDbfs;  // of silencePhase
};

// Fills `info` from the payload of a reader already opened on the stream, and the figures
// `extra` asks for; the reader stays open. `decoder`: a test's in
// place of libmpg123. Decoding stops at the end of the stream, on Cancel,
// on a decoder error, or once the decoder's position passes timeLimitSeconds (0: no
// limit). The header fields, counts and status come from a header scan of the bytes on
// their way to the decoder (which begins at the first frame header the scan finds), and
// after the time limit of the rest of the stream, so both modes show the same header
// lines.
AudioStatus MeasureAudioLevels(StreamReader& reader, int timeLimitSeconds, AudioStreamInfo& info,
                               const ExtraMeasurements& extra = {},
                               AudioDecoder* decoder = nullptr);
// The same over a reader of its own; `extent` comes from the first pass.
AudioStatus MeasureAudioLevels(const std::string& path, int streamId, const StreamExtent& extent,
                               int timeLimitSeconds, AudioStreamInfo& info,
                               const ExtraMeasurements& extra = {},
                               AudioDecoder* decoder = nullptr);
