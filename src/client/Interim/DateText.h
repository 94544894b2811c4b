#pragma once
// Stand-in for the date text of the UI layer until it exists: logs the call ("dateText(5000)")
// and gives the empty text.
#include "core/WideString.h"

#include <cstdint>

namespace Client {

// The date text of a world time in steps.
void dateText(std::uint32_t worldTime, Core::WideString& text);

} // namespace Client
