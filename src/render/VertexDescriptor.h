#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Render {

class Device;

// A vertex layout made into the device's declaration: a list of streams, each a list of 16-bit
// channel codes (declaration type in the low byte, usage in the high byte).
class VertexDescriptor : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::VertexDescriptor";

    using Streams = std::vector<std::vector<std::uint16_t>>;

    // Builds the declaration of the streams; true only when a new one was created.
    virtual bool create(Device* device, const Streams& streams) = 0;
};

// What fills vertex data: the usages of the channel codes (the declaration's numbering), the code
// of a declaration type and a usage, and the writing of one value's bytes.
namespace VertexData {

inline constexpr std::uint16_t kUsagePosition = 0;
inline constexpr std::uint16_t kUsageNormal = 3;
inline constexpr std::uint16_t kUsageTexCoord = 5;
inline constexpr std::uint16_t kUsageColour = 10;

constexpr std::uint16_t channel(std::uint16_t type, std::uint16_t usage)
{
    return static_cast<std::uint16_t>(type | (usage << 8));
}

// Writes the value's bytes at `out`; returns the place after them.
template <class T>
char* put(char* out, T value)
{
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

} // namespace VertexData

} // namespace Render
