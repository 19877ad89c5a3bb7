// Pictures drawn for the picture measures' tests: 8-bit 4:2:0 planes of one colour, with
// rectangles of another.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture_view.h"

struct YCbCr {
    uint8_t y;
    uint8_t cb = 128;
    uint8_t cr = 128;
};

class SyntheticPicture {
  public:
    SyntheticPicture(int width, int height, YCbCr colour, ColourMatrix matrix = ColourMatrix::Bt601)
        : width_(width),
          height_(height),
          matrix_(matrix),
          y_(static_cast<size_t>(width * height), colour.y),
          cb_(static_cast<size_t>(ChromaWidth() * ChromaHeight()), colour.cb),
          cr_(static_cast<size_t>(ChromaWidth() * ChromaHeight()), colour.cr) {}

    // Luma pixels [x0, x1) × [y0, y1); the chroma of the samples they cover wholly or in part.
    SyntheticPicture& Fill(int x0, int y0, int x1, int y1, YCbCr colour) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) y_[static_cast<size_t>(y * width_ + x)] = colour.y;
        }
        for (int y = y0 / 2; y < (y1 + 1) / 2; ++y) {
            for (int x = x0 / 2; x < (x1 + 1) / 2; ++x) {
                cb_[static_cast<size_t>(y * ChromaWidth() + x)] = colour.cb;
                cr_[static_cast<size_t>(y * ChromaWidth() + x)] = colour.cr;
            }
        }
        return *this;
    }

    PictureView View() const {
        return {{y_.data(), width_, width_, height_},
                {cb_.data(), ChromaWidth(), ChromaWidth(), ChromaHeight()},
                {cr_.data(), ChromaWidth(), ChromaWidth(), ChromaHeight()},
                1,
                1,
                matrix_};
    }

  private:
    int ChromaWidth() const { return (width_ + 1) / 2; }
    int ChromaHeight() const { return (height_ + 1) / 2; }

    int width_;
    int height_;
    ColourMatrix matrix_;
    std::vector<uint8_t> y_;
    std::vector<uint8_t> cb_;
    std::vector<uint8_t> cr_;
};

// Colours in BT.601 studio range.
constexpr YCbCr kBlack{16};
constexpr YCbCr kWhite{235};
constexpr YCbCr kRed601{81, 90, 240};  // R′ 1, G′ 0, B′ 0
