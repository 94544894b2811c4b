#pragma once
// The image readers behind the image helpers: a file's description and the bytes of each of its
// levels, read checked against the file's bytes.
#include "platform/render/D3dx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx {

// Larger decoded images (PNG, JPEG) are refused: no device takes them, and their pixels would
// cost far more memory than their compressed bytes.
constexpr UINT kMaxDecodedDimension = 8192;

// One level of one face: rows of rowBytes each (rows of 4 x 4 blocks for the compressed
// formats), slices of them for a volume.
struct ImageLevel {
    const std::uint8_t* bytes = nullptr;
    std::size_t rowBytes = 0;
    UINT rows = 0;
    UINT slices = 1;
    UINT width = 0;
    UINT height = 0;
};

struct Image {
    D3DXIMAGE_INFO info;
    // 6 for a cube map, else 1.
    UINT faces = 1;
    // Face after face, each with its levels from the largest on.
    std::vector<ImageLevel> levels;
    // The decoded pixels of a PNG or JPEG file (a DDS file's levels point into its bytes).
    std::vector<std::uint8_t> decoded;

    const ImageLevel& level(UINT face, UINT level) const { return levels[face * info.MipLevels + level]; }
};

// Bytes of one row (of blocks, for the compressed formats) and the number of rows of a level of
// the format; {0, 0} for a format the readers do not produce.
struct RowLayout {
    std::size_t rowBytes;
    UINT rows;
};
RowLayout rowLayout(D3DFORMAT format, UINT width, UINT height);
bool isCompressed(D3DFORMAT format);

// Each reads its own kind of file; false when the bytes are not that kind or do not fit. With
// `pixels` false only the description is read.
bool readDds(const std::uint8_t* bytes, std::size_t size, Image& image);
bool readPng(const std::uint8_t* bytes, std::size_t size, Image& image, bool pixels);
bool readJpeg(const std::uint8_t* bytes, std::size_t size, Image& image, bool pixels);
// The steps the PNG and JPEG readers share. describeDecoded describes a flat image of one face
// and one level (and drops any earlier levels and pixels); addDecodedLevel adds that level over
// the decoded pixels, rows of rowBytes each.
void describeDecoded(Image& image, UINT width, UINT height, D3DFORMAT format, D3DXIMAGE_FILEFORMAT fileFormat);
void addDecodedLevel(Image& image, std::size_t rowBytes);
// Whichever reader takes the file.
bool readImage(const void* bytes, std::size_t size, Image& image, bool pixels);

} // namespace d3dx
