#pragma once
// Every XML text the program reads may come from a file the player can change: it is parsed
// from a padded copy, so that a multi-byte sequence cut off at the end never leads the reader
// past the text, and with a bound on how deeply its elements nest, so that no text can exhaust
// the reading thread's stack.
#include <cstddef>
#include <string_view>

class TiXmlDocument;

namespace Core {

// Deeper nesting than this is refused.
inline constexpr std::size_t kMaxXmlDepth = 1000;

// Parses the text into the document; false when it is not well-formed XML or nests deeper than
// the bound (then nothing is parsed and the document stays empty).
bool parseXmlText(TiXmlDocument& document, std::string_view text);

} // namespace Core
