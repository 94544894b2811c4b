#pragma once
#include <string>
#include <string_view>

namespace Core {

// Text for an HTML or XML page, in element content or in a quoted attribute: &, <, >, " and '
// written as character references.
std::string escapeMarkup(std::string_view text);

} // namespace Core
