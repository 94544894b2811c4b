/*
 * Loads texture files through the manager on a recording Direct3D 9 device and checks which
 * resource each becomes. A test builds the bytes in memory, stores them under a name, creates a
 * texture by the resulting id and runs its load to the end, successful or not. The device's call
 * log and the captured reports then tell what was created or why the file was refused. The log
 * mark and the report recorder have to be set up before the load, or they miss what it does. A
 * texture with nothing of its own to show is recognised by sharing the streaming texture's
 * Direct3D pointer.
 */
#include "ResourceFixture.h"

#include "core/Hash.h"
#include "render/Resources/TextureManager_Dx9.h"
#include "render/Texture_Dx9.h"
#include "support/DdsFile.h"
#include "support/ImageFiles.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using RenderTest::nameOf;
using Render::Texture;
using Render::Texture_Dx9;
using Render::TextureManager_Dx9;
using TestSupport::DdsLayout;
using TestSupport::ddsFile;

// Appends the value as it lies in memory, so T decides the width and the machine the byte order: a
// std::uint32_t of 256 adds 00 01 00 00 on a little-endian machine. T has to be trivially copyable
// for the memcpy to be valid.
template <class T>
void put(std::vector<char>& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A stored surface description: format, type, usage, pool, multisample, quality, width, height.
std::vector<char> surfaceDescription(std::uint32_t type, std::uint32_t width, std::uint32_t height,
                                     D3DPOOL pool = D3DPOOL_MANAGED)
{
    std::vector<char> bytes;
    // The list needs a single element type, so the enum values are converted to std::uint32_t.
    // That also makes every field four bytes wide, 32 bytes in all.
    for (const std::uint32_t word : {std::uint32_t{D3DFMT_A8R8G8B8}, type, std::uint32_t{0}, std::uint32_t{pool},
                                     std::uint32_t{0}, std::uint32_t{0}, width, height}) {
        put(bytes, word);
    }
    return bytes;
}

// The volume form takes 28 bytes against the 32 of a surface: it has no multisample or quality
// field and ends with a depth. The pool is always the managed one here.
std::vector<char> volumeDescription(std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    std::vector<char> bytes;
    for (const std::uint32_t word : {std::uint32_t{D3DFMT_A8R8G8B8}, std::uint32_t{D3DRTYPE_VOLUMETEXTURE},
                                     std::uint32_t{0}, std::uint32_t{D3DPOOL_MANAGED}, width, height, depth}) {
        put(bytes, word);
    }
    return bytes;
}

class TextureManager : public RenderTest::ResourceFixture {
protected:
    // Creates by the interface type and casts, because the tests need the Direct3D side of the
    // texture. release() and adopt() hand on the one reference that create() gave. For an id
    // without a file the result is the manager's invalid texture, so its id can differ from the
    // one asked for.
    Core::RefPtr<Texture_Dx9> textureOf(std::uint32_t id)
    {
        auto made = device->create<Texture>(id);
        return Core::RefPtr<Texture_Dx9>::adopt(static_cast<Texture_Dx9*>(made.release()));
    }

    // Returns the texture in whatever state its load ended. loadEnded also holds for a failed
    // load, which the tests of refused files rely on, so a caller still has to ask isLoaded() or
    // hasFailed().
    Core::RefPtr<Texture_Dx9> loadFile(const std::string& name, const std::vector<char>& bytes)
    {
        auto texture = textureOf(addFile(name, bytes));
        if (texture) {
            texture->requestLoad();
            EXPECT_TRUE(loadEnded(*texture));
        }
        return texture;
    }

    TextureManager_Dx9& manager() { return *device->textureManager(); }

    // The pointer that a failed, evicted or lost texture returns from its own d3dTexture().
    // Comparing against it is how the tests see that the placeholder is showing.
    IDirect3DBaseTexture9* streamingTexture() { return static_cast<Texture_Dx9*>(manager().streamingTexture())->d3dTexture(); }
};

TEST_F(TextureManager, TheSetUpLoadsTheBuiltInInvalidAndStreamingTextures)
{
    Texture* invalid = manager().invalidTexture();
    Texture* streaming = manager().streamingTexture();
    ASSERT_NE(invalid, nullptr);
    ASSERT_NE(streaming, nullptr);
    // If one of the two files were missing, the manager would use the other texture for both
    // roles, and this would fail.
    EXPECT_NE(invalid, streaming);
    EXPECT_EQ(invalid->id(), Core::hashString(0, "/invalid2d.dds"));
    EXPECT_EQ(streaming->id(), Core::hashString(0, "/streaming2d.dds"));
    EXPECT_TRUE(invalid->isLoaded());
    EXPECT_TRUE(streaming->isLoaded());
    D3DVOLUME_DESC info;
    ASSERT_TRUE(static_cast<Texture_Dx9*>(streaming)->info(info));
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.Pool, D3DPOOL_MANAGED);

    // A name without a file gets the invalid texture.
    EXPECT_EQ(textureOf(0x0BADF00Du).get(), invalid);
}

TEST_F(TextureManager, SurfaceAndVolumeDescriptionsLoadAsEmptyOneLevelTextures)
{
    struct Case {
        const char* name;
        std::vector<char> bytes;
        const char* created;
        D3DRESOURCETYPE type;
        // The bytes the record should count: the texel memory at four bytes a texel, not the
        // length of the short description file.
        std::uint32_t counted;
    };
    // The expected calls end with level count, usage, format and pool, where 21 is D3DFMT_A8R8G8B8
    // and 1 is D3DPOOL_MANAGED. The cube's width of 99 must not appear anywhere; its six faces
    // count 32 * 32 * 6 * 4 = 24576 bytes. The volume counts 8 * 4 * 2 * 4 = 256.
    const Case cases[] = {
        {"a 2D surface", surfaceDescription(D3DRTYPE_TEXTURE, 256, 256), "CreateTexture(256, 256, 1, 0x0, 21, 1)",
         D3DRTYPE_TEXTURE, 262144},
        {"a cube's edge is its height", surfaceDescription(D3DRTYPE_CUBETEXTURE, 99, 32),
         "CreateCubeTexture(32, 1, 0x0, 21, 1)", D3DRTYPE_CUBETEXTURE, 32 * 32 * 6 * 4},
        {"a volume", volumeDescription(8, 4, 2), "CreateVolumeTexture(8, 4, 2, 1, 0x0, 21, 1)",
         D3DRTYPE_VOLUMETEXTURE, 256},
    };
    int index = 0;
    for (const Case& c : cases) {
        const auto mark = logMark();
        const auto texture = loadFile("empty" + std::to_string(index++) + ".rt", c.bytes);
        ASSERT_TRUE(texture && texture->isLoaded()) << c.name;
        // Only the first call after the mark is compared, so later calls of the same load do not
        // matter. The object's name in the log ties that call to the texture now being shown.
        EXPECT_EQ(logSince(mark).front(), std::string(c.created) + " -> " + nameOf(texture->d3dTexture())) << c.name;
        EXPECT_EQ(texture->d3dTexture()->GetType(), c.type) << c.name;
        EXPECT_EQ(texture->d3dTexture()->GetLevelCount(), 1u) << c.name;
        EXPECT_EQ(texture->record().size(), c.counted) << c.name;
    }
}

TEST_F(TextureManager, DescriptionsOfNoTexelsOrMoreThan32BitsOfBytesAreRefusedAndThePlaceholderStays)
{
    // At four bytes a texel, 65536 x 65536 needs 2^34 bytes and the 4096 x 4096 x 64 volume
    // exactly 2^32, one more than 32 bits can hold. A product kept in 32 bits would wrap to 0 for
    // both, so the size has to be worked out in a wider type.
    const std::vector<std::vector<char>> refused = {
        surfaceDescription(D3DRTYPE_TEXTURE, 0, 256),
        surfaceDescription(D3DRTYPE_TEXTURE, 65536, 65536),
        surfaceDescription(D3DRTYPE_CUBETEXTURE, 1, 0x10000),
        volumeDescription(4096, 4096, 64),
        volumeDescription(4, 4, 0),
    };
    int index = 0;
    for (const std::vector<char>& bytes : refused) {
        // A new recorder for each case, so that the single line expected below belongs to this
        // load alone.
        TestSupport::RecordedReports reports;
        const auto mark = logMark();
        const auto texture = loadFile("huge" + std::to_string(index++) + ".rt", bytes);
        // The index has already moved on when it is printed, so the messages number the cases from
        // one.
        ASSERT_TRUE(texture) << index;
        EXPECT_TRUE(texture->hasFailed()) << index;
        EXPECT_EQ(texture->d3dTexture(), streamingTexture()) << index;
        EXPECT_EQ(logSince(mark).size(), 0u) << "nothing is created";
        ASSERT_EQ(reports.lines().size(), 1u) << index;
        EXPECT_NE(reports.lines()[0].find("empty or too large"), std::string::npos) << reports.lines()[0];
    }
}

TEST_F(TextureManager, DescriptionsBeyondTheDevicesExtentsAreRefusedBeforeAnythingIsAllocated)
{
    // The recording device holds 8192 texels across and 2048 along each side of a volume. The
    // first volume (4 x 1536 x 133120 texels, 3.27 GB) once came from a fuzzed file.
    const std::vector<char> fuzzed = {0x15, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0x4D, 0, 0, 0, 0, 0,
                                      4,    0, 0, 0, 0, 6, 0, 0, 0, 8, 2,    0};
    // Read as little-endian words, the fuzzed bytes give width 4, height 0x600 = 1536 and depth
    // 0x20800 = 133120. That makes 3,271,557,120 bytes, still below 2^32, so the limit on 32 bits
    // of bytes does not catch it and the device's extents have to. The other cases exceed an
    // extent by a single texel.
    const std::vector<std::vector<char>> refused = {
        fuzzed,
        volumeDescription(2049, 1, 1),
        surfaceDescription(D3DRTYPE_TEXTURE, 8193, 4),
        surfaceDescription(D3DRTYPE_TEXTURE, 4, 8193),
        surfaceDescription(D3DRTYPE_CUBETEXTURE, 1, 8193),
    };
    int index = 0;
    for (const std::vector<char>& bytes : refused) {
        TestSupport::RecordedReports reports;
        const auto mark = logMark();
        const auto texture = loadFile("beyond" + std::to_string(index++) + ".rt", bytes);
        ASSERT_TRUE(texture) << index;
        EXPECT_TRUE(texture->hasFailed()) << index;
        EXPECT_EQ(texture->d3dTexture(), streamingTexture()) << "the placeholder stands in, " << index;
        EXPECT_EQ(logSince(mark).size(), 0u) << "nothing is created, " << index;
        ASSERT_EQ(reports.lines().size(), 1u) << index;
        EXPECT_NE(reports.lines()[0].find("device cannot make"), std::string::npos) << reports.lines()[0];
    }
    // The other side of the limit: 2048 has to load where 2049 was refused, which catches a
    // comparison that is off by one.
    const auto largest = loadFile("largest.rt", volumeDescription(2048, 1, 1));
    EXPECT_TRUE(largest && largest->isLoaded()) << "the largest extent the device holds loads";
}

TEST_F(TextureManager, DdsCubesAndVolumesGetTheirOwnKindAndOtherImagesTheGenericDecoder)
{
    struct Case {
        const char* name;
        std::vector<char> bytes;
        const char* created;
        D3DRESOURCETYPE type;
    };
    const std::vector<std::uint8_t> rgb(2 * 2 * 3, 0x80);
    const std::vector<std::uint8_t> rgba(2 * 2 * 4, 0x40);
    // The layouts give width, height, format, levels, depth and the cube flag. Three-channel
    // images become format 22, D3DFMT_X8R8G8B8, and a fourth channel makes it 21, D3DFMT_A8R8G8B8.
    // 50 is D3DFMT_L8, and 894720068 is the FourCC code of DXT5.
    const Case cases[] = {
        {"a DDS cube map", ddsFile({8, 8, D3DFMT_A8R8G8B8, 4, 1, true}), "CreateCubeTexture(8, 4, 0x0, 21, 1)",
         D3DRTYPE_CUBETEXTURE},
        {"a DDS volume", ddsFile({4, 4, D3DFMT_L8, 1, 4}), "CreateVolumeTexture(4, 4, 4, 1, 0x0, 50, 1)",
         D3DRTYPE_VOLUMETEXTURE},
        {"a DXT5 DDS", ddsFile({16, 8, D3DFMT_DXT5, 2}), "CreateTexture(16, 8, 2, 0x0, 894720068, 1)",
         D3DRTYPE_TEXTURE},
        {"a PNG", TestSupport::pngFile(2, 2, 3, rgb), "CreateTexture(2, 2, 1, 0x0, 22, 1)", D3DRTYPE_TEXTURE},
        {"a PNG with alpha", TestSupport::pngFile(2, 2, 4, rgba), "CreateTexture(2, 2, 1, 0x0, 21, 1)",
         D3DRTYPE_TEXTURE},
        {"a JPEG", TestSupport::jpegFile(2, 2, 3, rgb), "CreateTexture(2, 2, 1, 0x0, 22, 1)", D3DRTYPE_TEXTURE},
    };
    int index = 0;
    for (const Case& c : cases) {
        const auto mark = logMark();
        // The names have no extension, so the reader can only be chosen by the contents.
        const auto texture = loadFile("image" + std::to_string(index++), c.bytes);
        ASSERT_TRUE(texture && texture->isLoaded()) << c.name;
        EXPECT_EQ(logSince(mark).front(), std::string(c.created) + " -> " + nameOf(texture->d3dTexture())) << c.name;
        EXPECT_EQ(texture->d3dTexture()->GetType(), c.type) << c.name;
        EXPECT_EQ(texture->record().size(), c.bytes.size()) << "a file counts its bytes: " << c.name;
    }
}

TEST_F(TextureManager, TexturesInfoDescribesLevelZeroOfEachKind)
{
    const auto flat = loadFile("flat.dds", ddsFile({16, 8, D3DFMT_X8R8G8B8, 3}));
    const auto cube = loadFile("cube.dds", ddsFile({8, 8, D3DFMT_DXT1, 1, 1, true}));
    const auto volume = loadFile("volume.dds", ddsFile({8, 4, D3DFMT_A8R8G8B8, 2, 2}));
    // The volume description serves all three kinds because it has a depth, which is 1 for flat
    // textures and cubes. Its Type is that of the level, a surface or a volume, not that of the
    // texture holding it.
    D3DVOLUME_DESC info;
    ASSERT_TRUE(flat->info(info));
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.Type, D3DRTYPE_SURFACE);
    EXPECT_EQ(info.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.Height, 8u);
    EXPECT_EQ(info.Depth, 1u);
    ASSERT_TRUE(cube->info(info));
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Depth, 1u);
    ASSERT_TRUE(volume->info(info));
    EXPECT_EQ(info.Type, D3DRTYPE_VOLUME);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.Depth, 2u);
}

TEST_F(TextureManager, TheMipSkipSetsTheLevelOfDetailOfManagedTexturesUpToTheirLastLevel)
{
    // An edge of 256 halves down to 1 in nine levels, numbered 0 to 8, and an edge of 8 in four, 0
    // to 3. A skip of 8 therefore gives level 8 on the first texture and stops at 3 on the second.
    const auto nine = loadFile("nine.dds", ddsFile({256, 256, D3DFMT_A8R8G8B8, 9}));
    const auto four = loadFile("four.dds", ddsFile({8, 8, D3DFMT_A8R8G8B8, 4}));
    const auto pooled = loadFile("target.rt", surfaceDescription(D3DRTYPE_TEXTURE, 8, 8, D3DPOOL_DEFAULT));
    ASSERT_TRUE(nine->isLoaded() && four->isLoaded() && pooled->isLoaded());
    EXPECT_EQ(nine->d3dTexture()->GetLOD(), 0u);

    device->setTextureDetail(2);
    EXPECT_EQ(nine->d3dTexture()->GetLOD(), 2u);
    EXPECT_EQ(four->d3dTexture()->GetLOD(), 2u);
    device->setTextureDetail(8);
    EXPECT_EQ(nine->d3dTexture()->GetLOD(), 8u);
    EXPECT_EQ(four->d3dTexture()->GetLOD(), 3u);
    EXPECT_EQ(pooled->d3dTexture()->GetLOD(), 0u) << "default-pool textures keep every level";
    // The manager keeps no skip above 8, so 12 is cut down before it is stored.
    device->setTextureDetail(12);
    EXPECT_EQ(manager().detail(), 8u);

    // A texture loaded later gets the skip at once.
    device->setTextureDetail(2);
    const auto later = loadFile("later.dds", ddsFile({256, 256, D3DFMT_DXT1, 9}));
    EXPECT_EQ(later->d3dTexture()->GetLOD(), 2u);
}

TEST_F(TextureManager, AFileNoReaderTakesFailsWithAReportAndKeepsShowingThePlaceholder)
{
    // A chain that lacks just its last byte has to be refused like any other unreadable file.
    std::vector<char> shortDds = ddsFile({8, 8, D3DFMT_A8R8G8B8, 4});
    shortDds.pop_back();
    const std::vector<std::vector<char>> refused = {
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        shortDds,
        ddsFile({8, 8, D3DFMT_A8R8G8B8, 5}), // a chain one level longer than the size allows
    };
    int index = 0;
    for (const std::vector<char>& bytes : refused) {
        TestSupport::RecordedReports reports;
        const auto texture = loadFile("refused" + std::to_string(index++), bytes);
        ASSERT_TRUE(texture);
        EXPECT_TRUE(texture->hasFailed()) << index;
        EXPECT_EQ(texture->d3dTexture(), streamingTexture()) << index;
        ASSERT_EQ(reports.lines().size(), 1u) << index;
        EXPECT_NE(reports.lines()[0].find("no reader takes the file"), std::string::npos) << reports.lines()[0];
    }
}

TEST_F(TextureManager, AnUnloadedTextureShowsTheStreamingTextureAgain)
{
    const auto texture = loadFile("stone.dds", ddsFile({4, 4, D3DFMT_A8R8G8B8, 1}));
    ASSERT_TRUE(texture->isLoaded());
    EXPECT_NE(texture->d3dTexture(), streamingTexture());
    // Evicting goes through the record while the test still holds its reference, so the texture
    // object outlives its Direct3D resource.
    ASSERT_TRUE(manager().evict(texture->record()));
    EXPECT_EQ(texture->d3dTexture(), streamingTexture());
}

TEST_F(TextureManager, AtADeviceLossDefaultPoolTexturesAreLoadedAgainAfterTheReset)
{
    const auto pooled = loadFile("target.rt", surfaceDescription(D3DRTYPE_TEXTURE, 8, 8, D3DPOOL_DEFAULT));
    const auto managed = loadFile("stone.dds", ddsFile({4, 4, D3DFMT_A8R8G8B8, 1}));
    // Kept for comparison after the loss: the same pointer means the managed texture was not
    // created again.
    IDirect3DBaseTexture9* managedBefore = managed->d3dTexture();
    device->onDeviceLost();
    EXPECT_EQ(pooled->d3dTexture(), streamingTexture());
    // Direct3D 9 refuses to reset a device while default-pool resources are still alive, so none
    // may be left at this point.
    EXPECT_EQ(recording().liveDefaultPoolObjects(), 0u);
    EXPECT_EQ(managed->d3dTexture(), managedBefore);
    // An ordinary frame between the loss and the reset must not bring the texture back.
    frame();
    EXPECT_FALSE(pooled->isLoaded());

    device->onDeviceReset();
    ASSERT_TRUE(loadEnded(*pooled));
    ASSERT_TRUE(pooled->isLoaded());
    D3DVOLUME_DESC info;
    ASSERT_TRUE(pooled->info(info));
    EXPECT_EQ(info.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(info.Width, 8u);
}

TEST_F(TextureManager, OneMissingDefaultIsReplacedByTheOtherAndNeitherIsFatal)
{
    const std::uint32_t invalidId = Core::hashString(0, "/invalid2d.dds");
    // A separate manager, so that the device's own pair of defaults stays as the set-up made it.
    auto own = Core::makeRef<TextureManager_Dx9>(device.get());
    own->initialize(invalidId, Core::hashString(0, "/missing.dds"));
    ASSERT_NE(own->invalidTexture(), nullptr);
    EXPECT_EQ(own->streamingTexture(), own->invalidTexture());
    EXPECT_EQ(own->invalidTexture()->id(), invalidId);
    EXPECT_TRUE(own->invalidTexture()->isLoaded());
    own->releaseDefaults();

    auto none = Core::makeRef<TextureManager_Dx9>(device.get());
    // Ids 1 and 2 belong to no file, and with neither default to fall back on initialize ends the
    // process. EXPECT_DEATH runs the call in a child process and matches the pattern against its
    // error output, hence the escaped brackets.
    EXPECT_DEATH(none->initialize(1, 2), "TextureManager_Dx9\\(30\\) : Error in 'Render::TextureManager_Dx9::initialize' "
                                         ":\nfailed to load streaming and fallback texture");
}

} // namespace
