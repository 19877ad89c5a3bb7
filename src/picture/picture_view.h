// A decoded picture as the measures read it: 8-bit Y′CbCr planes in studio range (ITU-R
// BT.601 and BT.709: black at 16, white at 235, no colour at 128), chroma subsampled by
// the shifts of 4:2:0, 4:2:2 or 4:4:4. The planes belong to the decoder; a view lives no
// longer than its picture.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlaneView {
    const uint8_t* data = nullptr;
    ptrdiff_t stride = 0;  // bytes from one row to the next
    int width = 0;
    int height = 0;

    const uint8_t* Row(int y) const { return data + y * stride; }
};

// The Y′CbCr to R′G′B′ matrix: ITU-R BT.601 for standard definition, BT.709 for HD
// (ISO/IEC 13818-2, 6.3.6 matrix_coefficients).
enum class ColourMatrix { Bt601, Bt709 };

struct PictureView {
    PlaneView y;
    PlaneView cb;
    PlaneView cr;
    int chromaShiftX = 1;  // 4:2:0 and 4:2:2: two luma columns to a chroma sample
    int chromaShiftY = 1;  // 4:2:0: two luma rows to a chroma sample
    ColourMatrix matrix = ColourMatrix::Bt601;
};
