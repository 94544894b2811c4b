#pragma once
// Free helpers of the game's screens that keep no state of their own.

#include "core/WideString.h"

#include <cstdint>
#include <span>

namespace NGFxGUI {

// The icon tooltip of building entries under a title; no entry gives the title.
Core::WideString buildIconTooltipText(std::span<const std::int32_t> entries, const Core::WideString& title);

} // namespace NGFxGUI
