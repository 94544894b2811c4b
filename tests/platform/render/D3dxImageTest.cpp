/*
 * Checks the image loading and saving calls against files built by the tests: DDS, PNG and JPEG go
 * in, and the info, the texels or a refusal come out. The fixture makes a recording device for
 * each test and compares the count of live objects before and after, so a texture or surface that
 * a test gets must be released before the test ends. The DDS checks compare texels with the bytes
 * of the file itself, which ties their offsets to the layout the DDS helper writes. A refusal is
 * expected as D3DERR_INVALIDCALL.
 */
#include "platform/render/D3dx.h"
#include "platform/render/RecordingDevice.h"
#include "support/DdsFile.h"
#include "support/ImageFiles.h"
#include "support/RecordingDeviceSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using TestSupport::DdsLayout;
using TestSupport::ddsFile;
using TestSupport::ddsLevelBytes;

class D3dxImage : public ::testing::Test {
protected:
    // The live count is taken before the device is made, so the device itself is among the things
    // TearDown must see released. The log is cleared last, which keeps the setup's own calls out
    // of what a test finds there.
    void SetUp() override
    {
        d3d::resetScript();
        m_liveAtStart = d3dLiveObjectCount();
        m_setup.emplace(64, 64);
        ASSERT_TRUE(m_setup->made());
        device = m_setup->device;
        d3d::callLog().clear();
    }

    void TearDown() override
    {
        // The setup has to go before the count is compared, since the objects it holds would
        // otherwise be reported as leaks.
        m_setup.reset();
        device = nullptr;
        EXPECT_EQ(d3dLiveObjectCount(), m_liveAtStart) << "a seam object was not released";
        d3d::resetScript();
    }

    // Runs the in-memory loader with the arguments the tests vary and fixes the rest. The caller
    // owns the returned texture and must release it. A refused file is expected to give null, and
    // the code is passed back only when result is set.
    IDirect3DTexture9* textureOf(const std::vector<char>& file, HRESULT* result = nullptr, UINT mipLevels = D3DX_FROM_FILE,
                                 D3DFORMAT format = D3DFMT_FROM_FILE, UINT width = D3DX_DEFAULT, D3DCOLOR key = 0)
    {
        IDirect3DTexture9* texture = nullptr;
        const HRESULT made = D3DXCreateTextureFromFileInMemoryEx(
            device, file.data(), static_cast<UINT>(file.size()), width, D3DX_DEFAULT, mipLevels, 0, format,
            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, key, nullptr, nullptr, &texture);
        if (result != nullptr) {
            *result = made;
        }
        return texture;
    }

    // The bytes of a 2D level, row after row without padding.
    static std::vector<char> levelBytes(IDirect3DTexture9* texture, UINT level, std::size_t rowBytes, UINT rows)
    {
        D3DLOCKED_RECT locked;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::vector<char> bytes;
        for (UINT row = 0; row < rows; ++row) {
            // Pitch may be larger than rowBytes, so each row start is computed from it and only
            // rowBytes are taken. For block formats a row here is a row of 4 x 4 blocks.
            const char* from = static_cast<const char*>(locked.pBits) + static_cast<std::size_t>(locked.Pitch) * row;
            bytes.insert(bytes.end(), from, from + rowBytes);
        }
        texture->UnlockRect(level);
        return bytes;
    }

    // Plain pointer to the device of m_setup, of no use once m_setup is reset.
    IDirect3DDevice9* device = nullptr;

private:
    // Optional, so that SetUp can build it after the count is taken and TearDown can destroy it
    // before the count is compared.
    std::optional<TestSupport::RecordingDeviceSetup> m_setup;
    std::size_t m_liveAtStart = 0;
};

// Walks the file and the texture side by side. A 16 x 8 image halves to 8 x 4, 4 x 2, 2 x 1 and 1
// x 1, which makes five levels. A8R8G8B8 then holds 512 + 128 + 32 + 8 + 4 = 684 bytes of pixels
// and DXT1 64 + 16 + 8 + 8 + 8 = 104.
TEST_F(D3dxImage, EveryDdsFormatLoadsWithItsWholeMipChainCopiedLevelByLevel)
{
    struct Case {
        D3DFORMAT format;
        std::size_t blockBytes; // per pixel, or per 4 x 4 block
        bool blocks;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 4, false}, {D3DFMT_X8R8G8B8, 4, false},      {D3DFMT_L8, 1, false},
        {D3DFMT_A8, 1, false},       {D3DFMT_DXT1, 8, true},           {D3DFMT_DXT3, 16, true},
        {D3DFMT_DXT5, 16, true},     {D3DFMT_R16F, 2, false},          {D3DFMT_A16B16G16R16F, 8, false},
        {D3DFMT_R32F, 4, false},     {D3DFMT_A32B32G32R32F, 16, false},
    };
    for (const Case& c : cases) {
        const DdsLayout layout{16, 8, c.format, 5};
        const std::vector<char> file = ddsFile(layout);
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), S_OK) << c.format;
        EXPECT_EQ(info.Width, 16u);
        EXPECT_EQ(info.Height, 8u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 5u);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);

        IDirect3DTexture9* texture = textureOf(file);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->GetLevelCount(), 5u);
        // The pixels start after the 4-byte magic and the 124-byte header.
        std::size_t offset = 128;
        for (UINT level = 0; level < 5; ++level) {
            // The shorter side reaches 1 first and has to stay there: 8 >> 4 is 0.
            const UINT width = std::max(16u >> level, 1u);
            const UINT height = std::max(8u >> level, 1u);
            // Blocks are rounded up, because a level smaller than 4 x 4 still takes a whole block:
            // a width of 2 gives (2 + 3) / 4 = 1.
            const std::size_t rowBytes = c.blocks ? (width + 3) / 4 * c.blockBytes : width * c.blockBytes;
            const UINT rows = c.blocks ? (height + 3) / 4 : height;
            const std::vector<char> expected(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                             file.begin() + static_cast<std::ptrdiff_t>(offset + rowBytes * rows));
            EXPECT_EQ(levelBytes(texture, level, rowBytes, rows), expected) << c.format << " level " << level;
            offset += rowBytes * rows;
        }
        // Nothing of the file may be left over, so the level sizes computed here must add up to
        // what was written.
        EXPECT_EQ(offset, file.size());
        texture->Release();
    }
}

TEST_F(D3dxImage, CubeFacesAndVolumeSlicesLandInTheirOwnLevels)
{
    const std::vector<char> cubeFile = ddsFile({4, 4, D3DFMT_A8R8G8B8, 3, 1, true});
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, cubeFile.data(), static_cast<UINT>(cubeFile.size()), &cube),
              S_OK);
    EXPECT_EQ(cube->GetLevelCount(), 3u);
    // The 4 x 4, 2 x 2 and 1 x 1 levels at four bytes per pixel make 84. The file holds the whole
    // chain of one face before the next, so level 1 of face 2 starts at 128 + 2 * 84 + 64 = 360.
    const std::size_t faceBytes = 64 + 16 + 4;
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(face, 1, &locked, nullptr, 0), S_OK);
        // Level 1 of the face: after the face's level 0.
        EXPECT_EQ(std::memcmp(locked.pBits, cubeFile.data() + 128 + face * faceBytes + 64, 16), 0) << face;
        cube->UnlockRect(face, 1);
    }
    cube->Release();

    const std::vector<char> volumeFile = ddsFile({4, 2, D3DFMT_L8, 2, 4});
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, volumeFile.data(), static_cast<UINT>(volumeFile.size()),
                                                      &volume),
              S_OK);
    D3DVOLUME_DESC level;
    // All three sides halve: 4 x 2 x 4 becomes 2 x 1 x 2.
    ASSERT_EQ(volume->GetLevelDesc(1, &level), S_OK);
    EXPECT_EQ(level.Width, 2u);
    EXPECT_EQ(level.Height, 1u);
    EXPECT_EQ(level.Depth, 2u);
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(0, &box, 0), S_OK);
    for (int slice = 0; slice < 4; ++slice) {
        // A slice is two rows of four one-byte pixels, compared as one run of 8 bytes, which needs
        // a row pitch of 4. SlicePitch is the step in the texture and 8 the step in the file.
        EXPECT_EQ(std::memcmp(static_cast<const char*>(box.pBits) + box.SlicePitch * slice,
                              volumeFile.data() + 128 + slice * 8, 8),
                  0)
            << slice;
    }
    volume->UnlockBox(0);
    volume->Release();

    // Each helper makes only its own kind.
    IDirect3DCubeTexture9* notCube = nullptr;
    const std::vector<char> flat = ddsFile({4, 4});
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, flat.data(), static_cast<UINT>(flat.size()), &notCube),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(notCube, nullptr);
    HRESULT result = S_OK;
    EXPECT_EQ(textureOf(cubeFile, &result), nullptr);
    EXPECT_EQ(result, D3DERR_INVALIDCALL);
}

// Cuts each file at each length below its full size, from nothing to one byte short. The info
// query alone must refuse them, so it has to measure the pixel data the header promises and not
// only the header. The layouts cover a flat mip chain, a compressed cube and a volume.
TEST_F(D3dxImage, EveryCutOfADdsFileIsRefusedWithoutReadingPastIt)
{
    for (const DdsLayout& layout : {DdsLayout{8, 8, D3DFMT_A8R8G8B8, 4}, DdsLayout{8, 8, D3DFMT_DXT1, 2, 1, true},
                                DdsLayout{4, 4, D3DFMT_L8, 3, 4}}) {
        const std::vector<char> whole = ddsFile(layout);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // A buffer of exactly the cut length, so that a read past it is caught.
            const std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            D3DXIMAGE_INFO info;
            // An empty vector may return a pointer other than null from data(), so the zero length
            // is paired with null explicitly.
            ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(cut.empty() ? nullptr : cut.data(),
                                                       static_cast<UINT>(length), &info),
                      D3DERR_INVALIDCALL)
                << length;
        }
        D3DXIMAGE_INFO info;
        // The uncut file must pass, or the refusals above would prove nothing about the cuts.
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(whole.data(), static_cast<UINT>(whole.size()), &info), S_OK);
    }
}

// Builds a file from each layout and overwrites one 32-bit word of it, so the refusal comes from
// that single change. The last case writes the magic number back over itself, so there the layout
// alone is what must be refused.
TEST_F(D3dxImage, DdsHeadersThatDoNotDescribeAReadableTextureAreRefused)
{
    struct Case {
        const char* name;
        DdsLayout layout;
        std::size_t offset; // of a u32 of the header to replace
        std::uint32_t value;
    };
    // The offsets count from the start of the file: 4 is the header size, 12 the height, 16 the
    // width, 24 the depth, 28 the mip count, 84 the four-character code, 88 the bits per pixel and
    // 112 the cube and volume flags. An 8 x 8 image has levels of 8, 4, 2 and 1, so a count of 5
    // is one too many. The huge sides at 16 bytes per pixel give totals beyond 32 bits, so a size
    // computed in 32 bits would wrap and could look small enough.
    const Case cases[] = {
        {"a chain longer than the size allows", {8, 8, D3DFMT_A8R8G8B8, 4}, 28, 5},
        {"a header of another size", {8, 8}, 4, 128},
        {"no width", {8, 8}, 16, 0},
        {"a huge size in few bytes", {8, 8, D3DFMT_A32B32G32R32F}, 16, 0xFFFFFFFFu},
        {"a huge volume in few bytes", {8, 8, D3DFMT_A32B32G32R32F, 1, 2}, 24, 0xFFFFFFFFu},
        {"a cube missing a face", {8, 8, D3DFMT_A8R8G8B8, 1, 1, true}, 112, 0xBE00u},
        {"a cube that is not square", {8, 8, D3DFMT_A8R8G8B8, 1, 1, true}, 12, 4},
        {"a cube and a volume at once", {8, 8, D3DFMT_A8R8G8B8, 1, 1, true}, 112, 0x20FE00u},
        {"a format of the extended header", {8, 8, D3DFMT_DXT1}, 84, MAKEFOURCC('D', 'X', '1', '0')},
        {"an unknown four-character code", {8, 8, D3DFMT_DXT1}, 84, MAKEFOURCC('A', 'T', 'I', '2')},
        {"a 16-bit colour layout", {8, 8, D3DFMT_X8R8G8B8}, 88, 16},
        {"a compressed volume", {8, 8, D3DFMT_DXT1, 1, 2}, 0, 0x20534444u},
    };
    for (const Case& c : cases) {
        std::vector<char> file = ddsFile(c.layout);
        TestSupport::putWord(file, c.offset, c.value);
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info),
                  D3DERR_INVALIDCALL)
            << c.name;
    }
}

// Asks for one file in different ways. A request may repeat what the file has or take fewer
// levels, but one that would need scaling, converting, a colour key or extra levels is refused.
TEST_F(D3dxImage, TheTextureFollowsTheAskedLevelsFormatAndSizeOrRefuses)
{
    const std::vector<char> file = ddsFile({16, 16, D3DFMT_A8R8G8B8, 5});
    struct Case {
        const char* name;
        UINT mipLevels;
        D3DFORMAT format;
        UINT width;
        D3DCOLOR key;
        HRESULT result;
        // The level count expected, with 0 standing for a refusal and so for a null texture.
        UINT levels;
    };
    // A width of 0, D3DX_DEFAULT and the file's own 16 all give the same size here. Six levels are
    // refused because 16, 8, 4, 2 and 1 make five.
    const Case cases[] = {
        {"from the file", D3DX_FROM_FILE, D3DFMT_FROM_FILE, D3DX_DEFAULT, 0, S_OK, 5},
        {"the default", D3DX_DEFAULT, D3DFMT_UNKNOWN, 0, 0, S_OK, 5},
        {"fewer levels", 2, D3DFMT_A8R8G8B8, 16, 0, S_OK, 2},
        {"more levels than the file has", 6, D3DFMT_FROM_FILE, D3DX_DEFAULT, 0, D3DERR_INVALIDCALL, 0},
        {"another format", D3DX_FROM_FILE, D3DFMT_X8R8G8B8, D3DX_DEFAULT, 0, D3DERR_INVALIDCALL, 0},
        {"another width", D3DX_FROM_FILE, D3DFMT_FROM_FILE, 32, 0, D3DERR_INVALIDCALL, 0},
        {"a colour key", D3DX_FROM_FILE, D3DFMT_FROM_FILE, D3DX_DEFAULT, 0xFFFF00FFu, D3DERR_INVALIDCALL, 0},
    };
    for (const Case& c : cases) {
        HRESULT result = E_FAIL;
        IDirect3DTexture9* texture = textureOf(file, &result, c.mipLevels, c.format, c.width, c.key);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(texture != nullptr, c.levels > 0) << c.name;
        if (texture != nullptr) {
            EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.name;
            texture->Release();
        }
    }
}

TEST_F(D3dxImage, PngFilesBecomeGreyColourOrAlphaTexturesInTheDevicesByteOrder)
{
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 128, 0, 255, 0, 64, 0, 0, 255, 0, 10, 20, 30, 255};
    const std::vector<std::uint8_t> grey = {0, 85, 170, 255};
    struct Case {
        const char* name;
        std::vector<char> file;
        D3DFORMAT format;
        std::vector<char> texels; // blue, green, red, alpha per texel; one byte for grey
    };
    // The texels are signed chars, so 255 reads as -1, 170 as -86 and 128 as -128. The red pixel
    // 255, 0, 0, 128 becomes 0, 0, -1, -128 once blue comes first. The green pixel with alpha 64
    // keeps its full 255, so colours are not multiplied by alpha. The colour file has no alpha and
    // gets 255 in the fourth byte.
    const Case cases[] = {
        {"colour", TestSupport::pngFile(2, 2, 3, rgb), D3DFMT_X8R8G8B8,
         {0, 0, -1, -1, 0, -1, 0, -1, -1, 0, 0, -1, 30, 20, 10, -1}},
        {"with alpha", TestSupport::pngFile(2, 2, 4, rgba), D3DFMT_A8R8G8B8,
         {0, 0, -1, -128, 0, -1, 0, 64, -1, 0, 0, 0, 30, 20, 10, -1}},
        {"grey", TestSupport::pngFile(2, 2, 1, grey), D3DFMT_L8, {0, 85, -86, -1}},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.name;
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &info), S_OK);
        EXPECT_EQ(info.Format, c.format) << c.name;
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG) << c.name;
        EXPECT_EQ(info.MipLevels, 1u) << c.name;
        IDirect3DTexture9* texture = textureOf(c.file);
        ASSERT_NE(texture, nullptr) << c.name;
        // L8 has one byte per texel and the other two formats four, so a row of two texels is 2 or
        // 8 bytes.
        const std::size_t pixel = c.format == D3DFMT_L8 ? 1 : 4;
        EXPECT_EQ(levelBytes(texture, 0, 2 * pixel, 2), c.texels) << c.name;
        texture->Release();
    }
}

// JPEG is lossy, so values may be off by 2 either way. Each image has a single value throughout,
// and the three colour bytes are equal, so this test does not show their order.
TEST_F(D3dxImage, JpegFilesBecomeColourOrGreyTexturesWithOpaqueAlpha)
{
    const std::vector<std::uint8_t> rgb(8 * 8 * 3, 200);
    const std::vector<std::uint8_t> grey(8 * 8, 60);
    const std::vector<char> colourFile = TestSupport::jpegFile(8, 8, 3, rgb);
    const std::vector<char> greyFile = TestSupport::jpegFile(8, 8, 1, grey);

    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(colourFile.data(), static_cast<UINT>(colourFile.size()), &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    IDirect3DTexture9* colour = textureOf(colourFile);
    ASSERT_NE(colour, nullptr);
    const std::vector<char> texels = levelBytes(colour, 0, 32, 8);
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        for (std::size_t k = 0; k < 3; ++k) {
            // The cast is needed because 200 held in a signed char is -56.
            EXPECT_NEAR(static_cast<std::uint8_t>(texels[i + k]), 200, 2) << i;
        }
        EXPECT_EQ(static_cast<std::uint8_t>(texels[i + 3]), 255u) << i;
    }
    colour->Release();

    IDirect3DTexture9* greyTexture = textureOf(greyFile);
    ASSERT_NE(greyTexture, nullptr);
    D3DSURFACE_DESC level;
    greyTexture->GetLevelDesc(0, &level);
    EXPECT_EQ(level.Format, D3DFMT_L8);
    // Byte 27 is column 3 of row 3; the source has the same grey everywhere, so another texel
    // would do as well.
    EXPECT_NEAR(static_cast<std::uint8_t>(levelBytes(greyTexture, 0, 8, 8)[27]), 60, 2);
    greyTexture->Release();
}

// Sends damaged and oversized files through texture creation. A header can be intact while the
// pixels are not, so the loader has to decode the image before it creates a texture, and the call
// log at the end checks that order.
TEST_F(D3dxImage, BrokenOrOversizedPngAndJpegFilesAreRefused)
{
    const std::vector<std::uint8_t> rgb(16 * 16 * 3, 90);
    const std::vector<char> png = TestSupport::pngFile(16, 16, 3, rgb);
    const std::vector<char> jpeg = TestSupport::jpegFile(16, 16, 3, rgb);
    // One pixel more than 8192 in width and only a few rows high, so the files stay small and
    // their size is the reason for the refusal.
    const std::vector<char> widePng = TestSupport::pngFile(8193, 1, 1, std::vector<std::uint8_t>(8193, 1));
    const std::vector<char> wideJpeg = TestSupport::jpegFile(8193, 8, 1, std::vector<std::uint8_t>(8193 * 8, 1));
    struct Case {
        const char* name;
        std::vector<char> file;
    };
    std::vector<char> corruptJpeg = jpeg;
    // Overwrites the second half but leaves the last two bytes, the end marker, so the file keeps
    // its length and is damaged only inside.
    std::fill(corruptJpeg.begin() + static_cast<std::ptrdiff_t>(corruptJpeg.size() / 2), corruptJpeg.end() - 2, '\xFF');
    // A PNG ends in a 12-byte closing chunk, so a cut of 20 bytes reaches into the chunk before
    // it. The first 20 bytes are the 8-byte signature, 8 bytes of chunk head and the width, which
    // leaves the header chunk unfinished.
    const Case cases[] = {
        {"a PNG cut in its pixels", std::vector<char>(png.begin(), png.end() - 20)},
        {"a PNG cut in its header", std::vector<char>(png.begin(), png.begin() + 20)},
        {"a JPEG cut in its pixels", std::vector<char>(jpeg.begin(), jpeg.end() - 40)},
        {"a JPEG with damaged pixels", corruptJpeg},
        {"a JPEG cut in its header", std::vector<char>(jpeg.begin(), jpeg.begin() + 30)},
        {"a PNG wider than any device takes", widePng},
        {"a JPEG wider than any device takes", wideJpeg},
        {"no image at all", {'G', 'I', 'F', '8', '9', 'a'}},
    };
    for (const Case& c : cases) {
        HRESULT result = S_OK;
        EXPECT_EQ(textureOf(c.file, &result), nullptr) << c.name;
        EXPECT_EQ(result, D3DERR_INVALIDCALL) << c.name;
    }
    // SetUp cleared the log, so an entry could only come from one of the files above.
    EXPECT_TRUE(d3d::callLog().matching("CreateTexture").empty()) << "nothing was created for a refused file";
}

// Loads into one 4 x 4 surface several times in a row. The order matters, because the check
// outside the rectangle relies on texels that the first load left behind.
TEST_F(D3dxImage, ASurfaceLoadsTheFirstImageCopiedOrSampledToTheNearestPixel)
{
    IDirect3DSurface9* surface = nullptr;
    // The 1 asks for a lockable target, which the texel reader below needs.
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, 0, 0, 1, &surface, nullptr), S_OK);
    // Reads one texel as a 32-bit value. The bytes lie as blue, green, red, alpha, which on a
    // little-endian machine gives 0xAARRGGBB.
    const auto texel = [&](int x, int y) {
        D3DLOCKED_RECT locked;
        surface->LockRect(&locked, nullptr, 0);
        std::uint32_t value;
        std::memcpy(&value, static_cast<const char*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        surface->UnlockRect();
        return value;
    };

    // Same format and size: copied as it is.
    const std::vector<char> same = ddsFile({4, 4, D3DFMT_A8R8G8B8, 1}, 0);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, same.data(), static_cast<UINT>(same.size()),
                                              nullptr, D3DX_DEFAULT, 0, nullptr),
              S_OK);
    // The pixel bytes count up from 0, so texel (1, 0) at byte 4 holds 4, 5, 6, 7 and texel (3, 3)
    // at byte 3 * 16 + 12 = 60 starts with 0x3C.
    EXPECT_EQ(texel(1, 0), 0x07060504u);
    EXPECT_EQ(texel(3, 3), 0x3F3E3D3Cu);

    // A 2 x 2 grey image sampled into the lower right 2 x 2 of the surface.
    const std::vector<char> grey = TestSupport::pngFile(2, 2, 1, {10, 20, 30, 40});
    // Right and bottom are exclusive, so this covers columns and rows 2 and 3.
    const RECT lowerRight{2, 2, 4, 4};
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, &lowerRight, grey.data(),
                                              static_cast<UINT>(grey.size()), nullptr, D3DX_DEFAULT, 0, &info),
              S_OK);
    EXPECT_EQ(info.Format, D3DFMT_L8);
    // Grey 10 is spread to red, green and blue as 0x0A with an opaque alpha; 40 gives 0x28 the
    // same way.
    EXPECT_EQ(texel(2, 2), 0xFF0A0A0Au);
    EXPECT_EQ(texel(3, 3), 0xFF282828u);
    EXPECT_EQ(texel(1, 1), 0x17161514u) << "outside the rectangle nothing changes";

    // The whole surface from the image's right column.
    const RECT rightColumn{1, 0, 2, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, grey.data(), static_cast<UINT>(grey.size()),
                                              &rightColumn, D3DX_DEFAULT, 0, nullptr),
              S_OK);
    // The column is one texel wide and two high, with 20 over 40. Stretched to 4 x 4, rows 0 and 1
    // take 20, or 0x14, and rows 2 and 3 take 40, or 0x28.
    EXPECT_EQ(texel(0, 0), 0xFF141414u);
    EXPECT_EQ(texel(3, 3), 0xFF282828u);

    // Ends at 5 on a surface of 4, and is refused rather than clipped.
    const RECT outside{3, 3, 5, 5};
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, &outside, grey.data(), static_cast<UINT>(grey.size()),
                                              nullptr, D3DX_DEFAULT, 0, nullptr),
              D3DERR_INVALIDCALL);
    const std::vector<char> compressed = ddsFile({8, 8, D3DFMT_DXT1, 1});
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, compressed.data(),
                                              static_cast<UINT>(compressed.size()), nullptr, D3DX_DEFAULT, 0, nullptr),
              D3DERR_INVALIDCALL);
    surface->Release();
}

TEST_F(D3dxImage, FilesOnDiskAreReadWhole)
{
    // The random number keeps runs at the same time from sharing and deleting one another's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("merchant-d3dx-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "stone.dds").string();
    const std::vector<char> file = ddsFile({4, 4, D3DFMT_X8R8G8B8, 1}, 0);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));

    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, 0, 0, 1, &surface, nullptr), S_OK);
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr),
              S_OK);
    surface->Release();
    EXPECT_EQ(D3DXGetImageInfoFromFileA((folder / "missing.dds").string().c_str(), &info), D3DERR_INVALIDCALL);
    std::filesystem::remove_all(folder);
}

// Writes known texels to a surface, saves it and loads the file into a second surface of another
// format. The first is X8R8G8B8 with zero in the unused byte, yet the second must come back with
// alpha 255.
TEST_F(D3dxImage, ASurfaceSavedAsPngReadsBackPixelForPixel)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("merchant-d3dx-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "frame.png").string();

    // Three pixels wide, so that rows are not a power of two apart; X8 saves opaque.
    const D3DCOLOR texels[2][3] = {{0x00112233u, 0x00445566u, 0x00778899u}, {0x00AABBCCu, 0x00DDEEFFu, 0x00010203u}};
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(3, 2, D3DFMT_X8R8G8B8, 0, 0, 1, &surface, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), S_OK);
    // Rows are placed by Pitch, as the 12 bytes of three texels need not be the distance between
    // rows.
    for (int row = 0; row < 2; ++row) {
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch, texels[row], sizeof texels[row]);
    }
    ASSERT_EQ(surface->UnlockRect(), S_OK);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr), S_OK);
    // The refused format is tried on the same path, so the reads below also show that the PNG
    // there was left intact.
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3DERR_INVALIDCALL)
        << "only PNG is written";

    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(3, 2, D3DFMT_A8R8G8B8, 0, 0, 1, &back, nullptr), S_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(back, nullptr, nullptr, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr), S_OK);
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            D3DCOLOR read = 0;
            std::memcpy(&read, static_cast<const std::uint8_t*>(locked.pBits) + row * locked.Pitch + column * 4, 4);
            // 0x00112233 goes in and 0xFF112233 comes back.
            EXPECT_EQ(read, texels[row][column] | 0xFF000000u) << column << ", " << row;
        }
    }
    back->UnlockRect();
    back->Release();
    surface->Release();
    std::filesystem::remove_all(folder);
}

} // namespace
