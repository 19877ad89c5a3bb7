// The picture decoding path over any bytes as an MPEG-2 video elementary stream: fed in
// pieces of the sizes the input's first byte picks, as payloads arrive, and every picture
// the decoder shows measured.
#include <algorithm>
#include <cstdint>
#include <span>

#include "picture/picture_analysis.h"
#include "picture/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    PictureSettings settings;
    settings.keepRows = data[0] & 1;
    size_t piece = 1 + data[0] * 16;
    PictureAnalysis analysis(settings);
    PictureDecoder decoder([&analysis](const DecodedPicture& picture) { analysis.Add(picture); });
    for (size_t at = 1; at < size; at += piece) {
        decoder.Feed(std::span<const uint8_t>(data + at, std::min(piece, size - at)));
    }
    decoder.Finish();
    analysis.Finish(decoder.Errors());
    return 0;
}
