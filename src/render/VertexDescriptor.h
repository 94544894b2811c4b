#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>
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

} // namespace Render
