#include "render/VertexInstanceShaderParameter.h"

#include "services/serialization/InternedString.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Render {

VertexInstanceShaderParameter::VertexInstanceShaderParameter(Device* owner, VertexShader* value, const char* channels)
    : VertexShaderParameter(kParameterName, value, owner)
{
    const std::string text = channels != nullptr ? channels : "";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            m_channels.push_back(internName(text.substr(at, end - at).c_str()));
        }
        at = end + 1;
    }
}

void VertexInstanceShaderParameter::saveArchive(Serialization::BinaryOutArchive& out) const
{
    out.saveScalar(std::uint8_t{0});
    VertexShaderParameter::saveArchive(out);
    out.saveScalar(static_cast<std::uint32_t>(m_channels.size()));
    for (const char* channel : m_channels) {
        const auto length = static_cast<std::uint32_t>(channel != nullptr ? std::strlen(channel) : 0);
        out.saveScalar(std::uint8_t{0});
        out.saveScalar(length);
        out.saveBinary(channel, static_cast<int>(length));
    }
}

void VertexInstanceShaderParameter::loadArchive(Serialization::BinaryInArchive& in)
{
    in.loadScalar<std::uint8_t>();
    VertexShaderParameter::loadArchive(in);
    m_channels.clear();
    // A channel takes at least its u8 0 and its length.
    constexpr std::uint32_t kChannelBytes = 5;
    const std::uint32_t count = in.readCount(kChannelBytes);
    m_channels.reserve(in.capacityFor(count, kChannelBytes));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        in.loadScalar<std::uint8_t>();
        const char* channel = Serialization::readInternedString(in);
        if (!in.failed()) {
            m_channels.push_back(channel);
        }
    }
}

} // namespace Render
