#pragma once
#include "core/WideString.h"

#include <cstdarg>

namespace Client {

// printf-style wide formatting (see Core::wideFormatV) into the text, through the scratch
// buffer of the localisation utilities; returns the number of characters written. Runs on the
// thread that drives the user interface: the scratch buffer is shared and unlocked.
int formatTextV(Core::WideString& text, const char16_t* format, va_list args);
int formatText(Core::WideString& text, const char16_t* format, ...);

} // namespace Client
