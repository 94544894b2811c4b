#pragma once
#include "platform/render/D3d9.h"

#include <cstdint>

namespace Render {

// The renderer's texture-format numbers: the rows of one table giving the Direct3D format to
// create, whether the format is a depth format and has stencil, and the Direct3D format that
// maps a device format back to the row.
class TextureFormat {
public:
    struct Row {
        D3DFORMAT createFormat;
        bool depth;
        bool stencil;
        D3DFORMAT reverseFormat;
    };

    static constexpr std::uint32_t kRowCount = 15;
    static constexpr std::uint32_t kX8R8G8B8 = 6;
    static constexpr std::uint32_t kR5G6B5 = 4;
    static constexpr std::uint32_t kD24S8 = 8;
    // The DF16 depth format and the NULL colour format (a target nothing is drawn into).
    static constexpr std::uint32_t kDf16Row = 10;
    static constexpr std::uint32_t kNullRow = 13;
    // The row of formats the table does not know.
    static constexpr std::uint32_t kUnknown = 14;
    static constexpr D3DFORMAT kUnknownFormat = 0xFFFFFFFFu;

    // A number past the table reads as the unknown row.
    static const Row& row(std::uint32_t index);
    static D3DFORMAT createFormat(std::uint32_t index) { return row(index).createFormat; }
    static bool isDepth(std::uint32_t index) { return row(index).depth; }
    static bool hasStencil(std::uint32_t index) { return row(index).stencil; }
    // The first of rows 0..13 whose reverse-lookup format is the format; kUnknown when none.
    static std::uint32_t rowOf(D3DFORMAT format);
};

} // namespace Render
