#pragma once
#include "core/WideString.h"

#include <cstdint>

namespace NGFxGUI {

// The text with its placeholder "%1" replaced by the integer as "%d" writes it.
Core::WideString formatIntArg(const Core::WideString& text, std::int32_t value);

} // namespace NGFxGUI
