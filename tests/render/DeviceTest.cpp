/*
 * Checks what the device keeps between calls: context ids, registered instances, debug text,
 * display modes, the default state set and its stack, buffer descriptions and the capture request.
 * Tests of plain bookkeeping use a bare device, while those that need the factory, the state sets
 * or frames run set-up first. Some tests replace process-wide objects such as the string database,
 * the registry or the file tree, and they drop the device before the replacement ends. The two
 * memory buffer tests stop at different stages of buffer creation, depending on whether a file
 * tree is present.
 */
#include "DeviceFixture.h"

#include "core/Registry.h"
#include "core/StringDatabase.h"
#include "core/Vfs/VfsFixture.h"
#include "render/Helpers/CbWriter_Dx9.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using RenderTest::DeviceFixture;

class DeviceTest : public DeviceFixture {};

// Adds nothing to the base class; it gives the tests an object whose reference count they can
// watch.
class Counted : public Core::ReferencedObject {};

TEST_F(DeviceTest, ReleasedContextIdsComeBackLastFirstThenTheIdsGoOnFromTheHighest)
{
    // Ids are handed out without set-up.
    device = Core::makeRef<Render::Device_Dx9>();
    for (std::int32_t expected = 0; expected <= 5; ++expected) {
        EXPECT_EQ(device->allocContextId(), expected);
    }
    device->releaseContextId(3);
    device->releaseContextId(5);
    // Released ids work as a stack: after 3 and then 5 are given back, 5 comes out first and 3
    // second. Once the stack is empty, numbering goes on at 6, after the highest id handed out so
    // far.
    EXPECT_EQ(device->allocContextId(), 5);
    EXPECT_EQ(device->allocContextId(), 3);
    EXPECT_EQ(device->allocContextId(), 6);
}

TEST_F(DeviceTest, AnInstanceKeyHoldsOneObjectAndReleasesTheOneItReplaces)
{
    device = Core::makeRef<Render::Device_Dx9>();
    auto first = Core::makeRef<Counted>();
    auto second = Core::makeRef<Counted>();

    // One reference belongs to the local variable and the second to the device, which gives the 2
    // expected below.
    device->registerInstance(7, first.get());
    EXPECT_EQ(first->referenceCount(), 2u);
    EXPECT_EQ(device->findInstance(7), first.get());
    EXPECT_EQ(first->referenceCount(), 2u) << "finding adds no reference";

    device->registerInstance(7, second.get());
    EXPECT_EQ(first->referenceCount(), 1u) << "the replaced object is released exactly once";
    EXPECT_EQ(second->referenceCount(), 2u);
    // Taking the new reference and releasing the old one must cancel out when both are the same
    // object, so the count stays at 2.
    device->registerInstance(7, second.get());
    EXPECT_EQ(second->referenceCount(), 2u) << "storing the same object again keeps one reference";
    EXPECT_EQ(device->findInstance(8), nullptr);

    device->removeInstance(7);
    device->removeInstance(7); // absent: no error
    EXPECT_EQ(second->referenceCount(), 1u);
    EXPECT_EQ(device->findInstance(7), nullptr);

    device->registerInstance(9, first.get());
    // Key 9 is still registered here, so this shows that destroying the device cleans up entries
    // nobody removed.
    device.reset();
    EXPECT_EQ(first->referenceCount(), 1u) << "the device releases what it holds";
}

TEST_F(DeviceTest, DebugTextAndModesAreKeptAsGiven)
{
    device = Core::makeRef<Render::Device_Dx9>();
    EXPECT_EQ(device->debugText(), "");
    device->setDebugText("frame 12");
    EXPECT_EQ(device->debugText(), "frame 12");
    // A null text is accepted and reads back as the empty string, so it clears the earlier one.
    device->setDebugText(nullptr);
    EXPECT_EQ(device->debugText(), "");

    // The setters store flags and refresh rates as they are, even on a device that has not been
    // set up.
    device->setFullscreenMode({1920, 1200, 0, 1, 144});
    device->setWindowedMode({640, 480, 4, 1, 0});
    EXPECT_EQ(device->getFullscreenMode(), (Render::DisplayMode{1920, 1200, 0, 1, 144}));
    EXPECT_EQ(device->getWindowedMode(), (Render::DisplayMode{640, 480, 4, 1, 0}));
}

TEST_F(DeviceTest, UnitsComeFromTheFactoryWithAStateSetOfTheirOwnAndNoMeshOrMaterial)
{
    makeDevice(nullptr);
    // The factory hands over a single reference, which the RefPtr owns. A second unit is made only
    // to show that state sets are not shared between units.
    Core::RefPtr<Render::Unit> unit = device->create<Render::Unit>();
    Core::RefPtr<Render::Unit> other = device->create<Render::Unit>();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->referenceCount(), 1u);
    EXPECT_EQ(unit->mesh(), nullptr);
    EXPECT_EQ(unit->material(), nullptr);
    ASSERT_NE(unit->stateSet(), nullptr);
    EXPECT_EQ(unit->stateSet()->count(), 0u);
    EXPECT_EQ(unit->stateSet()->referenceCount(), 1u) << "the unit holds the only reference";
    EXPECT_NE(unit->stateSet(), other->stateSet());

    // Types without a creator give nothing.
    EXPECT_FALSE(device->create("Render::NoSuchType", 0x1234));
}

// The set-up makes the default state set and the stack through the factory and pushes the set.
TEST_F(DeviceTest, TheStackAnswersFromTheDefaultStateSetAfterTheSetUp)
{
    // Gives this test a string database of its own. Names are looked up by their interned pointer,
    // so set-up and the lookups below must use the same database.
    TestSupport::ReplacedInstance<Core::StringDatabase> strings(Core::makeRef<Core::StringDatabase>().get());
    // Built by hand instead of through makeDevice, so that the getters can be seen returning null
    // before set-up.
    device = Core::makeRef<Render::Device_Dx9>();
    EXPECT_EQ(device->getDefaultStateSet(), nullptr);
    EXPECT_EQ(device->getStateSetStack(), nullptr);
    device->setup(nullptr);

    Render::StateSet* defaults = device->getDefaultStateSet();
    Render::StateSetStack* stack = device->getStateSetStack();
    ASSERT_NE(defaults, nullptr);
    ASSERT_NE(stack, nullptr);
    // The managers' defaults: vertex and pixel shader, blend, raster and depth-stencil state.
    EXPECT_EQ(defaults->count(), 5u);
    for (const char* name :
         {"!VertexShader!", "!PixelShader!", "!BlendState!", "!RasterState!", "!DepthStencilState!"}) {
        EXPECT_NE(defaults->find(Core::StringDatabase::instance()->intern(name)), nullptr) << name;
    }
    EXPECT_EQ(stack->size(), 1u);

    const auto fog = Core::makeRef<Render::VectorParameter>("g_fog", Render::Vector4{1, 2, 3, 4});
    // Added after set-up has pushed the set, so finding it through the stack shows that the stack
    // refers to the live set and not to a copy.
    defaults->add(fog.get());
    EXPECT_EQ(stack->find(fog->getName()), fog.get());
    EXPECT_FALSE(stack->pop()) << "the default set was the only one";
    // The device is a member of the fixture and would outlive the local string database, so it is
    // released while that is still in place.
    device.reset();
}

TEST(DeviceBufferDescription, UsageAndPoolFollowTheDynamicAndReadableFlags)
{
    struct Case {
        std::uint32_t flags;
        DWORD usage;
        D3DPOOL pool;
    };
    // Bit 1 means dynamic and bit 2 readable. Readable only removes the write-only usage from a
    // static buffer; with flags 3 the dynamic bit wins and write-only stays. Dynamic buffers go to
    // the default pool because Direct3D 9 doesn't allow them in the managed one.
    const Case cases[] = {
        {0, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED},
        {2, 0, D3DPOOL_MANAGED},
        {1, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT},
        {3, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT},
    };
    // FLOAT3 position, D3DCOLOR colour, FLOAT2 texture coordinate, SHORT4N and an unused channel.
    const std::vector<std::uint16_t> channels{0x0002, 0x0A04, 0x0501, 0x030A, 0x0011};
    for (const Case& c : cases) {
        // The low byte of a channel is its Direct3D declaration type and the high byte its usage.
        // 0x0A04, for example, is type 4, D3DCOLOR, with usage 10, colour.
        const auto vertices = Render::Device_Dx9::describeVertexBuffer(channels, 10, c.flags);
        EXPECT_EQ(vertices.description.Usage, c.usage) << "flags " << c.flags;
        EXPECT_EQ(vertices.description.Pool, c.pool) << "flags " << c.flags;
        EXPECT_EQ(vertices.description.Format, D3DFMT_UNKNOWN);
        EXPECT_EQ(vertices.description.Type, D3DRTYPE_VERTEXBUFFER);
        EXPECT_EQ(vertices.description.FVF, 0u);
        // The unused channel adds nothing, so a vertex takes 32 bytes and ten of them take the 320
        // checked next.
        EXPECT_EQ(vertices.stride, 12u + 4u + 8u + 8u + 0u);
        EXPECT_EQ(vertices.description.Size, 320u);

        // The size is the index count times the index width: 100 * 2 = 200 bytes here and 100 * 4
        // = 400 for the wide form.
        const auto indices16 = Render::Device_Dx9::describeIndexBuffer(100, false, c.flags);
        const auto indices32 = Render::Device_Dx9::describeIndexBuffer(100, true, c.flags);
        EXPECT_EQ(indices16.Format, D3DFMT_INDEX16);
        EXPECT_EQ(indices16.Size, 200u);
        EXPECT_EQ(indices32.Format, D3DFMT_INDEX32);
        EXPECT_EQ(indices32.Size, 400u);
        EXPECT_EQ(indices32.Type, D3DRTYPE_INDEXBUFFER);
        EXPECT_EQ(indices32.Usage, c.usage);
        EXPECT_EQ(indices32.Pool, c.pool);
    }

    // A buffer made in memory starts with the empty box: minimum above maximum.
    const auto bounds = Render::Device_Dx9::describeVertexBuffer({}, 0, 0).bounds;
    // Four minima come first and four maxima follow. Starting from the extremes, growing the box
    // by a first coordinate of 5 sets both its minimum and its maximum to 5.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(bounds[i], 3.40282e38f);
        EXPECT_FLOAT_EQ(bounds[4 + i], -3.40282e38f);
    }
}

// Buffers made in memory need the file tree's memory files and an id for them.
class DeviceMemoryBuffer : public VfsTest::VfsFixture {};

TEST_F(DeviceMemoryBuffer, BeforeTheSetUpMakesTheBufferManagersTheTemporaryHashIsNotFound)
{
    auto tree = Core::makeRef<Core::FsRoot>();
    // With a tree in place creation gets past the choice of a node id and fails only at the later
    // lookup of the temporary hash.
    Core::FsRoot::replaceInstance(tree.get());
    VfsTest::TempFolder folder;
    {
        const VfsTest::WorkingFolder inside(folder.path());
        ASSERT_TRUE(tree->initialize(core()));
    }
    auto dev = Core::makeRef<Render::Device_Dx9>();
    // Each death runs in a child process, so dev is still usable for the second check. The
    // question mark is escaped because the message is a regular expression.
    EXPECT_DEATH(dev->createVertexBuffer("skin", {0x0002}, 4, 1),
                 "Error in 'Render::Device_Dx9::createVertexBuffer' :\nTemporary hash not found\\?! ");
    EXPECT_DEATH(dev->createIndexBuffer("skin", 6, false, 0),
                 "Error in 'Render::Device_Dx9::createIndexBuffer' :\nTemporary hash not found\\?! ");
    // The device goes first, while the tree is still installed. Clearing the instance afterwards
    // keeps the tree from reaching later tests, such as the next one, which expects none.
    dev.reset();
    Core::FsRoot::replaceInstance(nullptr);
}

TEST_F(DeviceMemoryBuffer, WithoutTheFilesMemoryProviderNoNodeGetsAnId)
{
    auto dev = Core::makeRef<Render::Device_Dx9>();
    // The device is just as bare as in the previous test, yet the message differs: the id is
    // needed before the temporary hash is looked up, so its absence is reported first.
    EXPECT_DEATH(dev->createVertexBuffer("skin", {0x0002}, 4, 0),
                 "Error in 'Render::Device_Dx9::createVertexBuffer' :\nOut of standalone hashes for nodes!");
}

// A capture is asked for through the registry value "CaptureFrame" of the page "Application".
TEST_F(DeviceTest, TheRegistryAsksForTheCaptureOfOneFrame)
{
    TestSupport::ReplacedInstance<Core::StringDatabase> strings(Core::makeRef<Core::StringDatabase>().get());
    TestSupport::ReplacedInstance<Core::Registry> registry(Core::makeRef<Core::Registry>().get());
    // The page has to exist before findPage, whose result is dereferenced at once.
    Core::Registry::instance()->createApplicationPage();
    Core::RegistryPage& page = *Core::Registry::instance()->findPage("Application");
    const char* key = Core::StringDatabase::instance()->intern("CaptureFrame");

    makeDevice(nullptr);
    device->beginFrame();
    EXPECT_FALSE(device->captureRequested());
    EXPECT_EQ(device->captureWriter(), nullptr);
    device->endFrame();

    // The value is set between two frames because beginFrame is where the request is read. That
    // call also removes it from the page, so one setting captures one frame.
    page.setInt(key, 1);
    device->beginFrame();
    EXPECT_TRUE(device->captureRequested());
    EXPECT_NE(device->captureWriter(), nullptr);
    EXPECT_FALSE(page.hasValue(key)) << "the request is taken";
    device->endFrame();
    // The end of the frame clears the request, so the flag and the writer are meant for use
    // between beginFrame and endFrame.
    EXPECT_FALSE(device->captureRequested());
    // Released before the registry and the string database above are replaced again.
    device.reset();
}

} // namespace
