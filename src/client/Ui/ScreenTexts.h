#pragma once
// The screens' number texts built on the client's text helpers and text ids.

#include "core/WideString.h"

#include <cstdint>

namespace NGFxGUI {

// Appends the good's icon line with the amount.
void appendGoodLine(Core::WideString& text, std::uint32_t good, std::uint32_t amount);

} // namespace NGFxGUI
