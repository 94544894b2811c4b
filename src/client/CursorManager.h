#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Render {
class Device;
} // namespace Render

namespace Client {

// The game's hardware mouse cursor: four cursor images turned into device surfaces, the selected
// one handed to the render device with its hot spot.
class CursorManager : public Core::ReferencedObject {
public:
    CursorManager() = default;

    // Starts loading the cursor images for the device; true.
    bool init(Render::Device* device);
    // Drops the images, their surfaces and the device.
    void release();
    // Selects the cursor shown (0 to 3).
    void setCursor(const std::int32_t& index);
};

} // namespace Client
