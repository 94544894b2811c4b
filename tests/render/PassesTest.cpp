// Render passes with their material's parameters, off-screen surfaces and the Direct3D 9 mesh's
// part in frame building.
#include "MaterialFixture.h"
#include "support/ImageFiles.h"
#include "support/ReplacedInstance.h"

#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsNode.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/FrameBuilder_Dx9.h"
#include "render/Mesh_Dx9.h"
#include "render/ParameterTypes.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Surface_Dx9.h"
#include "render/TextureFormat.h"
#include "render/VectorParameter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using RenderTest::MaterialFixture;

// Builds material files in memory and puts them into the fixture's file tree, so that passes load
// them the way they would load real files.
class Passes : public MaterialFixture {
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
    }

    void TearDown() override
    {
        MaterialFixture::TearDown();
    }

    // Equal texts yield the same pointer. Names can therefore be compared by address, which is
    // what EXPECT_EQ does with two const char pointers.
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A ".mat" file whose entries each hold one vector named "g_tint" of the entry's value;
    // the first entry is current.
    std::vector<char> materialFile(const std::vector<std::pair<const char*, float>>& entries)
    {
        const auto material = Core::makeRef<Render::MaterialData>();
        for (const auto& [name, value] : entries) {
            const auto set = Core::makeRef<Render::StateSet>();
            // The entry's value goes into x, the one component tintOf reads back.
            set->add(Core::makeRef<Render::VectorParameter>("g_tint", Render::Vector4{value, 0, 0, 1}).get());
            material->add(intern(name), set.get());
        }
        material->setDefault(nullptr);
        std::vector<std::uint8_t> bytes{0};
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        out.registerImport(device.get());
        material->saveArchive(out);
        return {bytes.begin(), bytes.end()};
    }

    // Swaps a file's content by removing its node and adding a new one under the same name, so the
    // id from the first addFile still finds it. Notifications are off during the removal and on
    // again before the new file arrives. A failed assertion ends only this helper, not the calling
    // test.
    void replaceFile(const std::string& name, const std::vector<char>& bytes)
    {
        tree->suspendNotifications();
        Core::FsNode* old = tree->findNode(("/" + name).c_str());
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(Core::FsNode::removeChild(tree->root(), old));
        tree->resumeNotifications();
        addFile(name, bytes);
    }

    // The first value of the pass's "g_tint", or -1 without one.
    float tintOf(const Render::Context& pass)
    {
        // The pass needs a state set, so init must have run. A missing parameter or one of another
        // type both give a null pointer, reported as -1, a value that no material here uses.
        const auto* tint = dynamic_cast<const Render::VectorParameter*>(pass.stateSet()->find(intern("g_tint")));
        return tint != nullptr ? tint->getValue().x : -1.0f;
    }

    // The new pass has neither a number nor a state set until init is called on it.
    Core::RefPtr<Render::Context> makePass() { return device->create<Render::Context>(); }

private:
};

TEST_F(Passes, ANewPassClearsSkyBlueAtFullDepthWithoutTargets)
{
    const auto pass = makePass();
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->clearColour(), 0xFF87CEFAu);
    EXPECT_EQ(pass->clearDepth(), 1.0f);
    EXPECT_EQ(pass->clearStencil(), 0u);
    EXPECT_EQ(pass->passNumber(), -1);
    EXPECT_EQ(pass->stateSet(), nullptr);
    EXPECT_EQ(pass->renderTargetCount(), 0u);
    EXPECT_FALSE(pass->depthTargetSet());

    // Values unlike the defaults in all three fields show that each one is stored.
    pass->setClearValues(0x11223344u, 0.5f, 7);
    EXPECT_EQ(pass->clearColour(), 0x11223344u);
    EXPECT_EQ(pass->clearDepth(), 0.5f);
    EXPECT_EQ(pass->clearStencil(), 7u);
}

// Each pass gets its own number, which a later pass takes over once the pass has gone.
TEST_F(Passes, PassNumbersComeFromTheDeviceAndReturnWithThePass)
{
    auto first = makePass();
    const auto second = makePass();
    first->init(device.get(), 0, "main", true);
    second->init(device.get(), 0, "main", false);
    EXPECT_NE(first->passNumber(), second->passNumber());
    // Compares addresses: the pass keeps the interned name, not the literal that was passed in.
    EXPECT_EQ(first->passName(), intern("main"));
    // A material id of 0 still yields a state set, only an empty one, so callers need no null
    // check after init.
    ASSERT_NE(first->stateSet(), nullptr);
    EXPECT_EQ(first->stateSet()->count(), 0u) << "no material";
    EXPECT_TRUE(first->clearsTargets());
    EXPECT_FALSE(second->clearsTargets());

    // The number is copied first, because the reset drops the only reference and destroys the
    // pass.
    const std::int32_t freed = first->passNumber();
    first.reset();
    const auto third = makePass();
    third->init(device.get(), 0, "main", true);
    // The second pass still holds its own number, so the freed one is the number handed out again.
    EXPECT_EQ(third->passNumber(), freed);
}

// Passes take their entry of the material (the current one when they have none), once it has
// loaded; a reload of the material file updates every pass that uses it.
TEST_F(Passes, PassesFollowTheirMaterialThroughItsReloads)
{
    // Different values per entry show which entry a pass has taken.
    const std::uint32_t glow = addFile("glow.mat", materialFile({{"main", 1.0f}, {"shadow", 2.0f}}));
    const auto main = makePass();
    const auto shadow = makePass();
    const auto other = makePass();
    main->init(device.get(), glow, "main", true);
    shadow->init(device.get(), glow, "shadow", true);
    EXPECT_EQ(tintOf(*main), -1.0f) << "empty until the material has loaded";
    // Both passes use the one material, so waiting for its load is enough to fill the two of them.
    ASSERT_TRUE(loadEnded(*main->material()));
    EXPECT_EQ(tintOf(*main), 1.0f);
    EXPECT_EQ(tintOf(*shadow), 2.0f);

    // A pass made after the load takes its entry at once; a name without entry gets the current one.
    other->init(device.get(), glow, "reflection", false);
    EXPECT_EQ(tintOf(*other), 1.0f);

    // The new values differ from the old ones, so the wait below cannot succeed on what was loaded
    // before.
    replaceFile("glow.mat", materialFile({{"main", 5.0f}, {"shadow", 6.0f}}));
    ASSERT_TRUE(main->material()->manager()->reload(glow));
    EXPECT_TRUE(tickUntil([&] { return tintOf(*main) == 5.0f; }));
    // No further ticks are made after the first pass shows its new value, so the same load must
    // have updated the other passes too.
    EXPECT_EQ(tintOf(*shadow), 6.0f);
    // The material has no "reflection" entry, so this pass follows the current one, "main", from 1
    // to 5.
    EXPECT_EQ(tintOf(*other), 5.0f);
}

TEST_F(Passes, TargetListsGrowEmptyAndShrinkReleasingTheirTargets)
{
    const auto pass = makePass();
    const auto target = device->create<Render::RenderTarget>();
    ASSERT_TRUE(target);
    // The count is still 0, so index 0 is out of range and the target is not taken.
    pass->setRenderTarget(0, target.get());
    EXPECT_FALSE(pass->renderTargetSet()) << "past the count";
    pass->setRenderTargetCount(2);
    EXPECT_EQ(pass->renderTarget(1), nullptr);
    pass->setRenderTarget(1, target.get());
    EXPECT_TRUE(pass->renderTargetSet());
    // One reference is the local one, the other belongs to slot 1. A reference kept by the refused
    // call above would make it three.
    EXPECT_EQ(target->referenceCount(), 2u);
    // Shrinking to one slot drops slot 1 with its reference, and reading that slot afterwards
    // gives null.
    pass->setRenderTargetCount(1);
    EXPECT_EQ(target->referenceCount(), 1u);
    EXPECT_EQ(pass->renderTarget(1), nullptr);

    // Setting no depth target still marks it as set: the default depth surface is not cleared.
    pass->setDepthStencil(nullptr);
    EXPECT_TRUE(pass->depthTargetSet());
    EXPECT_EQ(pass->depthStencil(), nullptr);
}

// --- Surfaces ---

TEST_F(Passes, PlainSurfacesTakeColourFormatsInEitherPoolAndRefuseDepthFormats)
{
    const auto surface = device->create<Render::Surface>();
    ASSERT_TRUE(surface);
    // A refused format leaves the surface without a size.
    EXPECT_FALSE(surface->create(device.get(), 4, 4, Render::TextureFormat::kD24S8, true));
    EXPECT_EQ(surface->width(), 0u);

    // The mark limits the comparison to calls made after it, so the refused creation and the
    // fixture's own calls do not count.
    const auto mark = logMark();
    ASSERT_TRUE(surface->create(device.get(), 4, 2, Render::TextureFormat::kX8R8G8B8, true));
    const auto* made = static_cast<const Render::Surface_Dx9*>(surface.get())->surface();
    // In Direct3D 9 terms, 22 is the format X8R8G8B8 and the last 2 is the system memory pool,
    // which the true argument asked for.
    EXPECT_EQ(logSince(mark),
              std::vector<std::string>{"CreateOffscreenPlainSurface(4, 2, 22, 2) -> " + RenderTest::nameOf(made)});
    EXPECT_EQ(surface->width(), 4u);
    EXPECT_EQ(surface->height(), 2u);
    EXPECT_EQ(surface->formatIndex(), Render::TextureFormat::kX8R8G8B8);
    EXPECT_TRUE(surface->isSystemMemory());

    // Creating again on the same object replaces the earlier surface, this time outside system
    // memory.
    ASSERT_TRUE(surface->create(device.get(), 8, 8, Render::TextureFormat::kX8R8G8B8, false));
    EXPECT_FALSE(surface->isSystemMemory());
    void* bits = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(surface->lock(nullptr, &bits, &pitch));
    EXPECT_NE(bits, nullptr);
    // Eight pixels of four bytes each make a row of 32 bytes.
    EXPECT_EQ(pitch, 32);
    surface->unlock();
}

// An image file's pixels of the colour key turn transparent black; the others keep their colour.
TEST_F(Passes, ASurfaceLoadedFromMemoryTurnsItsColourKeyTransparent)
{
    // Two pixels: opaque white, opaque red.
    const std::vector<char> png = TestSupport::pngFile(2, 1, 4, {255, 255, 255, 255, 255, 0, 0, 255});
    const auto bytes = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(png));
    const auto surface = device->create<Render::Surface>();
    // The key is compared as ARGB, so 0xFFFFFFFF matches only the opaque white pixel.
    ASSERT_TRUE(surface->loadFromMemory(device.get(), *bytes, 0xFFFFFFFFu, true));
    // The result needs an alpha channel, as keyed pixels are stored with alpha 0.
    EXPECT_EQ(surface->formatIndex(), Render::TextureFormat::rowOf(D3DFMT_A8R8G8B8));
    void* bits = nullptr;
    std::int32_t pitch = 0;
    ASSERT_TRUE(surface->lock(nullptr, &bits, &pitch));
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    EXPECT_EQ(pixels[0], 0u);
    // The file's bytes are red, green, blue, alpha; in the surface the same pixel reads as ARGB,
    // 0xFFFF0000.
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    surface->unlock();

    const auto broken = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>{'n', 'o'});
    EXPECT_FALSE(surface->loadFromMemory(device.get(), *broken, 0, true));
}

// A file of the working folder; opaque black turns transparent.
TEST_F(Passes, ASurfaceLoadedFromAFileOfTheWorkingFolderTurnsBlackTransparent)
{
    VfsTest::TempFolder folder;
    {
        const std::vector<char> png = TestSupport::pngFile(2, 1, 3, {0, 0, 0, 0, 0, 255});
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the surface reads it.
        std::ofstream(folder.path() / "mark.png", std::ios::binary)
            .write(png.data(), static_cast<std::streamsize>(png.size()));
    }
    // Declared after the temporary folder and so destroyed before it, which restores the working
    // folder before the other one goes.
    const VfsTest::WorkingFolder inside(folder.path());
    const auto surface = device->create<Render::Surface>();
    ASSERT_TRUE(surface->loadFromFile(device.get(), "mark.png", false));
    EXPECT_FALSE(surface->isSystemMemory());
    void* bits = nullptr;
    // The pitch may be left out. The image has a single row, so nothing here needs it.
    ASSERT_TRUE(surface->lock(nullptr, &bits, nullptr));
    EXPECT_EQ(static_cast<const std::uint32_t*>(bits)[0], 0u);
    // The file has three channels and no alpha. The blue pixel comes out opaque, and the black one
    // matches the key as opaque black.
    EXPECT_EQ(static_cast<const std::uint32_t*>(bits)[1], 0xFF0000FFu);
    surface->unlock();
    EXPECT_FALSE(surface->loadFromFile(device.get(), "missing.png", false));
    // 300 characters exceed the Windows path limit of 260; the call has to fail instead of opening
    // a shortened name.
    EXPECT_FALSE(surface->loadFromFile(device.get(), std::string(300, 'a').c_str(), false)) << "past the path's room";
}

// --- The Direct3D 9 mesh ---

// A change counts and puts the mesh into the refresh set; a mesh that goes leaves the set and
// gives its record back.
TEST_F(Passes, AChangedMeshWaitsForItsRefreshAndGivesItsRecordBackWhenItGoes)
{
    Render::FrameBuilder_Dx9* builder = Render::Device_Dx9::frameBuilder();
    ASSERT_NE(builder, nullptr);
    auto mesh = device->create<Render::Mesh>();
    auto* dx9 = dynamic_cast<Render::Mesh_Dx9*>(mesh.get());
    ASSERT_NE(dx9, nullptr);
    // Read while the mesh exists, to be compared with the record of the next mesh.
    const std::int32_t record = dx9->meshRecord();
    EXPECT_GE(record, 0);
    EXPECT_FALSE(builder->isInRefreshSet(dx9));

    // Two different types in a row count as two changes, though the mesh is in the set just once.
    mesh->setPrimitiveType(5);
    mesh->setPrimitiveType(4);
    EXPECT_EQ(dx9->changeCount(), 2u);
    EXPECT_TRUE(builder->isInRefreshSet(dx9));

    mesh.reset();
    // The mesh is gone, so dx9 serves only as an address to look up and must not be dereferenced.
    EXPECT_FALSE(builder->isInRefreshSet(dx9));
    const auto next = device->create<Render::Mesh>();
    // The new mesh gets the record just given back, so records are reused and do not run out as
    // meshes come and go.
    EXPECT_EQ(static_cast<Render::Mesh_Dx9*>(next.get())->meshRecord(), record);
}

} // namespace
