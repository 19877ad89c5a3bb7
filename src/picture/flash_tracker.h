// Flashes after ITU-R BT.1702 and Ofcom's Guidance Note on flashing images: a flash is a
// pair of opposing changes in luminance of 20 cd/m² or more while the darker image is below
// 160 cd/m², over more than a quarter of the screen; more than three flashes in any one
// second are harmful. A red flash is a pair of opposing transitions to or from a saturated
// red (R / (R + G + B) of 0.8 or more, with (R - G - B) × 320 changing by more than 20,
// the working definition of Harding and Binnie that WCAG 2 takes).
//
// Luminance follows the guidance's display: a 200 cd/m² white and a 2.4 power law,
// L = 200 × ((Y′ - 16) / 219)^2.4. Each area of 8 × 8 pixels is followed on its own, by
// its mean luma and chroma: it makes a transition when it has moved 20 cd/m² from its last
// extreme, and the picture makes one when the areas that made one the same way cover more
// than a quarter of its pixels.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "picture/picture_view.h"

// The guidance's figures.
constexpr double kFlashLuminanceChange = 20;  // cd/m²
constexpr double kFlashDarkerBelow = 160;     // cd/m²
constexpr double kFlashAreaShare = 0.25;      // more than this share of the screen
constexpr double kRedShareSaturated = 0.8;    // R / (R + G + B)
constexpr double kRedChange = 20;             // of (R - G - B) × 320
constexpr int kFlashesPerSecondMax = 3;       // more fail
// Flashing at two or three a second that goes on this long is extended flashing.
constexpr double kExtendedFlashingSeconds = 5;

// Display luminance in cd/m² of a luma code.
double DisplayLuminance(double luma);

// A transition a picture made: +1 brighter (or redder), -1 darker, 0 none, or kBothWays
// when more than a quarter of the areas turned each way (a pattern that inverts: every piece
// of it flashes).
constexpr int kBothWays = 2;
struct FlashStep {
    int luminance = 0;
    int red = 0;
};

class FlashTracker {
  public:
    // The first picture, and the first after a change of size, sets where each area starts.
    FlashStep Track(const PictureView& picture);

  private:
    struct Area {
        std::vector<float> extreme;  // the value at the area's last turn
        std::vector<int8_t> direction;
        // Follows one area's value; returns its transition.
        int Follow(size_t i, float value, float change, float darkerBelow);
    };
    // +1 or -1 when areas of more than a quarter of the pixels turned that way, kBothWays
    // when each way did.
    static int PictureTransition(uint32_t up, uint32_t down, size_t pixels);

    int width_ = 0;
    int height_ = 0;
    Area luminance_;
    Area red_;
    std::vector<uint32_t> lumaSums_;  // of each area, for the picture being tracked
    std::vector<uint32_t> cbSums_;
    std::vector<uint32_t> crSums_;
};

// Where flashing of one kind was worst, over every one-second window of a stream.
struct FlashFigures {
    int maxFlashes = 0;       // in any one second
    double maxAtSeconds = 0;  // where the first such second starts
    // The first second with more than kFlashesPerSecondMax; negative when none.
    double firstFailingSeconds = -1;
    // The longest stretch in which every second held two or more flashes, and where it starts.
    double extendedSeconds = 0;
    double extendedFromSeconds = 0;

    bool operator==(const FlashFigures&) const = default;
};

// Counts the transitions of one kind over the one-second window that ends at each picture;
// two opposing transitions make a flash, and transitions of the same way one after the
// other count once. A transition both ways opposes the one before it, whichever that was.
class FlashCounter {
  public:
    // The picture shown from `seconds` for `duration` seconds and its transition; returns
    // the flashes in the second that ends with it.
    int Add(double seconds, double duration, int transition);
    const FlashFigures& Figures() const { return figures_; }

  private:
    void NoteWindow(double end, int flashes);

    std::deque<double> transitions_;  // in the last second
    int lastDirection_ = 0;
    FlashFigures figures_;
    double stretchFrom_ = -1;  // where the current stretch of two or more started
};
