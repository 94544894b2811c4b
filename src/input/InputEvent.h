#pragma once
// One timed input event, as the devices hand them out and the action maps queue them. Lives in
// memory only; nothing writes one to a file or the wire.

#include <cstdint>

struct InputEvent {
    static constexpr std::int32_t kAxis = 0;
    static constexpr std::int32_t kButton = 1;
    static constexpr std::int32_t kPov = 2;

    std::uint32_t time = 0;   // milliseconds of the tick count
    std::int32_t kind = 0;    // kAxis, kButton or kPov
    std::int32_t control = 0; // the axis or button number, 0 for the POV; an action after translation
    std::int32_t value = 0;   // position or movement; button state (0x80 or 0, pads 0 to 255); POV angle or -1

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};
