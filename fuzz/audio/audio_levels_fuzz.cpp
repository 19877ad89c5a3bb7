// Decoding and level measurement (libmpg123), with silence and phase, of any bytes as the
// stream 0xC0.
#include "audio/audio_levels.h"
#include "program/program_stream_scan.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = WriteAsElementaryStream(data, size, 0xC0);
    StreamIdTable scanned = ScanProgramStream(path, 0);
    AudioStreamInfo info{};
    SilencePhaseFigures silencePhase;
    MeasureAudioLevels(path, 0xC0, StreamExtentOf(scanned, 0xC0), 0, info,
                       {.silencePhase = &silencePhase});
    return 0;
}
