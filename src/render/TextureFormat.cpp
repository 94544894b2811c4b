/*
 * Holds the table behind the renderer's format numbers and looks it up in both directions. A
 * number picks a row directly, while a Direct3D format is searched for among the reverse formats.
 */
#include "render/TextureFormat.h"

#include <array>

namespace Render {

namespace {

constexpr D3DFORMAT kDF16 = MAKEFOURCC('D', 'F', '1', '6');
constexpr D3DFORMAT kNULL = MAKEFOURCC('N', 'U', 'L', 'L');

// The position is the format number, so the order must agree with the row constants in the header.
// Rows 6 and 7 both create X8R8G8B8 but differ in reverse format, so X8R8G8B8 maps back to 6 and
// R8G8B8 to 7.
constexpr std::array<TextureFormat::Row, TextureFormat::kRowCount> kRows{{
    {D3DFMT_A8R8G8B8, false, false, D3DFMT_A8R8G8B8},
    {D3DFMT_A1R5G5B5, false, false, D3DFMT_A1R5G5B5},
    {D3DFMT_A2R10G10B10, false, false, D3DFMT_A2R10G10B10},
    {D3DFMT_A16B16G16R16, false, false, D3DFMT_A16B16G16R16},
    {D3DFMT_R5G6B5, false, false, D3DFMT_R5G6B5},
    {D3DFMT_X1R5G5B5, false, false, D3DFMT_X1R5G5B5},
    {D3DFMT_X8R8G8B8, false, false, D3DFMT_X8R8G8B8},
    {D3DFMT_X8R8G8B8, false, false, D3DFMT_R8G8B8},
    {D3DFMT_D24S8, true, true, D3DFMT_D24S8},
    {D3DFMT_D16, true, false, D3DFMT_D16},
    {kDF16, true, false, kDF16},
    {D3DFMT_R16F, false, false, D3DFMT_R16F},
    {D3DFMT_R32F, false, false, D3DFMT_R32F},
    {kNULL, false, false, kNULL},
    // The unknown row is never found by its reverse format.
    {TextureFormat::kUnknownFormat, false, false, TextureFormat::kUnknownFormat},
}};

} // namespace

const TextureFormat::Row& TextureFormat::row(std::uint32_t index)
{
    return kRows[index < kRowCount ? index : kUnknown];
}

std::uint32_t TextureFormat::rowOf(D3DFORMAT format)
{
    // Stops before the unknown row, which is the fallback result.
    for (std::uint32_t i = 0; i < kUnknown; ++i) {
        if (kRows[i].reverseFormat == format) {
            return i;
        }
    }
    return kUnknown;
}

} // namespace Render
