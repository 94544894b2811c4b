/*
 * Builds the shader parameter of instanced drawing by splitting a blank-separated text into
 * interned channel names. A null text gives no channels.
 */
#include "render/VertexInstanceShaderParameter.h"

#include <algorithm>
#include <string>

namespace Render {

VertexInstanceShaderParameter::VertexInstanceShaderParameter(Device* owner, VertexShader* value, const char* channels)
    : VertexShaderParameter(kParameterName, value, owner)
{
    const std::string text = channels != nullptr ? channels : "";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        // Leading, trailing or doubled blanks give empty pieces, which are skipped.
        if (end > at) {
            m_channels.push_back(internName(text.substr(at, end - at).c_str()));
        }
        at = end + 1;
    }
}

} // namespace Render
