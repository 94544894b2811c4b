// The compiled asset database and the render-mesh files: their bytes field by field, and what
// reads back from them.
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/Bytes.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Components::Asset;
using Components::AssetDatabase;
using Components::RenderMeshData;
using TestSupport::Bytes;
using TestSupport::hex;

// Id the archive gives the first object it writes. The next new object gets 0x31000002, as the
// terrain test shows, and every new writing starts again from here.
constexpr std::uint32_t kFirstObject = 0x31000001;

// Gives each test its own string database and type library with Asset and RenderMeshData
// registered, plus helpers that take XML text to an asset, assets to bytes and bytes back to
// assets. A test lays out its expected bytes by hand in a Bytes and compares them with what the
// writer made.
class AssetBinaryFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reference from makeRef lasts only for this statement, so from here on the new
        // database depends on the holder in m_strings.
        m_strings.emplace(Core::makeRef<Core::StringDatabase>().get());
        // The library has to be in place before the two registerType calls below, so that the
        // types are known to the library this test writes and reads with.
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        Asset::registerType();
        RenderMeshData::registerType();
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order in SetUp.
        m_library.reset();
        m_strings.reset();
    }

    // Names are compared as pointers in these tests: two interned names are equal when they are
    // the same address, so an expected name has to go through the same database as the one read.
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
    static std::uint32_t assetKey() { return Serialization::TypeLibrary::keyOf("Components::Asset"); }
    static std::uint32_t meshDataKey() { return Serialization::TypeLibrary::keyOf("Components::RenderMeshData"); }

    // The name goes into the XML text unescaped, so it must not hold quotes or markup characters.
    static Core::RefPtr<Asset> named(const char* name)
    {
        const std::string text = std::string("<Asset name=\"") + name + "\"/>";
        return parsed(text);
    }
    // Gives null when the text does not parse or its root is not an Asset. The buffer holds the
    // characters without a closing zero and is gone after the return, so the asset cannot lean on
    // it.
    static Core::RefPtr<Asset> parsed(const std::string& text)
    {
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(text.begin(), text.end()));
        return AssetDatabase::loadResource(*buffer);
    }
    static std::vector<std::uint8_t> written(const std::vector<Core::RefPtr<Asset>>& assets)
    {
        std::vector<std::uint8_t> bytes;
        AssetDatabase::writeAssets(bytes, assets);
        return bytes;
    }
    // Takes bytes made by hand as well as those from written(). Null entries are left out, so the
    // result can be shorter than the count in the bytes.
    static std::vector<Core::RefPtr<Asset>> readBack(const std::vector<std::uint8_t>& bytes)
    {
        return AssetDatabase::readAssets(bytes.data(), bytes.size());
    }
    // The empty asset body after its name: four empty lists, each behind its version byte.
    static Bytes& emptyLists(Bytes& bytes)
    {
        // In order these are the mesh groups, motion graphs, sound groups and terrain groups. Each
        // takes 5 bytes, a version byte and a count of 0, which makes 20 in all.
        for (int i = 0; i < 4; ++i) {
            bytes.u8(0).u32(0);
        }
        return bytes;
    }

private:
    std::optional<TestSupport::ReplacedInstance<Core::StringDatabase>> m_strings;
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
};

// Fixes the smallest asset byte by byte: 5 bytes of archive head, 9 of object head, 8 for the name
// and 20 for the empty lists, 42 together.
TEST_F(AssetBinaryFormTest, ALoneAssetIsItsHeaderNameAndFourEmptyLists)
{
    const auto bytes = written({named("a")});
    Bytes expected;
    expected.u8(0).u32(1);                           // archive version, one asset
    expected.u32(assetKey()).u8(0).u32(kFirstObject); // type key, type version, object id
    expected.u8(0).u8(0).u32(2).text("a").u8(0);     // v, then the text: v, count with the zero, bytes
    emptyLists(expected);
    EXPECT_EQ(bytes, expected.get()) << hex(bytes);

    const auto assets = readBack(bytes);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->name(), intern("a"));
    // Writing the read assets again and comparing the bytes checks every stored field at once. It
    // also shows that object ids do not run on from one writing to the next.
    EXPECT_EQ(written(assets), bytes);
}

// An empty name has two readable forms: a count of 1 with a lone zero byte, which is what the
// writer makes, and a count of 0 with no bytes, which the reader also takes.
TEST_F(AssetBinaryFormTest, TheEmptyTextIsOneZeroByteAndACountOfZeroReadsAsEmptyToo)
{
    const auto unnamed = parsed("<Asset><MeshGroup name=\"ignored\"/></Asset>");
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(unnamed->meshGroups.empty()) << "an asset without a name takes nothing else";
    const auto bytes = written({unnamed});
    Bytes expected;
    expected.u8(0).u32(1).u32(assetKey()).u8(0).u32(kFirstObject);
    expected.u8(0).u8(0).u32(1).u8(0);
    emptyLists(expected);
    EXPECT_EQ(bytes, expected.get()) << hex(bytes);

    Bytes zeroCount;
    // The count says two entries, but the second is the null one, so a single asset comes back.
    zeroCount.u8(0).u32(2);
    zeroCount.u32(assetKey()).u8(0).u32(kFirstObject).u8(0).u8(0).u32(0);
    emptyLists(zeroCount);
    zeroCount.u32(0xFFFFFFFF); // a null entry gives no asset
    const auto assets = readBack(zeroCount);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->name(), intern(""));
}

// One asset with something in each list except the terrain groups, so that each kind of record
// shows its layout: version bytes, counts, texts, hashes and floats in the order they are stored.
TEST_F(AssetBinaryFormTest, MaterialsMotionGraphsAndSoundsHaveTheirVersionBytesInPlace)
{
    const auto asset = parsed(R"(<Asset name="s">
        <MeshGroup name="g">
          <Mesh name="m.mesh" type="mesh"/>
          <Material section="hull" shader="wood.mat" buckets="1">
            <Texture name="t" value="x.dds" sampler="s.smp"/>
            <Vector name="c" value="1 2 3 4"/>
          </Material>
        </MeshGroup>
        <AnimationGroup start="idle">
          <Skeleton name="k.skel"/>
          <Node name="idle" select="random"><Animation name="a1" weight="0.5"/></Node>
          <Edge from="idle" to="idle" as="Blend" time="0.25"/>
        </AnimationGroup>
        <SoundGroup name="sg"><Event name="e" value="ev"/><Sound name="n" value="sv"/></SoundGroup>
      </Asset>)");
    ASSERT_TRUE(asset);
    const auto bytes = written({asset});

    // The count includes the closing zero, so "hull" is stored with a count of 5. Callers put one
    // more version byte in front, which is why a name here starts with two zero bytes.
    const auto text = [](Bytes& b, const std::string& s) -> Bytes& {
        return b.u8(0).u32(static_cast<std::uint32_t>(s.size() + 1)).text(s).u8(0);
    };
    // Bare float bits without a version or a count. Going through a 32-bit word keeps them in the
    // same byte order as the integers.
    const auto floats = [](Bytes& b, std::initializer_list<float> values) -> Bytes& {
        for (float value : values) {
            std::uint32_t word = 0;
            std::memcpy(&word, &value, 4);
            b.u32(word);
        }
        return b;
    };
    Bytes e;
    e.u8(0).u32(1).u32(assetKey()).u8(0).u32(kFirstObject);
    text(e.u8(0), "s");
    // Mesh groups: one, with one mesh and one material.
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "g");
    // The mesh's kind, 0 for type="mesh", comes before its file, and the file name is kept only as
    // a hash. The last two version bytes open the transform.
    e.u8(0).u32(1).u8(0).u32(0).u32(Core::hashString(0, "m.mesh")).u8(0).u8(0);
    // Each column has its own version byte before four floats, so the matrix takes 1 + 4 * 17 = 69
    // bytes. The fourth column is expected as four zeros.
    for (int column = 0; column < 4; ++column) {
        e.u8(0);
        floats(e, {column == 0 ? 1.0f : 0.0f, column == 1 ? 1.0f : 0.0f, column == 2 ? 1.0f : 0.0f, 0.0f});
    }
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "hull");
    // Unlike the mesh file, the section and the shader are stored as text.
    text(e.u8(0), "wood.mat");
    // buckets="1" names bit 1, so the stored mask is 1 << 1 = 2.
    e.u32(2);
    // A texture entry, like the vector entry further down, opens with two version bytes where a
    // material has one.
    e.u8(0).u32(1).u8(0).u8(0);
    text(e.u8(0), "t");
    e.u32(Core::hashString(0, "x.dds")).u32(Core::hashString(0, "s.smp"));
    e.u8(0).u32(1).u8(0).u8(0);
    text(e.u8(0), "c");
    floats(e.u8(0), {1.0f, 2.0f, 3.0f, 4.0f});
    // Motion graphs.
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "idle");
    // Skeletons are plain hashes, so there is no version byte between the count and the value.
    e.u8(0).u32(1).u32(Core::hashString(0, "k.skel"));
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "idle");
    // select="random" is stored as 1. The node's list of animations follows, each one a version
    // byte, the hash of its name and its weight.
    e.u32(1).u8(0).u32(1).u8(0).u32(Core::hashString(0, "a1"));
    floats(e, {0.5f});
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "idle");
    text(e.u8(0), "idle");
    // as="Blend" is stored as 2, with the time right behind it.
    e.u32(2);
    floats(e, {0.25f});
    // Sound groups.
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "sg");
    // Events are stored before sounds, each as a pair of texts.
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "e");
    text(e.u8(0), "ev");
    e.u8(0).u32(1).u8(0);
    text(e.u8(0), "n");
    text(e.u8(0), "sv");
    // No terrain groups.
    e.u8(0).u32(0);
    EXPECT_EQ(bytes, e.get()) << hex(bytes);
    EXPECT_EQ(written(readBack(bytes)), bytes);
}

// Two groups pointing at one terrain must not turn into two terrains on the way through the file.
// The object id carries the sharing.
TEST_F(AssetBinaryFormTest, ATerrainSharedByTwoGroupsIsWrittenOnceAndReadAsOne)
{
    auto asset = parsed(R"(<Asset name="town">
        <TerrainGroup><Terrain heightmap="h.bmp" sectors="2 1">
          <Sector id="1" texture="s1.dds"/><Sector id="0"/>
        </Terrain></TerrainGroup>
        <TerrainGroup/>
      </Asset>)");
    ASSERT_TRUE(asset);
    ASSERT_EQ(asset->terrainGroups.size(), 2u);
    // The sharing is set up by hand here, since each Terrain element in the XML stands inside its
    // own group.
    asset->terrainGroups[1].terrain = asset->terrainGroups[0].terrain;
    const auto bytes = written({asset});

    Bytes e;
    e.u8(0).u32(1).u32(assetKey()).u8(0).u32(kFirstObject);
    e.u8(0).u8(0).u32(5).text("town").u8(0);
    // The mesh groups, motion graphs and sound groups, all empty.
    e.u8(0).u32(0).u8(0).u32(0).u8(0).u32(0);
    e.u8(0).u32(2);
    e.u8(0).u32(0x31000002).u8(0); // the terrain, first met: its body follows
    // The height map's hash, two values left at 0, the default sector size of 256, then the 2 by 1
    // sectors.
    e.u32(Core::hashString(0, "h.bmp")).u32(0).u32(0).u32(256).u32(2).u32(1);
    e.u8(0).u32(0).u32(0).u32(0).u32(0);
    e.u8(0).u32(0).u32(0).u32(0).u32(0).u32(0x43800000); // 256.0f
    e.u8(0).u8(0).u32(1).u8(0);
    e.u32(0);
    e.u8(0).u32(2).u32(Core::hashString(0, "TextureInvalid")).u32(Core::hashString(0, "s1.dds"));
    e.u8(0).u32(0);
    e.u8(0).u32(0x31000002).u8(0); // the same terrain again: no body
    e.u8(0).u32(0);
    EXPECT_EQ(bytes, e.get()) << hex(bytes);

    const auto assets = readBack(bytes);
    ASSERT_EQ(assets.size(), 1u);
    ASSERT_EQ(assets[0]->terrainGroups.size(), 2u);
    EXPECT_TRUE(assets[0]->terrainGroups[0].terrain);
    // Two null terrains would compare equal as well, which is why the first is checked for being
    // there before this.
    EXPECT_EQ(assets[0]->terrainGroups[0].terrain, assets[0]->terrainGroups[1].terrain);
    EXPECT_EQ(written(assets), bytes);
}

// A node's section names are stored without a count of their own: the count of geometries serves
// both lists. A node therefore needs exactly one name for each geometry, in the same order.
TEST_F(AssetBinaryFormTest, AMeshNodeKeepsItsGeometriesPairedWithTheirSectionNames)
{
    auto data = Core::makeRef<RenderMeshData>();
    RenderMeshData::MeshNode node;
    node.transformIndex = 0;
    node.name = intern("hull");
    node.geometries.resize(2); // empty entries: no device needed
    node.sectionNames = {intern("wood"), intern("sail")};
    data->nodes.push_back(node);
    data->transforms.push_back(Components::StoredMatrix::identityTransform());
    // A parent of -1 marks a root.
    data->parents.push_back(-1);
    RenderMeshData::MeshSkin skin;
    skin.inverseBindMatrices.resize(1);
    skin.boneNames = {intern("root")};
    data->skins.push_back(skin);

    std::vector<std::uint8_t> bytes;
    {
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        // Writes a single object, so the bytes begin with the type key. The archive version and
        // the asset count that writeAssets puts first are not there.
        Serialization::TypeLibrary::instance()->saveConstruct(out, data.get());
    }
    Bytes e;
    e.u32(meshDataKey()).u8(0).u32(kFirstObject);
    e.u8(0).u32(1).u8(0);                                  // nodes
    e.u32(0).u32(0xFFFFFFFF).u8(0).u32(5).text("hull").u8(0); // indices, name
    // Two geometries, each a version byte and the null mark.
    e.u8(0).u32(2).u8(0).u32(0xFFFFFFFF).u8(0).u32(0xFFFFFFFF);
    e.u8(0).u32(5).text("wood").u8(0).u8(0).u32(5).text("sail").u8(0);
    const std::size_t transformsAt = e.size();
    // Only the front part is compared byte for byte. The rest is checked by its length below and
    // by reading it back.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(transformsAt)),
              e.get())
        << hex(bytes);
    // Transforms (one mat4 of 69 bytes), parents, and the skin with its bone name.
    EXPECT_EQ(bytes.size(), transformsAt + 5 + 69 + 5 + 4 + 5 + 1 + 5 + 69 + 1 + 4 + 5);

    // No device is passed, which is enough here because both geometries are null entries.
    auto read = RenderMeshData::read(nullptr, bytes.data(), bytes.size());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->nodes.size(), 1u);
    const auto& back = read->nodes[0];
    EXPECT_EQ(back.geometries.size(), 2u);
    EXPECT_EQ(back.sectionNames, (std::vector<const char*>{intern("wood"), intern("sail")}));
    EXPECT_EQ(read->transforms, data->transforms);
    EXPECT_EQ(read->parents, data->parents);
    ASSERT_EQ(read->skins.size(), 1u);
    EXPECT_EQ(read->skins[0].boneNames, std::vector<const char*>{intern("root")});
}

// Each damaged input must stop the process with its own message. EXPECT_DEATH runs the read in a
// child process, so the test itself goes on to the next case.
TEST_F(AssetBinaryFormTest, DamagedBytesEndInAFatalReport)
{
    const auto good = written({named("a")});
    // An unknown type key.
    Bytes unknown;
    unknown.u8(0).u32(1).u32(0x12345678).u8(0).u32(kFirstObject);
    EXPECT_DEATH(readBack(unknown), "Failed to load_construct object. Type unknown!");
    // Cut short: a text longer than the bytes left, a count with nothing behind it.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 17);
    EXPECT_DEATH(readBack(cut), "loadBinary failed");
    Bytes huge;
    huge.u8(0).u32(0xFFFFFFFF);
    EXPECT_DEATH(readBack(huge), "loadBinary failed");

    // A mesh node whose transform index is past the transforms.
    Bytes mesh;
    mesh.u32(meshDataKey()).u8(0).u32(kFirstObject);
    // Node 0 asks for transform 3 while the list of transforms in the next line is empty. The
    // bytes are otherwise complete, so it is the index check that stops the read.
    mesh.u8(0).u32(1).u8(0).u32(3).u32(0xFFFFFFFF).u8(0).u32(1).u8(0).u8(0).u32(0);
    mesh.u8(0).u32(0).u8(0).u32(1).u32(0xFFFFFFFF).u8(0).u32(0);
    EXPECT_DEATH(RenderMeshData::read(nullptr, mesh.get().data(), mesh.size()), "node transform index out of range");

    // A node name of 64 characters is refused, not cut; 63 are taken.
    for (const std::size_t length : {63u, 64u}) {
        const std::string name(length, 'n');
        Bytes named;
        named.u32(meshDataKey()).u8(0).u32(kFirstObject);
        // The count includes the closing zero: 64 for the name that is taken, 65 for the one that
        // is refused.
        named.u8(0).u32(1).u8(0).u32(0).u32(0xFFFFFFFF).u8(0).u32(static_cast<std::uint32_t>(length + 1)).text(name.c_str());
        named.u8(0).u8(0).u32(0);
        named.u8(0).u32(1).u8(0);
        for (int column = 0; column < 4; ++column) {
            // The one transform is all zeros. It is there so that the node's transform index 0 is
            // in range and only the length of the name decides.
            named.u8(0).u32(0).u32(0).u32(0).u32(0);
        }
        named.u8(0).u32(1).u32(0xFFFFFFFF).u8(0).u32(0);
        if (length == 63) {
            const auto read = RenderMeshData::read(nullptr, named.get().data(), named.size());
            ASSERT_TRUE(read);
            EXPECT_EQ(std::strlen(read->nodes.at(0).name), 63u);
        } else {
            EXPECT_DEATH(RenderMeshData::read(nullptr, named.get().data(), named.size()),
                         "node name longer than 63 characters");
        }
    }
}

} // namespace

namespace {

// One asset file's elements and attributes, and what the missing ones default to.
using AssetDefinitionTest = AssetBinaryFormTest;

// The attribute is a list of numbers split by blanks, decimal or hexadecimal, and each number sets
// the bit of its value modulo 32.
TEST_F(AssetDefinitionTest, BucketNumbersSetTheirBitsModuloThirtyTwo)
{
    struct Case {
        const char* attribute;
        std::uint32_t mask;
    };
    // "0 3  0x10" sets bits 0, 3 and 16: 0x1 + 0x8 + 0x10000 = 0x10009. 33 wraps round to bit 1.
    // An empty and a missing attribute both give 0.
    for (const Case& each : {Case{R"(buckets="0 3  0x10")", 0x00010009u}, Case{R"(buckets="33")", 0x2u},
                             Case{R"(buckets="")", 0u}, Case{"", 0u}, Case{R"(buckets=" 7 ")", 0x80u}}) {
        const auto asset =
            parsed(std::string("<Asset name=\"b\"><MeshGroup><Material ") + each.attribute + "/></MeshGroup></Asset>");
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->meshGroups.at(0).materials.at(0).buckets, each.mask) << each.attribute;
    }
}

// Leaves out nearly every attribute and checks what the reader puts there instead. It also shows
// that select and as are compared with their case.
TEST_F(AssetDefinitionTest, MissingAttributesTakeTheirDefaults)
{
    const auto asset = parsed(R"(<Asset name="d">
        <MeshGroup><Material><Texture name="t"/><Vector name="v"/></Material></MeshGroup>
        <AnimationGroup><Node name="n" select="Random"><Animation name="walk"/></Node>
          <Edge as="EndOfMotion"/><Edge as="Switch"/><Edge as="blend"/></AnimationGroup>
        <TerrainGroup><Terrain/></TerrainGroup>
      </Asset>)");
    ASSERT_TRUE(asset);
    const auto& material = asset->meshGroups.at(0).materials.at(0);
    EXPECT_EQ(material.shader, intern(""));
    ASSERT_EQ(material.textures.size(), 1u);
    // A texture without a value still gets a real path's hash, while a missing sampler stays at 0.
    EXPECT_EQ(material.textures[0].texture, Core::hashString(0, "/textures/invalid2d.dds"));
    EXPECT_EQ(material.textures[0].sampler, 0u);
    ASSERT_EQ(material.vectors.size(), 1u);
    EXPECT_EQ(material.vectors[0].value, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));

    const auto& graph = asset->motionGraphs.at(0);
    EXPECT_EQ(graph.nodes.at(0).select, Components::MotionNode::DefaultChoice) << "only \"random\" exactly";
    EXPECT_EQ(graph.nodes.at(0).animations.at(0).weight, 1.0f);
    EXPECT_EQ(graph.nodes.at(0).animations.at(0).animation, Core::hashString(0, "walk"));
    ASSERT_EQ(graph.edges.size(), 3u);
    EXPECT_EQ(graph.edges[0].kind, Components::MotionEdge::EndOfMotion);
    EXPECT_EQ(graph.edges[1].kind, Components::MotionEdge::Switch);
    // "blend" in lower case is no known kind, so the edge is kept but has none.
    EXPECT_EQ(graph.edges[2].kind, Components::MotionEdge::None);
    EXPECT_EQ(graph.edges[2].time, 0.0f);

    const auto& terrain = *asset->terrainGroups.at(0).terrain;
    EXPECT_EQ(terrain.sectorSize, 256u);
    EXPECT_EQ(terrain.sectorsX, 1);
    EXPECT_EQ(terrain.sectorsY, 1);
    EXPECT_EQ(terrain.scaling, (std::array<float, 4>{}));
    EXPECT_EQ(terrain.position, (std::array<float, 4>{}));
    EXPECT_EQ(terrain.waterDepth, 256.0f);
    EXPECT_EQ(terrain.heightmap, 0u);
    EXPECT_TRUE(terrain.sectorTextures.empty());
}

TEST_F(AssetDefinitionTest, SectorsFillTheirIdsAndIdsPastTheSectorsAreIgnored)
{
    const auto asset = parsed(R"(<Asset name="s"><TerrainGroup>
        <Terrain sectors="9 9"/>
        <Terrain sectors="3 1" scaling="1 2 3 4" waterdepth="12.5">
          <Sector id="2" texture="two.dds"/><Sector id="7" texture="far.dds"/><Sector id="0x0"/>
        </Terrain></TerrainGroup></Asset>)");
    ASSERT_TRUE(asset);
    const auto& terrain = *asset->terrainGroups.at(0).terrain;
    EXPECT_EQ(terrain.sectorsX, 3) << "the last Terrain counts";
    EXPECT_EQ(terrain.scaling, (std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(terrain.waterDepth, 12.5f);
    const std::uint32_t invalid = Core::hashString(0, "TextureInvalid");
    EXPECT_EQ(terrain.sectorTextures, (std::vector<std::uint32_t>{invalid, invalid, Core::hashString(0, "two.dds")}));
}

// The choice is made for the asset as a whole: one node anywhere keeps every group, the empty ones
// too, and without a node none is kept.
TEST_F(AssetDefinitionTest, AnimationGroupsAreKeptOnlyTogetherWithANode)
{
    const auto none = parsed(R"(<Asset name="n"><AnimationGroup start="a"><Skeleton name="s"/></AnimationGroup>
        <AnimationGroup/></Asset>)");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->motionGraphs.empty());
    const auto some = parsed(R"(<Asset name="s"><AnimationGroup/><AnimationGroup><Node name="x"/></AnimationGroup>
        </Asset>)");
    ASSERT_TRUE(some);
    EXPECT_EQ(some->motionGraphs.size(), 2u);
}

TEST_F(AssetDefinitionTest, OnlyTheTypeMeshInAnyCaseMakesARenderMesh)
{
    const auto asset = parsed(R"(<Asset name="m"><MeshGroup>
        <Mesh name="a" type="MESH"/><Mesh name="b" type="Mesh"/><Mesh name="c" type="meshes"/><Mesh name="d"/><Mesh/>
        <Other/></MeshGroup></Asset>)");
    ASSERT_TRUE(asset);
    const auto& meshes = asset->meshGroups.at(0).meshes;
    // The Mesh without any attribute counts as well, the element of another name does not.
    ASSERT_EQ(meshes.size(), 5u);
    EXPECT_EQ(meshes[0].kind, Components::AssetMesh::RenderMesh);
    EXPECT_EQ(meshes[0].file, Core::hashString(0, "a"));
    EXPECT_EQ(meshes[1].kind, Components::AssetMesh::RenderMesh);
    EXPECT_EQ(meshes[2].kind, Components::AssetMesh::PickingMesh);
    EXPECT_EQ(meshes[3].kind, Components::AssetMesh::PickingMesh) << "a missing type is a picking mesh";
    // A missing name gives file 0, not the hash of an empty text.
    EXPECT_EQ(meshes[4].file, 0u);
    EXPECT_EQ(meshes[0].transform, Components::StoredMatrix::identityTransform());
}

// Broken XML is reported once. Well-formed text whose root is something else, or which has no
// element, gives null without a report.
TEST_F(AssetDefinitionTest, AFileThatDoesNotParseIsReportedAndOneWithAnotherRootIsNot)
{
    TestSupport::RecordedReports reports;
    EXPECT_FALSE(parsed("<Asset name=\"x\">"));
    EXPECT_EQ(reports.count("Error parsing XML file: "), 1);
    EXPECT_FALSE(parsed("<Assets name=\"x\"/>"));
    EXPECT_FALSE(parsed("<!-- nothing -->"));
    EXPECT_EQ(reports.lines().size(), 1u) << "a document without an element gives nothing, unreported";
}

} // namespace
