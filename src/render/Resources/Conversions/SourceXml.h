#pragma once
// Material and texture-shader sources come from archives and folders the player can fill: their
// XML is read with a bound on how deeply its elements nest, so that no source can exhaust the
// reading thread's stack.
#include <cstddef>
#include <string_view>

class TiXmlDocument;

namespace Render {

// Deeper nesting than this is refused.
inline constexpr std::size_t kMaxSourceXmlDepth = 1000;

// Parses the text into the document; false when it is not well-formed XML or nests deeper than
// the bound (then nothing is parsed).
bool parseSourceXml(TiXmlDocument& document, std::string_view text);

} // namespace Render
