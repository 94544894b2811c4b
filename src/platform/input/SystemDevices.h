#pragma once
// The system keyboard and mouse as both backends offer them.

#include "platform/input/BufferedDevice.h"

#include <cstddef>

namespace input {

// The mouse's objects, in this order: movement right, movement down, the wheel (120 a notch
// away from the user), then the left, right, middle and two side buttons.
constexpr std::size_t kMouseX = 0;
constexpr std::size_t kMouseY = 1;
constexpr std::size_t kMouseWheel = 2;
constexpr std::size_t kMouseLeft = 3;
constexpr std::size_t kMouseRight = 4;
constexpr std::size_t kMouseMiddle = 5;
constexpr std::size_t kMouseSide1 = 6;
constexpr std::size_t kMouseSide2 = 7;

// One button per scan code of the key table, its instance number the scan code.
DeviceDescription keyboardDescription();
DeviceDescription mouseDescription();

} // namespace input
