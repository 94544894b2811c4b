#pragma once
// Where each vertex element goes in GL: the attribute location of a declaration usage and usage
// index. The shaders' inputs use the same locations.

#include <cstdint>

namespace gl {

// Declaration usages (D3DDECLUSAGE).
enum class DeclUsage : std::uint8_t {
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    PointSize = 4,
    TexCoord = 5,
    Tangent = 6,
    Binormal = 7,
    TessFactor = 8,
    PositionT = 9,
    Color = 10,
    Fog = 11,
    Depth = 12,
    Sample = 13,
};

constexpr int kAttributeLocations = 16;

// Locations: position 0, blend weights 1, blend indices 2, normal 3, colours 0 and 1 at 4 and 5,
// tangent 6, binormal 7, texture coordinates 0..7 at 8..15; -1 for any other usage or index.
constexpr int attributeLocation(std::uint8_t usage, std::uint8_t index)
{
    switch (static_cast<DeclUsage>(usage)) {
    case DeclUsage::Position:
    case DeclUsage::PositionT:
        return index == 0 ? 0 : -1;
    case DeclUsage::BlendWeight:
        return index == 0 ? 1 : -1;
    case DeclUsage::BlendIndices:
        return index == 0 ? 2 : -1;
    case DeclUsage::Normal:
        return index == 0 ? 3 : -1;
    case DeclUsage::Color:
        return index < 2 ? 4 + index : -1;
    case DeclUsage::Tangent:
        return index == 0 ? 6 : -1;
    case DeclUsage::Binormal:
        return index == 0 ? 7 : -1;
    case DeclUsage::TexCoord:
        return index < 8 ? 8 + index : -1;
    default:
        return -1;
    }
}

} // namespace gl
