// The asset database over a file tree: the asset files of a loose "/assets" folder, the
// generated "/ini/assets.dat", the render meshes the assets name, the fallback asset, the bundled
// asset files, and the objects made from asset records. The definition files' attributes and
// defaults, read one file at a time.
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "components/Container.h"
#include "components/EffectSystem.h"
#include "components/Locator.h"
#include "components/MeshDataManager.h"
#include "components/MmAnimation.h"
#include "components/MotionManager.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "components/SoundComponent.h"
#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/HavokFileManager.h"
#include "platform/animation/KitFile.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/ParameterTypes.h"
#include "render/Terrain.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/VectorParameter.h"
#include "render/Visibility/MeshData.h"
#include "render/ResourceFixture.h"
#include "render/Sector.h"
#include "render/Skinner.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Components::Asset;
using Components::AssetDatabase;
using Components::AssetMesh;
using Components::RenderMeshData;
using TestSupport::RecordedReports;

constexpr const char* kFallbackMissing = "fallback asset 'invalid' for missing asset '%s' not found in database";

// The report as it reads once the asset's name has taken the place of the "%s".
std::string fallbackReport(const std::string& missing)
{
    std::string text = kFallbackMissing;
    return text.replace(text.find("%s"), 2, missing);
}

// Adds an asset database to the render fixture's device and in-memory file tree. A test first puts
// its files into the tree, then calls loadedDatabase(), and asks the database for assets from then
// on. Files mounted later are not part of that load.
class AssetDatabaseTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        // In place before the base fixture starts and removed only after it has ended, so whatever
        // the render fixture does with the type library meets this test's own.
        library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ResourceFixture::SetUp();
        generic.emplace(Core::makeRef<Core::GenericManager>().get());
    }
    void TearDown() override
    {
        // The database goes first, while the device, the file tree and the managers it was loaded
        // with still stand.
        database.reset();
        generic.reset();
        ResourceFixture::TearDown();
        library.reset();
    }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // The file name and the name inside the XML are independent. The database knows an asset by
    // the name in the XML.
    void addAsset(const std::string& name, const std::string& text, const std::string& in = "/assets")
    {
        addFileIn(in, name, std::vector<char>(text.begin(), text.end()));
    }

    // A database over the tree, polled until it has loaded.
    AssetDatabase& loadedDatabase()
    {
        // A second call replaces the first database, so a reference from an earlier call must not
        // be used any more.
        database = Core::makeRef<AssetDatabase>(device.get());
        // load() is called again on each tick until it says it has finished. Running out of ticks
        // is a failure, but the test goes on.
        EXPECT_TRUE(tickUntil([&] { return database->load(); }));
        return *database;
    }

    // The committed asset files as the client mounts the data folder's "/assets", with the
    // binaries the build writes beside them (as scripts/run copies them into the data folder);
    // the number of asset files.
    std::size_t mountBundledAssets()
    {
        // Counts every entry of the folder, so the comparison with assetCount() holds only while
        // the folder has nothing but asset files in it.
        const std::filesystem::path bundled = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "assets";
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(bundled)) {
            std::ifstream in(entry.path(), std::ios::binary);
            addFileIn("/assets", entry.path().filename().string(),
                      std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            ++files;
        }
        const std::filesystem::path built = std::filesystem::path(MERCHANT_BINARY_DIR) / "data";
        for (const char* binaries : {"meshes", "vertexbuffers", "indexbuffers"}) {
            EXPECT_TRUE(std::filesystem::is_directory(built / binaries)) << "the build writes " << binaries;
            // Going through a folder that is not there would throw. The failure above is recorded
            // instead, and callers check HasFailure() after the call.
            if (!std::filesystem::is_directory(built / binaries)) {
                continue;
            }
            for (const auto& entry : std::filesystem::directory_iterator(built / binaries)) {
                std::ifstream in(entry.path(), std::ios::binary);
                addFileIn(std::string("/") + binaries, entry.path().filename().string(),
                          std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            }
        }
        return files;
    }

    // Every file of a folder on disk as a memory file of the tree's folder (not below it), with
    // the files derived from it (a material from its source).
    void mountFiles(const std::filesystem::path& from, const std::string& at)
    {
        // A failed ASSERT leaves only this function, so callers have to check HasFailure()
        // themselves.
        ASSERT_TRUE(std::filesystem::is_directory(from)) << from;
        for (const auto& entry : std::filesystem::directory_iterator(from)) {
            if (entry.is_regular_file()) {
                const std::string name = entry.path().filename().string();
                std::ifstream in(entry.path(), std::ios::binary);
                addFileIn(at, name,
                          std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
                // The file was added just above, so the lookup finds it. The update makes its
                // derived file, which has to exist before a load asks for it.
                tree->conversionProvider()->update(*folder(at)->findChild(name));
            }
        }
    }

    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> generic;
    Core::RefPtr<AssetDatabase> database;
};

// Only files directly in "/assets" with an Asset root become assets. A name the database does not
// have gives the asset "invalid" and a report that carries the name asked for.
TEST_F(AssetDatabaseTest, AssetsComeFromTheLooseFolderAndAMissingOneFallsBackToInvalid)
{
    // Recording starts before the load, because the broken file is reported while loading.
    RecordedReports reports;
    addAsset("a.xml", R"(<Asset name="a"><MeshGroup name="g"/></Asset>)");
    addAsset("invalid.xml", R"(<Asset name="invalid"/>)");
    addAsset("broken.xml", R"(<Asset name="b">)");
    addAsset("notanasset.xml", R"(<Thing name="t"/>)");
    addAsset("c.xml", R"(<Asset name="c"/>)", "/assets/sub");

    AssetDatabase& assets = loadedDatabase();
    EXPECT_EQ(assets.assetCount(), 2u) << "the broken file, the other root and the subfolder give nothing";
    EXPECT_EQ(RecordedReports::count("Error parsing XML file: "), 1);

    const auto a = assets.asset("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), intern("a"));
    ASSERT_EQ(a->meshGroups.size(), 1u);
    EXPECT_FALSE(reports.said("fallback asset"));

    // An asset of this name exists in the tree, but its file lies in a subfolder, so the lookup
    // falls back.
    const auto missing = assets.asset("c");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->name(), intern("invalid"));
    EXPECT_TRUE(reports.said(fallbackReport("c")));

    // With the channel off the fallback comes without a word.
    Core::enableReportCodes({1});
    // The same object as for the first missing name: the fallback is shared, not copied.
    EXPECT_EQ(assets.asset("d"), missing);
    // Puts the report codes back before the last check, so that the narrowed set does not last
    // into later tests.
    Core::freeEnabledReportCodes();
    EXPECT_FALSE(reports.said(fallbackReport("d")));
}

// Without an asset "invalid" a missing name gives null, so callers cannot count on always getting
// an asset.
TEST_F(AssetDatabaseTest, WithoutTheFallbackAMissingAssetIsNothingAndStillReported)
{
    RecordedReports reports;
    addAsset("a.xml", R"(<Asset name="a"/>)");
    AssetDatabase& assets = loadedDatabase();
    EXPECT_TRUE(assets.asset("a"));
    EXPECT_FALSE(assets.asset("b"));
    EXPECT_TRUE(reports.said(fallbackReport("b")));
}

TEST_F(AssetDatabaseTest, ADatabaseWithoutAssetsFinishesLoadingEmptyWithOneReport)
{
    RecordedReports reports;
    addAsset("c.xml", R"(<Asset name="c"/>)", "/assets/sub");
    AssetDatabase& assets = loadedDatabase();
    // load() may be called again after it has finished. It still says yes, and the count of one
    // report below shows that it does not report again.
    EXPECT_TRUE(assets.load());
    EXPECT_EQ(assets.assetCount(), 0u);
    // The folder exists but holds no asset file itself, so the generated file is found and is
    // empty. Without the folder the message is another one, as the next test shows.
    EXPECT_EQ(RecordedReports::count("/ini/assets.dat holds no asset"), 1);
    EXPECT_FALSE(assets.asset("invalid"));
}

TEST_F(AssetDatabaseTest, WithoutTheLooseFolderAndTheShippedDatabaseLoadingFinishesEmptyWithOneReport)
{
    RecordedReports reports;
    AssetDatabase& assets = loadedDatabase();
    EXPECT_TRUE(assets.load());
    EXPECT_EQ(assets.assetCount(), 0u);
    // With no loose folder there is nothing to generate a file from, and the tree has no shipped
    // one either, so the file is missing, not empty.
    EXPECT_EQ(RecordedReports::count("/ini/assets.dat not found"), 1);
    EXPECT_FALSE(assets.asset("invalid"));
}

TEST_F(AssetDatabaseTest, TheLooseFolderShadowsTheShippedDatabaseWhichServesWithoutIt)
{
    // A shipped database of one asset, "shipped".
    Asset::registerType();
    const std::string source = R"(<Asset name="shipped"/>)";
    std::vector<std::uint8_t> bytes;
    // The shipped file is made with the database's own writer, so it has the form that the load
    // reads.
    AssetDatabase::writeAssets(
        bytes, {AssetDatabase::loadResource(*Core::makeRef<Core::ArrayBuffer<char>>(
                   std::vector<char>(source.begin(), source.end())))});
    addFileIn("/ini", "assets.dat", std::vector<char>(bytes.begin(), bytes.end()));
    {
        // The inner block ends the reference before the database it points to is let go.
        AssetDatabase& assets = loadedDatabase();
        EXPECT_TRUE(assets.asset("shipped"));
        EXPECT_EQ(assets.assetCount(), 1u);
    }
    // Without this the old database would still be alive while the loose files are added.
    database.reset();

    // Two files of one name in the folder: the first one in the folder's order stays.
    addAsset("one.xml", R"(<Asset name="a"><SoundGroup name="one"/></Asset>)");
    addAsset("two.xml", R"(<Asset name="a"><SoundGroup name="two"/></Asset>)");
    // The order of a folder's files need not be the order they were added in, so the test asks the
    // folder which file comes first and expects that one to win.
    const std::string first = folder("/assets")->firstChild()->name();
    AssetDatabase& assets = loadedDatabase();
    // Two files share the name "a" and only one of them is kept, and "shipped" is gone altogether:
    // the two sources are not merged.
    EXPECT_EQ(assets.assetCount(), 1u) << "the generated file stands in front of the shipped one";
    const auto a = assets.asset("a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->soundGroups.size(), 1u);
    EXPECT_EQ(a->soundGroups[0].name, intern(first == "one.xml" ? "one" : "two"));
}

// Follows a render mesh from objects in memory to a file and back through a database load. The
// file does not store the device. It refers to it as an import, and the reader puts its own device
// in that place.
TEST_F(AssetDatabaseTest, RenderMeshesAreReadWithTheDeviceAsImportOneAndMissingOnesAreAbsent)
{
    // A render-mesh file: one node drawing one geometry of the device in the section "hull".
    RenderMeshData::registerType();
    auto geometry = device->create<Render::Mesh>();
    ASSERT_TRUE(geometry);
    auto data = Core::makeRef<RenderMeshData>();
    RenderMeshData::MeshNode node;
    node.transformIndex = 0;
    node.name = intern("body");
    // Geometry and section name are added in step, as they belong together by index.
    node.geometries.push_back({geometry});
    node.sectionNames.push_back(intern("hull"));
    data->nodes.push_back(node);
    // One transform, so that the node's index 0 is in range.
    data->transforms.resize(1);
    data->parents.push_back(-1);
    std::vector<std::uint8_t> bytes;
    {
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        // Has to come before the write, so that the geometry's link to the device finds it
        // registered and is stored as an import.
        out.registerImport(device.get());
        Serialization::TypeLibrary::instance()->saveConstruct(out, data.get());
    }
    const std::uint32_t file = addFileIn("/meshes", "ship.mesh", std::vector<char>(bytes.begin(), bytes.end()));
    // A file's id is the hash of its full path in the tree with a start value of 0, the same value
    // a Mesh element's name is turned into.
    EXPECT_EQ(file, Core::hashString(0, "/meshes/ship.mesh"));

    addAsset("ship.xml", R"(<Asset name="ship"><MeshGroup name="g">
        <Mesh name="/meshes/ship.mesh" type="MESH"/>
        <Mesh name="/meshes/none.mesh" type="mesh"/>
        <Mesh name="/meshes/pick.mesh" type="pick"/>
      </MeshGroup></Asset>)");
    AssetDatabase& assets = loadedDatabase();
    const auto ship = assets.asset("ship");
    ASSERT_TRUE(ship);
    const auto& meshes = ship->meshGroups.at(0).meshes;
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0].kind, AssetMesh::RenderMesh);
    ASSERT_TRUE(meshes[0].meshData);
    // Once the mesh data has been made, the resource with the raw bytes is no longer held.
    EXPECT_FALSE(meshes[0].renderResource) << "the file's bytes are let go once read";
    const auto& read = meshes[0].meshData->nodes.at(0);
    ASSERT_EQ(read.geometries.size(), 1u);
    ASSERT_TRUE(read.geometries[0].mesh);
    EXPECT_EQ(read.geometries[0].mesh->device(), device.get());
    EXPECT_EQ(read.sectionNames, std::vector<const char*>{intern("hull")});

    // The name stays in the list with a mark on it, so the other meshes keep their places.
    EXPECT_TRUE(meshes[1].absent);
    EXPECT_FALSE(meshes[1].meshData);
    EXPECT_EQ(meshes[2].kind, AssetMesh::PickingMesh);
    // A picking mesh is not read into meshData. Its triangles come through a pick resource, which
    // the test of the bundled assets follows.
    EXPECT_FALSE(meshes[2].meshData);
}

// Follows a pick file through the manager: found by id, loaded on request, and then either loaded
// with mesh data or failed without.
TEST_F(AssetDatabaseTest, TheMeshDataManagerReadsOnePickObjectPerFile)
{
    const auto manager = Core::makeRef<Components::MeshDataManager>();
    // Writes one object the way a pick file holds it. A null pointer is allowed and gives the null
    // entry that the second half of the test needs.
    const auto archived = [](const Core::ReferencedObject* object) {
        std::vector<std::uint8_t> bytes;
        {
            kit::ArrayStreamWriter stream(bytes);
            Serialization::BinaryOutArchive out(stream);
            Serialization::TypeLibrary::instance()->saveConstruct(out, object);
        }
        return std::vector<char>(bytes.begin(), bytes.end());
    };
    const auto triangle = Core::makeRef<Visibility::MeshData>();
    // Nine floats at 12 bytes a vertex are three vertices, and the indices make one triangle of
    // them.
    triangle->setPositions({0, 0, 0, 1, 0, 0, 0, 1, 0}, 12);
    triangle->setIndices({0, 1, 2});
    const std::vector<char> bytes = archived(triangle.get());
    const std::uint32_t one = addFileIn("/meshes", "one.pick", bytes);
    const std::uint32_t none = addFileIn("/meshes", "none.pick", archived(nullptr));

    EXPECT_FALSE(manager->getResource(Core::hashString(0, "/meshes/absent.pick"))) << "no file, no resource";
    const auto read = manager->getResource(one);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->meshData()) << "nothing before the load";
    // Getting the resource does not load it. The load starts with this request and ends some ticks
    // later.
    ASSERT_TRUE(read->requestLoad());
    ASSERT_TRUE(tickUntil([&] { return read->isLoaded(); }));
    ASSERT_TRUE(read->meshData());
    EXPECT_EQ(read->meshData()->indices(), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(read->meshData()->vertexCount(), 3u);

    // The null entry loads nothing; the resource ends failed.
    const auto empty = manager->getResource(none);
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->requestLoad());
    // The bytes are well formed but hold no object, and that counts as a failed load, not as a
    // loaded one with nothing in it.
    ASSERT_TRUE(tickUntil([&] { return empty->hasFailed(); }));
    EXPECT_FALSE(empty->meshData());
}

using MeshDataManagerDeathTest = AssetDatabaseTest;

TEST_F(MeshDataManagerDeathTest, CutPickBytesAreAFatalReport)
{
    // In this style the child process starts the test program afresh and runs this test again up
    // to the death statement, which does not depend on the threads of the parent. Everything
    // before that statement therefore has to come out the same on a second run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto manager = Core::makeRef<Components::MeshDataManager>();
    const auto triangle = Core::makeRef<Visibility::MeshData>();
    triangle->setPositions({0, 0, 0, 1, 0, 0, 0, 1, 0}, 12);
    triangle->setIndices({0, 1, 2});
    std::vector<std::uint8_t> bytes;
    {
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        Serialization::TypeLibrary::instance()->saveConstruct(out, triangle.get());
    }
    // Damaged data ends in a report, never in a read past the bytes.
    const std::uint32_t cut =
        addFileIn("/meshes", "cut.pick", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    // Getting, requesting and ticking all happen inside the statement, because the report comes
    // during a tick. Either message is accepted, as it depends on where the cut falls. Stopping on
    // loaded or failed keeps a wrong outcome from using up all the ticks.
    EXPECT_DEATH(
        {
            const auto damaged = manager->getResource(cut);
            damaged->requestLoad();
            tickUntil([&] { return damaged->isLoaded() || damaged->hasFailed(); });
        },
        "loadBinary failed|Visibility::MeshData");
}

TEST_F(AssetDatabaseTest, AMaterialUnitCarriesItsMaterialAndParameters)
{
    // Called on the spot, so that the text and its buffer are gone before the asset is used.
    const auto asset = [&] {
        const std::string text = R"(<Asset name="m"><MeshGroup>
            <Material section="hull" shader="/materials/wood.mat" buckets="0 2">
              <Vector name="g_tint" value="0.5 1 2 4"/>
            </Material></MeshGroup></Asset>)";
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(text.begin(), text.end()));
        return AssetDatabase::loadResource(*buffer);
    }();
    ASSERT_TRUE(asset);
    addFileIn("/materials", "wood.mat", {0}); // never loads: the unit only holds it
    // Needs the material's file to be in the tree already, since the unit looks the shader path up
    // there.
    const auto unit = AssetDatabase::createMaterialUnit(asset->meshGroups.at(0).materials.at(0), device.get());
    ASSERT_TRUE(unit);
    ASSERT_TRUE(unit->material());
    EXPECT_EQ(unit->material()->id(), Core::hashString(0, "/materials/wood.mat"));
    // The Vector element has become a parameter of the unit's state set under its interned name.
    // The cast gives null for a parameter of another kind, which the next line catches.
    const auto* tint = dynamic_cast<const Render::VectorParameter*>(unit->stateSet()->find(intern("g_tint")));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->getValue().x, 0.5f);
    EXPECT_EQ(tint->getValue().w, 4.0f);
}

// The section names of a terrain group's materials decide what becomes of them. This group has
// five of them, two without buckets.
TEST_F(AssetDatabaseTest, ATerrainGroupBecomesATerrainWithItsSectionsUnitsAndBuckets)
{
    const std::string text = R"(<Asset name="t"><TerrainGroup>
        <Terrain sectors="2 3" sectorsize="64"/>
        <Material section="grass" buckets="1"/>
        <Material section="rocks"/>
        <Material section="water" buckets="2"/>
        <Material section="terrain" buckets="3"/>
        <Material section="trees"/>
      </TerrainGroup><TerrainGroup/></Asset>)";
    auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(text.begin(), text.end()));
    const auto asset = AssetDatabase::loadResource(*buffer);
    ASSERT_TRUE(asset);
    const auto terrain = AssetDatabase::createTerrain(asset->terrainGroups.at(0), device.get());
    ASSERT_TRUE(terrain);
    // The masks come from grass, water and terrain: buckets 1, 2 and 3 give 2, 4 and 8. Rocks and
    // trees do not show up in this list.
    EXPECT_EQ(terrain->passMasks(), (std::vector<std::uint32_t>{1u << 1, 1u << 2, 1u << 3}));
    EXPECT_EQ(terrain->meshUnitCount(), 2u);
    // sectors="2 3" gives the number across first, then the number down.
    EXPECT_EQ(terrain->sectorsAcross(), 2);
    // The Terrain element sets no water depth, so this is the default from the definition file.
    EXPECT_EQ(terrain->waterDepth(), 256.0f);
    EXPECT_FALSE(AssetDatabase::createTerrain(asset->terrainGroups.at(1), device.get())) << "a group without terrain";
}

// Events and sounds are kept in two lists, so it does not matter that the XML has the Sound before
// the Event. Each entry is a pair of interned name and value.
TEST_F(AssetDatabaseTest, ASoundComponentHoldsTheGroupsEventsThenItsSounds)
{
    const std::string text = R"(<Asset name="s"><SoundGroup name="bell">
        <Sound name="ring" value="/sounds/ring.wav"/><Event name="toll" value="/events/toll"/>
      </SoundGroup></Asset>)";
    auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(text.begin(), text.end()));
    const auto asset = AssetDatabase::loadResource(*buffer);
    ASSERT_TRUE(asset);
    const auto sound = AssetDatabase::createSoundComponent(asset->soundGroups.at(0));
    const auto* group = sound->findGroup("bell");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->events.size(), 1u);
    ASSERT_EQ(group->sounds.size(), 1u);
    EXPECT_EQ(group->events[0].first, intern("toll"));
    EXPECT_EQ(group->events[0].second, intern("/events/toll"));
    EXPECT_EQ(group->sounds[0].first, intern("ring"));
}

// Loads the real asset files with the built binaries and checks the contents of those that other
// code leans on: the fallback cube, the particle material, the world map and the smoking house.
TEST_F(AssetDatabaseTest, TheBundledAssetsLoadWithTheMeshesTheBuildWrites)
{
    RecordedReports reports;
    const std::size_t files = mountBundledAssets();
    ASSERT_GT(files, 0u);
    // Picks up the failures noted inside mountBundledAssets(), so a build without its binaries
    // stops here and not in a dozen later checks.
    ASSERT_FALSE(HasFailure()) << "the build writes the binaries";

    AssetDatabase& assets = loadedDatabase();
    // Equal only if each file parses, has the right root and shares its name with no other, since
    // a second asset of one name is dropped.
    EXPECT_EQ(assets.assetCount(), files) << "every bundled file is one asset of its own name";
    EXPECT_FALSE(reports.said("Error parsing XML file"));

    const auto invalid = assets.asset("invalid");
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->name(), intern("invalid"));
    EXPECT_TRUE(invalid->motionGraphs.empty());
    EXPECT_TRUE(invalid->soundGroups.empty());
    EXPECT_TRUE(invalid->terrainGroups.empty());
    ASSERT_EQ(invalid->meshGroups.size(), 1u);
    const auto& cube = invalid->meshGroups[0];
    EXPECT_EQ(cube.name, intern("invalid"));
    ASSERT_EQ(cube.meshes.size(), 2u);
    EXPECT_EQ(cube.meshes[0].kind, AssetMesh::RenderMesh);
    EXPECT_EQ(cube.meshes[0].file, Core::hashString(0, "/meshes/invalid.mesh"));
    // The generated cube: one node drawing 12 triangles over 24 vertices in the section "cube".
    ASSERT_FALSE(cube.meshes[0].absent);
    ASSERT_TRUE(cube.meshes[0].meshData);
    const Components::RenderMeshData& cubeData = *cube.meshes[0].meshData;
    // One node, one transform and a parent of -1: the cube is a single root without a hierarchy.
    ASSERT_EQ(cubeData.nodes.size(), 1u);
    EXPECT_STREQ(cubeData.nodes[0].name, "cube");
    EXPECT_EQ(cubeData.parents, std::vector<std::int32_t>{-1});
    ASSERT_EQ(cubeData.transforms.size(), 1u);
    EXPECT_EQ(cubeData.transforms[0].values, kit::identity4());
    ASSERT_EQ(cubeData.nodes[0].sectionNames, std::vector<const char*>{intern("cube")});
    ASSERT_EQ(cubeData.nodes[0].geometries.size(), 1u);
    Render::Mesh& geometry = *cubeData.nodes[0].geometries[0].mesh;
    EXPECT_EQ(geometry.device(), device.get());
    // A single part: 12 triangles from triangle 0 on, using 24 vertices from vertex 0 on. Six
    // faces with four corners each give the 24.
    EXPECT_EQ(geometry.parts(), (std::vector<Render::Mesh::Part>{{0, 12, 0, 24}}));
    // The geometry comes with the mesh file, but its vertex and index data are files of their own
    // that load over the following ticks. Sizes and bounds can be asked only after that.
    ASSERT_TRUE(tickUntil([&] { return geometry.isReady(); })) << "its buffers load";
    EXPECT_EQ(geometry.stream(0)->size(), 24u * geometry.stream(0)->stride());
    // Lowest corner, a zero, highest corner, a zero: a cube of side 1 around the origin.
    EXPECT_EQ(geometry.stream(0)->bounds(),
              (std::array<float, 8>{-0.5f, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f}));
    // 12 triangles with three indices of 2 bytes each make 72 bytes.
    EXPECT_EQ(geometry.indexBuffer()->size(), 36u * sizeof(std::uint16_t));
    // Picked by the cube's faces, through the mesh-data manager.
    EXPECT_EQ(cube.meshes[1].kind, AssetMesh::PickingMesh);
    EXPECT_EQ(cube.meshes[1].file, Core::hashString(0, "/meshes/invalid.pick"));
    ASSERT_TRUE(cube.meshes[1].pickResource);
    // The database has already made the pick resource and its load is under way, so the test only
    // waits for it.
    ASSERT_TRUE(tickUntil([&] { return cube.meshes[1].pickResource->isLoaded(); }));
    const Core::RefPtr<Visibility::MeshData> faces = cube.meshes[1].pickResource->meshData();
    ASSERT_TRUE(faces);
    EXPECT_EQ(faces->vertexCount(), 24u);
    EXPECT_EQ(faces->indices().size(), 36u);
    // The same box as the drawn cube, so what is picked is what is seen.
    EXPECT_EQ(faces->bounds(), (Visibility::Aabb{{-0.5f, -0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}}));
    ASSERT_EQ(cube.materials.size(), 1u);
    EXPECT_EQ(cube.materials[0].section, intern("cube"));
    EXPECT_EQ(cube.materials[0].shader, intern("/materials/flat.mat"));
    // A mask and not a number: bucket 0 gives 1.
    EXPECT_EQ(cube.materials[0].buckets, 1u);
    EXPECT_TRUE(cube.materials[0].textures.empty());
    EXPECT_TRUE(cube.materials[0].vectors.empty());

    // The effects' material: one group without meshes, drawn additively.
    const auto particle = assets.asset("particle");
    ASSERT_TRUE(particle);
    EXPECT_EQ(particle->name(), intern("particle"));
    ASSERT_EQ(particle->meshGroups.size(), 1u);
    // The asset is there for its material alone, so its group has no mesh to load.
    EXPECT_TRUE(particle->meshGroups[0].meshes.empty());
    ASSERT_EQ(particle->meshGroups[0].materials.size(), 1u);
    EXPECT_EQ(particle->meshGroups[0].materials[0].shader, intern("/materials/particle.mat"));

    // The world map: its ground node, then one node per town of the world at the town's cell,
    // two world units a cell along x and −z, on the land's height.
    std::vector<std::pair<unsigned, unsigned>> towns;
    {
        std::ifstream list(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini" / "townlist.ini");
        std::string line;
        unsigned index = 0;
        unsigned x = 0;
        unsigned y = 0;
        while (std::getline(list, line)) {
            // Lines that do not have all three numbers are skipped. The number behind "Town" is
            // read to match the line but not used: a town's place in the list is its order in the
            // file.
            if (std::sscanf(line.c_str(), "Town%u = %u,%u", &index, &x, &y) == 3) {
                towns.emplace_back(x, y);
            }
        }
    }
    // With no town read, the loop over the nodes below would check nothing and still pass.
    ASSERT_FALSE(towns.empty());
    const auto worldMap = assets.asset("worldmapasset");
    ASSERT_TRUE(worldMap);
    ASSERT_EQ(worldMap->meshGroups.size(), 1u);
    ASSERT_EQ(worldMap->meshGroups[0].meshes.size(), 2u) << "the render mesh and its picking triangles";
    EXPECT_EQ(worldMap->meshGroups[0].meshes[1].kind, Components::AssetMesh::PickingMesh);
    const auto& ground = worldMap->meshGroups[0].meshes[0].meshData;
    ASSERT_TRUE(ground);
    // Node 0 is the ground, so town i is node 1 + i.
    ASSERT_EQ(ground->nodes.size(), 1 + towns.size());
    EXPECT_EQ(ground->nodes[0].sectionNames,
              (std::vector<const char*>{intern("sea"), intern("land"), intern("coast")}));
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const auto& node = ground->nodes[1 + i];
        char name[32];
        // The node's number is the town's position in the list, padded to two digits: the first is
        // "town00".
        std::snprintf(name, sizeof name, "town%02u", static_cast<unsigned>(i));
        EXPECT_STREQ(node.name, name);
        // Elements 12 to 14 of the matrix are the translation and element 15 is 1. A town at cell
        // (10, 5) would stand at (20, 1, -10).
        const kit::Matrix4& at = ground->transforms.at(static_cast<std::size_t>(node.transformIndex)).values;
        // The values are small whole numbers, which floats hold exactly, so they are compared
        // without a tolerance.
        EXPECT_EQ((std::array<float, 4>{at[12], at[13], at[14], at[15]}),
                  (std::array<float, 4>{2.0f * static_cast<float>(towns[i].first), 1.0f,
                                        -2.0f * static_cast<float>(towns[i].second), 1.0f}))
            << name;
    }
    // The smoking house: the chimney below the house, the smoke's locators below the chimney.
    const auto house = assets.asset("smokehouse");
    ASSERT_TRUE(house);
    ASSERT_EQ(house->meshGroups.at(0).meshes.size(), 2u);
    const auto& houseMesh = house->meshGroups[0].meshes[0].meshData;
    ASSERT_TRUE(houseMesh);
    std::vector<std::string> names;
    for (const auto& node : houseMesh->nodes) {
        names.emplace_back(node.name);
    }
    // The order matters, because the parents in the next check are positions in the mesh's lists.
    EXPECT_EQ(names, (std::vector<std::string>{"house", "chimney", "fx_ps_smoke01", "fx_pe_smoke01", "fx_pe_smoke02"}));
    // The house is the root, the chimney hangs on entry 0, and the three locators on entry 1.
    EXPECT_EQ(houseMesh->parents, (std::vector<std::int32_t>{-1, 0, 1, 1, 1}));
    EXPECT_FALSE(reports.said("fallback asset"));
}

// The keys and values of a section of a bundled ".ini" file, in file order, trimmed.
std::vector<std::pair<std::string, std::string>> bundledSection(const char* file, const std::string& section)
{
    // Text of nothing but blanks has no first character to keep and gives an empty string. The
    // "\r" takes care of files with Windows line ends.
    const auto trim = [](std::string text) {
        const std::size_t first = text.find_first_not_of(" \t\r");
        const std::size_t last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    // A file that cannot be opened reads no lines, so the result is empty, just as for a section
    // that does not exist. Callers check for that where it matters.
    std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini" / file);
    std::vector<std::pair<std::string, std::string>> entries;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            // The whole line has to be the bracketed name, with the same case. A section that
            // appears twice gives the entries of both.
            inSection = line == "[" + section + "]";
        } else if (const std::size_t equals = line.find('='); inSection && equals != std::string::npos) {
            // Split at the first "=", so any later one stays in the value. Lines in other
            // sections, or without "=", are passed over.
            entries.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
        }
    }
    return entries;
}

// Also false for a folder of that name and for a path that does not exist.
bool fileExists(const std::filesystem::path& path) { return std::filesystem::is_regular_file(path); }

// Every asset the views name by a fixed name or through the client configuration is one of its
// own (never the fallback), draws every section of its mesh, and carries the locators and the
// motion graph its objects rely on.
TEST_F(AssetDatabaseTest, TheAssetsTheViewsNameLoadWithTheirLocatorsAndMotions)
{
    // Recording runs through the whole test, so the check at the end covers every lookup made in
    // between.
    RecordedReports reports;
    ASSERT_GT(mountBundledAssets(), 0u);
    ASSERT_FALSE(HasFailure());
    AssetDatabase& assets = loadedDatabase();

    // The names: the views' own, the configuration's building-site effects and citizens, the
    // critters of the critter ranges.
    std::vector<std::string> named = {"selectioncircle0", "selectioncircle1", "directionarrow0", "icons",
                                      "seagull",          "groundfog",        "burn3x3",         "cannon0",
                                      "charhit",          "bigcrater",        "flag"};
    std::vector<std::string> siteEffects;
    // The keys carry a size behind the kind, so only their beginnings are compared.
    for (const auto& [key, value] : bundledSection("client.ini", "Assets")) {
        for (const char* kind : {"ConstructionEffect", "DestructionEffect", "PlacementEffect"}) {
            if (key.starts_with(kind)) {
                siteEffects.push_back(value);
            }
        }
    }
    // Catches a kind or a size missing from the configuration, which the loops further down could
    // not notice.
    EXPECT_EQ(siteEffects.size(), 18u) << "three effects of six sizes";
    std::vector<std::string> figures;
    for (const auto& [key, value] : bundledSection("client.ini", "Citizen")) {
        // Splits a key at its first digit. "Rich2" gives the list "Rich" and counts as numbered,
        // since nothing but digits follows. "Rich2x" is not numbered and would have to match one
        // of the single names, which it does not.
        const std::size_t stem = key.find_first_of("0123456789");
        const std::string list = key.substr(0, stem);
        const bool numbered =
            stem != std::string::npos && key.find_first_not_of("0123456789", stem) == std::string::npos;
        const bool listed = numbered ? (list == "Rich" || list == "Wealthy" || list == "Poor" || list == "Child" ||
                                        list == "Special")
                                     : (key == "RatCatcher" || key == "Rat" || key == "Dog" || key == "Pig");
        if (listed) {
            figures.push_back(value);
        }
    }
    // Nine is the five numbered lists plus the four single names, with one entry each.
    EXPECT_GE(figures.size(), 9u) << "every list has an entry";
    std::vector<std::string> critters;
    for (const auto& [key, value] : bundledSection("critter.ini", "Critters")) {
        // The asset's name ends at the first comma. Without a comma the whole value is taken.
        critters.push_back(value.substr(0, value.find(',')));
    }
    EXPECT_FALSE(critters.empty());
    named.insert(named.end(), siteEffects.begin(), siteEffects.end());
    named.insert(named.end(), figures.begin(), figures.end());
    named.insert(named.end(), critters.begin(), critters.end());

    // The checks every named asset has to pass, whether it is a marker, an effect, a figure or a
    // critter.
    for (const std::string& name : named) {
        SCOPED_TRACE(name);
        const Core::RefPtr<Asset> asset = assets.asset(name.c_str());
        ASSERT_TRUE(asset);
        // asset() hands out the fallback for an unknown name, so getting an asset is not enough
        // and its name has to be compared.
        EXPECT_EQ(asset->name(), intern(name.c_str())) << "not the fallback";
        ASSERT_EQ(asset->meshGroups.size(), 1u);
        const auto& group = asset->meshGroups[0];
        ASSERT_FALSE(group.meshes.empty());
        ASSERT_FALSE(group.meshes[0].absent);
        ASSERT_TRUE(group.meshes[0].meshData) << "the build writes its mesh";
        const auto renderable = Components::createRenderMeshComponent(group, device.get());
        ASSERT_TRUE(renderable);
        // Counts the geometries over all nodes. The component has one unit for each geometry that
        // found a material for its section, so a smaller number of units means that a material is
        // missing.
        std::size_t geometries = 0;
        for (const auto& node : group.meshes[0].meshData->nodes) {
            geometries += node.geometries.size();
        }
        EXPECT_EQ(renderable->unitCount(), geometries) << "every section has its material";
    }

    // The locators of the effect assets: each particle system has emitters of its name, an effect
    // source and a particle material.
    const std::filesystem::path effects = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "effects";
    struct Effects {
        std::string asset;
        std::vector<std::string> systems;
    };
    // The particle systems each effect asset should name, in the order of their locators, as the
    // lists are compared whole. The building-site effects are added below, one system each, chosen
    // by the start of their name.
    std::vector<Effects> effectAssets = {{"burn3x3", {"buildingfire", "buildingsmoke"}},
                                         {"charhit", {"hit_char"}},
                                         {"bigcrater", {"crater_dust"}}};
    for (const std::string& name : siteEffects) {
        effectAssets.push_back({name, {name.starts_with("fx_construction_")  ? "construction_dust"
                                       : name.starts_with("fx_destruction_") ? "destruction_dust"
                                                                             : "placement_sparkle"}});
    }
    // Kept to compare names with: a particle material found as "invalid" would mean that the
    // system has none of its own.
    const Core::RefPtr<Asset> fallback = assets.asset("invalid");
    for (const Effects& expected : effectAssets) {
        SCOPED_TRACE(expected.asset);
        const Core::RefPtr<Asset> asset = assets.asset(expected.asset.c_str());
        // Effect assets have exactly one mesh, so unlike the buildings they bring no picking
        // triangles.
        ASSERT_TRUE(asset && asset->meshGroups.size() == 1u && asset->meshGroups[0].meshes.size() == 1u);
        const auto renderable = Components::createRenderMeshComponent(asset->meshGroups[0], device.get());
        ASSERT_TRUE(renderable);
        Components::LocatorSet set(expected.asset.c_str());
        // Locators are made from the mesh's nodes, each with its name and its matrix, so the test
        // goes through all of them and lets the set choose.
        for (std::uint32_t i = 0; i < renderable->nodeCount(); ++i) {
            set.addNode(renderable->nodeName(i), renderable->nodeMatrix(i));
        }
        const std::uint32_t systemKind = Components::Locator::kindOf(Components::Locator::ParticleSystem);
        const std::uint32_t emitterKind = Components::Locator::kindOf(Components::Locator::ParticleEmitter);
        std::vector<std::string> systems;
        // The emitters' largest distance from the middle along x and z, half the effect's extent
        // if it lies evenly around the origin.
        float acrossX = 0.0f;
        float acrossZ = 0.0f;
        for (const auto& locator : set.locators()) {
            if (locator->kind() == emitterKind) {
                acrossX = std::max(acrossX, std::abs(locator->transform().translation().x));
                acrossZ = std::max(acrossZ, std::abs(locator->transform().translation().z));
            }
            if (locator->kind() != systemKind) {
                continue;
            }
            const std::string system = locator->name();
            systems.push_back(system);
            // One name ties four things together: the locator, the effect file, the asset with the
            // particle material and the emitters.
            EXPECT_TRUE(fileExists(effects / (system + ".effect.xml"))) << system;
            const Core::RefPtr<Asset> material = assets.asset(locator->name());
            ASSERT_TRUE(material);
            EXPECT_NE(material->name(), fallback->name()) << system << " has a particle material";
            EXPECT_NE(Components::EffectSystem::effectMaterial(*material), nullptr) << system;
            EXPECT_TRUE(std::any_of(set.locators().begin(), set.locators().end(),
                                    [&](const auto& other) {
                                        return other->kind() == emitterKind && other->name() == locator->name();
                                    }))
                << system << " emits from a locator of its name";
        }
        EXPECT_EQ(systems, expected.systems);
        // A building site's effect spreads over the footprint of its size ("<across>x<deep>").
        if (unsigned across = 0, deep = 0;
            std::sscanf(expected.asset.substr(expected.asset.rfind('_') + 1).c_str(), "%ux%u", &across, &deep) == 2 &&
            expected.asset.starts_with("fx_")) {
            // Reached only for names that start with "fx_" and end in a size. For
            // "fx_construction_3x2" the part behind the last underscore gives 3 and 2, and the
            // emitters should reach 1.5 times as far along x as along z. Only the ratio is
            // compared, so the scale is free. The check here keeps the division from having a zero
            // below the line.
            ASSERT_GT(acrossZ, 0.0f);
            EXPECT_FLOAT_EQ(acrossX / acrossZ, static_cast<float>(across) / static_cast<float>(deep));
        }
    }

    // The figures' motions: a skeleton and clips the build writes, every clip in the animation
    // list, and a start among the motions. Critters play their first motion: sitting or idling.
    std::set<std::uint32_t> listed;
    {
        std::ifstream in(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini" / "animationlist.xml");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A plain text search and not an XML read: it takes the value of each name=" in the file,
        // whatever the element.
        for (std::size_t at = text.find("name=\""); at != std::string::npos; at = text.find("name=\"", at)) {
            // Steps over the six characters of name=" to the first one of the value. The next
            // search starts from there.
            at += 6;
            listed.insert(Core::hashString(0, text.substr(at, text.find('"', at) - at).c_str()));
        }
    }
    std::set<std::uint32_t> written;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(MERCHANT_BINARY_DIR) / "data" / "animations")) {
        written.insert(Core::hashString(0, ("/animations/" + entry.path().filename().string()).c_str()));
    }
    // The assets that have to move. The markers and effects need no motion graph.
    std::vector<std::string> moving = figures;
    moving.insert(moving.end(), critters.begin(), critters.end());
    for (const std::string& name : moving) {
        SCOPED_TRACE(name);
        const Core::RefPtr<Asset> asset = assets.asset(name.c_str());
        ASSERT_TRUE(asset);
        ASSERT_EQ(asset->motionGraphs.size(), 1u);
        const Components::MotionGraph& graph = asset->motionGraphs[0];
        ASSERT_EQ(graph.skeletons.size(), 1u);
        EXPECT_TRUE(written.contains(graph.skeletons[0])) << "the build writes its skeleton";
        ASSERT_FALSE(graph.nodes.empty());
        // Without this match the figure would have a start that names none of its nodes.
        EXPECT_TRUE(std::any_of(graph.nodes.begin(), graph.nodes.end(),
                                [&](const auto& node) { return node.name == graph.start; }))
            << "starts at one of its motions";
        for (const auto& node : graph.nodes) {
            ASSERT_FALSE(node.animations.empty()) << node.name;
            for (const auto& animation : node.animations) {
                EXPECT_TRUE(written.contains(animation.animation)) << node.name << ": the build writes its clip";
                EXPECT_TRUE(listed.contains(animation.animation)) << node.name << ": its clip is in the list";
            }
        }
        // Only critters have a rule for their first motion. The citizens' first node may be any.
        if (std::find(critters.begin(), critters.end(), name) != critters.end()) {
            const std::string_view first = graph.nodes[0].name;
            EXPECT_TRUE(first == "sit" || first == "idle") << first;
        }
    }
    const Core::RefPtr<Asset> gull = assets.asset("seagull");
    ASSERT_TRUE(gull && gull->motionGraphs.size() == 1u);
    // The start and the first node are different things here: the start is used by the flying
    // flock, the first node by the gulls on the roofs.
    EXPECT_STREQ(gull->motionGraphs[0].start, "fly") << "the flock's gulls fly";
    EXPECT_STREQ(gull->motionGraphs[0].nodes.at(0).name, "sit") << "the roof's gulls sit";
    EXPECT_FALSE(reports.said("fallback asset"));
    EXPECT_FALSE(reports.said("Error parsing XML file"));
}

} // namespace

namespace {

// The half float of the skinner's output as a float (normal numbers and zero).
float fromHalf(std::uint16_t half)
{
    // Five bits of exponent, ten of mantissa and the sign on top.
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    // An exponent of 0 has no hidden leading bit. Otherwise that bit, 0x400, is added. For 0x3C00
    // the exponent is 15 and the mantissa 0, so the result is 1024 * 2^(15 - 25) = 1. For 0xC000
    // it is 1024 * 2^(16 - 25) = 2 with the sign set, so -2. An exponent of 31 gets no treatment
    // of its own.
    const float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                      : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) != 0 ? -value : value;
}

// Takes the built citizen through the whole chain: its files go into the tree, the motion manager
// loads the animation list, a shared skeleton component joins the drawn figure to a player, and
// the skinner's output is compared with the mesh's own vertices.
TEST_F(AssetDatabaseTest, TheGeneratedCitizenPlaysOnASharedPlayerAndStandsInItsReferencePose)
{
    const std::filesystem::path source = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";
    const std::filesystem::path built = std::filesystem::path(MERCHANT_BINARY_DIR) / "data";
    const auto mount = [&](const std::filesystem::path& file, const std::string& folderPath) {
        std::ifstream in(file, std::ios::binary);
        // Leaves only the lambda when a file is missing. The failure is kept, and the later loads
        // then go without the file.
        ASSERT_TRUE(in.good()) << file;
        addFileIn(folderPath, file.filename().string(),
                  std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    mount(source / "assets" / "citizen.xml", "/assets");
    mount(source / "ini" / "animationlist.xml", "/ini");
    mount(built / "meshes" / "citizen.mesh", "/meshes");
    // The figure's sections: skin, hair, clothing and legwear.
    constexpr std::uint32_t kSections = 4;
    for (std::uint32_t section = 0; section < kSections; ++section) {
        // Each section of the figure has its own pair of buffer files, numbered from 0.
        const std::string stem = "citizen_figure_" + std::to_string(section);
        mount(built / "vertexbuffers" / (stem + ".vbuf"), "/vertexbuffers");
        mount(built / "indexbuffers" / (stem + ".ibuf"), "/indexbuffers");
    }
    for (const char* file : {"citizen.skel", "citizen_idle.anim", "citizen_walk.anim", "citizen_run.anim"}) {
        mount(built / "animations" / file, "/animations");
    }
    // The types have to be known before the manager below reads the skeleton and the clips.
    anim::KitFile::registerTypes();
    // Declared before the motion manager, so it is destroyed after it and outlives its loads.
    const TestSupport::ReplacedInstance<Core::HavokFileManager> havok(
        Core::makeRef<Core::HavokFileManager>(nullptr).get());
    const auto skinner = device->create<Render::Skinner>();
    const auto motion = Core::makeRef<Components::MotionManager>(device.get(), skinner.get());
    // The motion data has to be loaded before a skeleton component can be made from it.
    ASSERT_TRUE(tickUntil([&] { return motion->load(false); }));

    const Core::RefPtr<Components::Asset> citizen = loadedDatabase().asset("citizen");
    ASSERT_TRUE(citizen);
    auto container = Core::makeRef<Components::Container>();
    Components::Object* object = container->create(1);
    const auto renderable = Components::createRenderMeshComponent(citizen->meshGroups[0], device.get());
    ASSERT_TRUE(renderable);
    // The figure is added first, since bindRenderable() joins the skeleton to a renderable on the
    // same object.
    object->addInterface(renderable.get());
    const auto shared = Core::makeRef<Components::SharedSkeletonComponent>(*citizen, motion.get());
    object->addInterface(shared.get());
    ASSERT_TRUE(shared->bindRenderable());
    ASSERT_EQ(renderable->unitCount(), kSections) << "one unit a section";

    // At its start the idle clip holds the reference pose (and its control fades in from 0):
    // each box sits where the mesh has it, the faces of the seven spread over the sections.
    std::uint32_t vertexCount = 0;
    for (std::uint32_t unit = 0; unit < kSections; ++unit) {
        SCOPED_TRACE(unit);
        // Each of the figure's units has a player, which the manager finds by the unit.
        Components::MmAnimation* player = motion->playerOf(renderable->unit(unit));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(tickUntil([&] {
            // The time step is 0, so the clip stays at its start however many ticks the slices
            // take to build.
            motion->update(0.0f, true);
            return player->slicesBuilt() && player->slices()[0].mesh->isReady();
        }));
        // Two seconds in steps of 0.25 make 8 slices, one skinned mesh each.
        EXPECT_EQ(player->slices().size(), 8u) << "two seconds of idling in quarters of a second";
        ASSERT_EQ(player->sliceOf(*renderable->unit(unit)), 0);

        // One more update now that slice 0 is ready, so that the vertices read below are its
        // finished output.
        motion->update(0.0f, true);
        Render::VertexBuffer& from = *renderable->unit(unit)->mesh()->stream(0);
        // The loop below steps through the buffer in 64-byte vertices with the position in the
        // first 12 bytes, so another stride would make it read the wrong data.
        ASSERT_EQ(from.stride(), 64u);
        const std::uint32_t count = from.size() / from.stride();
        // A box face has four corners of its own, so a section that cut a face in two would leave
        // a remainder.
        ASSERT_EQ(count % 4u, 0u) << "whole faces";
        vertexCount += count;
        std::vector<float> expected;
        const auto* vertices =
            static_cast<const std::uint8_t*>(from.lock(0, 0, Render::VertexBuffer::kLockReadOnly));
        ASSERT_NE(vertices, nullptr);
        for (std::uint32_t v = 0; v < count; ++v) {
            float position[3];
            std::memcpy(position, vertices + std::size_t{v} * 64, sizeof(position));
            // The positions are copied out, so that the source buffer can be unlocked before the
            // skinned one is locked.
            expected.insert(expected.end(), position, position + 3);
        }
        from.unlock();
        Render::VertexBuffer& to = *player->slices()[0].mesh->stream(0);
        const auto* skinned = static_cast<const std::uint8_t*>(to.lock(0, 0, Render::VertexBuffer::kLockReadOnly));
        ASSERT_NE(skinned, nullptr);
        for (std::uint32_t v = 0; v < count; ++v) {
            for (std::uint32_t axis = 0; axis < 3; ++axis) {
                std::uint16_t half;
                // A skinned vertex takes 16 bytes, and its position is three half floats at
                // offsets 0, 2 and 4.
                std::memcpy(&half, skinned + std::size_t{v} * 16 + axis * 2, 2);
                // Half floats between 1 and 2 lie about 0.001 apart, so the values cannot match
                // exactly. The tolerance is a little wider than that rounding.
                ASSERT_NEAR(fromHalf(half), expected[v * 3 + axis], 2e-3f) << "vertex " << v << " axis " << axis;
            }
        }
        to.unlock();
    }
    // The sections together have to hold all the boxes: 7 * 24 = 168 vertices, with none lost or
    // doubled by the split.
    EXPECT_EQ(vertexCount, 7u * 24u) << "seven boxes";
    // The pointer to the object comes from this container, so it is not used past this line.
    container->clear();
}

// The sea map's models: every ship type's sea-map model (a hull, a deck and a mast in the ships'
// wood and a sail in the owner's palette colour), the storm's cloud, and the world map's towns, each marked in a section of its
// own.
TEST_F(AssetDatabaseTest, TheSeaMapsShipsStormAndTownsHaveTheirModels)
{
    RecordedReports reports;
    ASSERT_GT(mountBundledAssets(), 0u);
    ASSERT_FALSE(HasFailure());
    AssetDatabase& assets = loadedDatabase();

    std::vector<std::string> ships;
    // Tries "Ship00" to "Ship99". Numbers without a section give no entries, so gaps between the
    // types do no harm.
    for (int type = 0; type < 100; ++type) {
        char section[16];
        std::snprintf(section, sizeof section, "Ship%02d", type);
        for (const auto& [key, value] : bundledSection("shipdata.ini", section)) {
            if (key == "SeaMapAsset") {
                ships.push_back(value);
            }
        }
    }
    // Guards the loop below, which would pass without a check if no ship named a model.
    EXPECT_GE(ships.size(), 5u);
    // The section and shader of each material, in the order of the asset file. It returns a value,
    // so it cannot use the ASSERT macros. It notes a failure and gives an empty list instead,
    // which then fails the caller's comparison too.
    const auto sectionsOf = [&](const std::string& name) {
        std::vector<std::pair<std::string, std::string>> sections;
        const Core::RefPtr<Asset> asset = assets.asset(name.c_str());
        EXPECT_TRUE(asset);
        // An asset under another name is the fallback and counts as no model.
        if (!asset || asset->name() != intern(name.c_str()) || asset->meshGroups.size() != 1 ||
            asset->meshGroups[0].meshes.empty() || !asset->meshGroups[0].meshes[0].meshData) {
            ADD_FAILURE() << name << ": no model of its own";
            return sections;
        }
        for (const auto& material : asset->meshGroups[0].materials) {
            sections.emplace_back(material.section, material.shader);
        }
        return sections;
    };
    for (const std::string& ship : ships) {
        SCOPED_TRACE(ship);
        // Compared in order, so a ship with a section more, a section less or the same ones in
        // another order fails.
        EXPECT_EQ(sectionsOf(ship), (std::vector<std::pair<std::string, std::string>>{
                                        {"hull", "/materials/ship_hull.mat"},
                                        {"deck", "/materials/ship_deck.mat"},
                                        {"mast", "/materials/ship_mast.mat"},
                                        {"sail", "/materials/palette.mat"}}));
    }
    std::string storm;
    for (const auto& [key, value] : bundledSection("seamapdata.ini", "Storm")) {
        if (key == "Asset") {
            storm = value;
        }
    }
    // The storm is drawn as a single section.
    EXPECT_EQ(sectionsOf(storm).size(), 1u) << storm;

    const auto worldMap = assets.asset("worldmapasset");
    ASSERT_TRUE(worldMap);
    const auto& mesh = worldMap->meshGroups.at(0).meshes.at(0).meshData;
    ASSERT_TRUE(mesh);
    // The loop starts behind the ground node, so without a second node it would check nothing.
    ASSERT_GT(mesh->nodes.size(), 1u);
    // Node 0 is the ground with its own sections. Each node after it is a town and draws one
    // section.
    for (std::size_t i = 1; i < mesh->nodes.size(); ++i) {
        EXPECT_EQ(mesh->nodes[i].sectionNames, std::vector<const char*>{intern("town")}) << mesh->nodes[i].name;
    }
    EXPECT_FALSE(reports.said("fallback asset"));
}


// The weather table's meshes: every kind that names one has a model of its own, each of its
// sections drawn in its layer's blended material (the storm's clouds dark ones of their own); the
// clear kinds name none.
TEST_F(AssetDatabaseTest, TheWeatherKindsHaveTheirMeshes)
{
    RecordedReports reports;
    ASSERT_GT(mountBundledAssets(), 0u);
    ASSERT_FALSE(HasFailure());
    AssetDatabase& assets = loadedDatabase();

    std::size_t named = 0;
    for (const char* kind : {"Drought", "Sun0", "Sun1", "Cloudy0", "Cloudy1", "Rain", "Stormy", "Icesun", "Icecloud",
                             "Snow", "Snowstorm"}) {
        SCOPED_TRACE(kind);
        // The "?" tells a row without the key apart from one whose value is empty. The first is an
        // error, the second means weather without a mesh.
        std::string mesh = "?";
        for (const auto& [key, value] : bundledSection("weather.ini", kind)) {
            if (key == "Name") {
                mesh = value;
            }
        }
        ASSERT_NE(mesh, "?") << "the row names its mesh, or none";
        if (mesh.empty()) {
            continue;
        }
        ++named;
        const Core::RefPtr<Asset> asset = assets.findAsset(mesh.c_str());
        ASSERT_TRUE(asset) << mesh;
        ASSERT_EQ(asset->meshGroups.size(), 1u);
        const auto& group = asset->meshGroups[0];
        ASSERT_FALSE(group.meshes.empty());
        const auto& data = group.meshes[0].meshData;
        ASSERT_TRUE(data) << mesh;
        ASSERT_EQ(data->nodes.size(), 1u);
        // Each section is drawn once and has one material, so the two counts agree.
        EXPECT_EQ(data->nodes[0].geometries.size(), group.materials.size());
        for (const auto& material : group.materials) {
            const std::string section = material.section;
            // "cloud" gives weather_cloud.mat for most meshes, but in weather_storm it gives
            // weather_storm_cloud.mat. Other sections use their own name in either case.
            const std::string layer = section == "cloud" && mesh == "weather_storm" ? "storm_cloud" : section;
            EXPECT_EQ(std::string(material.shader), "/materials/weather_" + layer + ".mat") << section;
        }
    }
    // Seven of the eleven kinds have a mesh. A mesh name lost from the table would otherwise just
    // be skipped above.
    EXPECT_EQ(named, 7u);
    EXPECT_FALSE(reports.said("fallback asset"));
}

// Every town's ground: the terrain asset its town record names, made into a terrain on the
// recording device with the maps the build writes and the bundled ground material. It becomes
// ready with 3 × 3 sectors whose boxes cover the town's square where the record's offset puts it,
// between the sea bed and the rolling land, which the minimap's camera (50 above the ground,
// 55 deep) sees whole; the town hall's place and the start of the first main road lie flat at
// the ground's height, the anchorage below the water.
TEST_F(AssetDatabaseTest, EveryTownsTerrainIsTheOneItsRecordNamesAndCoversItsSquare)
{
    RecordedReports reports;
    // The ground's material file is read through the type library.
    Render::StateSet::registerType();
    Render::MaterialData::registerType();
    Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
    ASSERT_GT(mountBundledAssets(), 0u);
    // Unlike the assets, these two folders go through mountFiles(), which also brings the files
    // derived from them up to date, as the ground's material is loaded in its derived form.
    mountFiles(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "materials", "/materials");
    mountFiles(std::filesystem::path(MERCHANT_BINARY_DIR) / "data" / "terrain", "/terrain");
    ASSERT_FALSE(HasFailure());
    AssetDatabase& assets = loadedDatabase();
    // The height byte of the ground (y = 0) and the highest under the water: heights run from -8
    // up by 0.1 a byte.
    constexpr std::uint32_t kGroundByte = 80;
    // -8 + 75 * 0.1 = -0.5. The anchorage is compared with "less than", so 74 is the highest byte
    // that passes.
    constexpr std::uint32_t kWaterByte = 75;
    // Splits at commas. Blanks before a number are skipped, text that is no number gives 0, and an
    // empty text gives an empty list.
    const auto numbers = [](const std::string& text) {
        std::vector<float> values;
        std::stringstream in(text);
        for (std::string item; std::getline(in, item, ',');) {
            values.push_back(std::strtof(item.c_str(), nullptr));
        }
        return values;
    };
    std::size_t towns = 0;
    // Runs until the first number without a section, so the towns have to be numbered without a
    // gap. The count after the loop catches a table that breaks off early.
    for (int town = 0;; ++town) {
        const auto record = bundledSection("townpos.ini", "Stadt" + std::to_string(town));
        if (record.empty()) {
            break;
        }
        ++towns;
        SCOPED_TRACE("town " + std::to_string(town));
        std::string name;
        std::vector<float> offset;
        for (const auto& [key, value] : record) {
            if (key == "TerrainAsset") {
                name = value;
            } else if (key == "TerrainOffset") {
                offset = numbers(value);
            }
        }
        ASSERT_FALSE(name.empty());
        // Both values are used as array elements below, so a record without its offset has to stop
        // here.
        ASSERT_EQ(offset.size(), 2u);
        const Core::RefPtr<Asset> asset = assets.findAsset(name.c_str());
        ASSERT_TRUE(asset) << name;
        ASSERT_EQ(asset->terrainGroups.size(), 1u);
        const auto terrain = AssetDatabase::createTerrain(asset->terrainGroups[0], device.get());
        ASSERT_TRUE(terrain);
        // The size of the maps and the boxes of the sectors are known only once the map files have
        // loaded.
        ASSERT_TRUE(tickUntil([&] { return terrain->isReady(); })) << "its maps and material load";
        // The square is 768 units wide and the pixels lie 4 apart, which makes 192 steps and so
        // 193 points, with both edges included.
        ASSERT_EQ(terrain->mapWidth(), 193);
        ASSERT_EQ(terrain->mapHeight(), 193);
        ASSERT_EQ(terrain->sectorsAcross(), 3);
        ASSERT_EQ(terrain->sectorsDown(), 3);

        // Starts inside out, with huge lowest and tiny highest values, so that the first sector
        // sets all of them. Elements 0 to 2 are the lowest corner and 4 to 6 the highest.
        std::array<float, 8> box{3.4e38f, 3.4e38f, 3.4e38f, 0.0f, -3.4e38f, -3.4e38f, -3.4e38f, 0.0f};
        for (std::int32_t row = 0; row < 3; ++row) {
            for (std::int32_t column = 0; column < 3; ++column) {
                const Render::Sector* sector = terrain->sector(column, row);
                ASSERT_NE(sector, nullptr);
                EXPECT_EQ(sector->patchCount(), 1u);
                for (std::size_t i = 0; i < 3; ++i) {
                    box[i] = std::min(box[i], sector->bounds()[i]);
                    // The highest corner lies four places behind the lowest in a sector's bounds.
                    box[i + 4] = std::max(box[i + 4], sector->bounds()[i + 4]);
                }
            }
        }
        // The square reaches from the offset 768 units up along x, but down along z: the offset is
        // its lowest x and its highest z.
        EXPECT_FLOAT_EQ(box[0], offset[0]);
        EXPECT_FLOAT_EQ(box[4], offset[0] + 768.0f);
        EXPECT_FLOAT_EQ(box[2], offset[1] - 768.0f);
        EXPECT_FLOAT_EQ(box[6], offset[1]);
        // The height is checked as a range and not as a value, since the bed and the land differ
        // from town to town.
        EXPECT_GT(box[1], -5.0f);
        EXPECT_LT(box[1], -3.0f) << "the sea bed";
        EXPECT_GT(box[5], 1.0f) << "the land";
        EXPECT_LT(box[5], 5.0f);

        // Map pixels lie 4 units apart, row 0 at the town map's y -768.
        char file[32];
        std::snprintf(file, sizeof file, "townmap%02d.ini", town);
        // Takes a place of two numbers as x and y, and a longer one as x, height and y, so the
        // last coordinate is element 1 or 2. A place at x 100 and y -768 is column 25, row 0, and
        // y 0 is row 192. The height is the top byte of the pixel.
        const auto heightAt = [&](const std::vector<float>& place) {
            return terrain->mapPixel(Render::Terrain::HeightMap, std::lround(place[0] / 4.0f),
                                     std::lround((place[place.size() == 2 ? 1 : 2] + 768.0f) / 4.0f)) >> 24;
        };
        std::size_t probed = 0;
        for (const auto& [key, value] : bundledSection(file, "TownMap")) {
            const std::vector<float> line = numbers(value);
            if (key == "BLD_TOWN_TOWNHALL") {
                // The entry for the town hall can hold more than its place, so just the first two
                // numbers are passed on.
                EXPECT_EQ(heightAt({line[0], line[1]}), kGroundByte) << key;
                ++probed;
            } else if (key == "main0_pos0") {
                // The whole list is passed, and heightAt() tells the two forms apart by its
                // length.
                EXPECT_EQ(heightAt(line), kGroundByte) << key;
                ++probed;
            } else if (key == "Anchor_00") {
                EXPECT_LT(heightAt(line), kWaterByte) << key;
                ++probed;
            }
        }
        // Each of the three keys has to turn up once. A key that is missing from the map would
        // otherwise leave its check out without a word.
        EXPECT_EQ(probed, 3u);
    }
    // The full number of towns, so that the loop cannot have ended at a gap in the numbering.
    EXPECT_EQ(towns, 24u);
    EXPECT_FALSE(reports.said("fallback asset"));
}

// Every building, site, wall and prop the building table and the configuration name is an asset
// of its own that draws every section; buildings carry "icon_top", workshops their chimney's
// smoke, defences their smoke and fire; walls are the two bones "joint1" and "joint2".
TEST_F(AssetDatabaseTest, TheTownsBuildingsWallsAndPropsLoadWithTheirLocatorsAndBones)
{
    RecordedReports reports;
    ASSERT_GT(mountBundledAssets(), 0u);
    ASSERT_FALSE(HasFailure());
    AssetDatabase& assets = loadedDatabase();

    // One thing to load, together with what decides which locators it needs.
    struct Named {
        std::string asset;
        std::string key; // the building table's type key; empty for a site or a wall
    };
    std::vector<Named> named;
    // Starts with the planned wall, which is named here directly. The built one comes from the
    // building table and the quay wall from the client configuration.
    std::vector<std::string> walls = {"wall_planned"};
    // List 0 is the common section "Buildings", lists 1 to 7 are "region1" to "region7", whose
    // entries have the same form.
    for (int list = 0; list < 8; ++list) {
        for (const auto& [key, value] : bundledSection("buildings.ini", list == 0 ? std::string("Buildings")
                                                                                  : "region" + std::to_string(list))) {
            const std::string asset = value.substr(0, value.find(','));
            // Drops what follows the last underscore, so that "BLD_DEFENSE_WALL_0" is looked at as
            // "BLD_DEFENSE_WALL".
            const std::string type = key.substr(0, key.rfind('_'));
            if (type == "BLD_DEFENSE_WALL") {
                walls.push_back(asset);
            } else {
                named.push_back({asset, type});
            }
        }
    }
    for (const auto& [key, value] : bundledSection("buildings.ini", "Construction")) {
        named.push_back({value, ""});
    }
    for (const auto& [key, value] : bundledSection("client.ini", "Assets")) {
        if (key == "quaywall") {
            walls.push_back(value);
        }
    }
    ASSERT_FALSE(named.empty());
    // Exactly one from each source. A second wall in the building table would also show up here.
    ASSERT_EQ(walls.size(), 3u) << "the built, the planned and the quay wall";

    // The names of the particle systems among the mesh's locators, in node order, which is the
    // order the comparisons below rely on.
    const auto systemsOf = [&](const std::string& name, const Components::RenderMeshComponent& renderable) {
        Components::LocatorSet set(name.c_str());
        for (std::uint32_t i = 0; i < renderable.nodeCount(); ++i) {
            set.addNode(renderable.nodeName(i), renderable.nodeMatrix(i));
        }
        std::vector<std::string> systems;
        for (const auto& locator : set.locators()) {
            if (locator->kind() == Components::Locator::kindOf(Components::Locator::ParticleSystem)) {
                systems.emplace_back(locator->name());
            }
        }
        return systems;
    };
    // Gives null after noting a failure when the asset is missing, is the fallback, or does not
    // have exactly two meshes, one to draw and one to pick. Callers check for null before they use
    // the result.
    const auto load = [&](const std::string& name) -> Core::RefPtr<Components::RenderMeshComponent> {
        const Core::RefPtr<Asset> asset = assets.asset(name.c_str());
        if (!asset || asset->name() != intern(name.c_str()) || asset->meshGroups.size() != 1u ||
            asset->meshGroups[0].meshes.size() != 2u || !asset->meshGroups[0].meshes[0].meshData) {
            ADD_FAILURE() << name << ": not an asset of its own with its mesh and picking triangles";
            return {};
        }
        auto renderable = Components::createRenderMeshComponent(asset->meshGroups[0], device.get());
        std::size_t geometries = 0;
        for (const auto& node : asset->meshGroups[0].meshes[0].meshData->nodes) {
            geometries += node.geometries.size();
        }
        // One unit for each geometry, so a smaller number means a section without a material.
        EXPECT_EQ(renderable->unitCount(), geometries) << name << ": every section has its material";
        return renderable;
    };
    for (const Named& entry : named) {
        SCOPED_TRACE(entry.asset);
        const auto renderable = load(entry.asset);
        if (!renderable) {
            // The failure is already noted, so the loop goes on to show what is wrong with the
            // other entries as well.
            continue;
        }
        // Decorations have to load and draw like the rest, but need neither the icon's node nor
        // any smoke.
        if (entry.key.starts_with("DECO")) {
            continue;
        }
        bool icon = false;
        for (std::uint32_t i = 0; i < renderable->nodeCount(); ++i) {
            icon = icon || std::string_view(renderable->nodeName(i)) == "icon_top";
        }
        // Building sites have an empty key, so they get past the decoration check and need this
        // node too.
        EXPECT_TRUE(icon) << "the status icons stand on icon_top";
        const std::vector<std::string> systems = systemsOf(entry.asset, *renderable);
        if (entry.key.starts_with("BLD_PROD")) {
            // Exactly one system: a workshop with a second one, or with none, fails.
            EXPECT_EQ(systems, (std::vector<std::string>{"smoke"}));
        } else if (entry.key.find("TOWER") != std::string::npos || entry.key == "BLD_DEFENSE_GATE") {
            // Towers and the gate need both, with the smoke's locator before the fire's. Other
            // buildings are not checked for particle systems.
            EXPECT_EQ(systems, (std::vector<std::string>{"firesmoke", "fire"}));
        }
    }
    for (const std::string& wall : walls) {
        SCOPED_TRACE(wall);
        const auto renderable = load(wall);
        ASSERT_TRUE(renderable);
        // A wall is a skinned mesh with a single skin, and its bones are looked at by position, so
        // "joint1" has to be the first of the two.
        ASSERT_EQ(renderable->skinCount(), 1u);
        const std::vector<const char*>& bones = renderable->skinBoneNames(0);
        ASSERT_EQ(bones.size(), 2u);
        EXPECT_STREQ(bones[0], "joint1");
        EXPECT_STREQ(bones[1], "joint2");
    }
    EXPECT_FALSE(reports.said("fallback asset"));
}

} // namespace
