// A payload source that shows each payload to a second reader on its way: the picture
// decoder takes the video walk's bytes as the walk loads them, with no second reading.
#pragma once

#include <functional>
#include <span>
#include <utility>

#include "input/stream_reader.h"

class PayloadTap : public PayloadSource {
  public:
    using Viewer = std::function<void(std::span<const uint8_t>)>;

    PayloadTap(PayloadSource& source, Viewer viewer)
        : source_(source), viewer_(std::move(viewer)) {}

    std::span<const uint8_t> NextPayload(bool& packetMet) override {
        std::span<const uint8_t> payload = source_.NextPayload(packetMet);
        if (!payload.empty()) viewer_(payload);
        return payload;
    }

  private:
    PayloadSource& source_;
    Viewer viewer_;
};
