#pragma once
// A town building's icon on the screen: its type, variant and projected position.

#include "render/Camera.h"

#include <cstdint>

namespace Client {

struct UiBuildingIcon {
    std::uint32_t type = 0;
    std::uint8_t variant = 0;
    Render::Vector4 position;
};

} // namespace Client
