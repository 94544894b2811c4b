/*
 * Follows source files to the derived files that converters place beside them: state block text,
 * render target descriptions, material XML and texture shader XML. A test inserts a text as a
 * memory file, dispatching the system queue makes the derived node appear, and opening that node
 * gives a handle that converts the source once it has loaded. One fixture registers the converters
 * by hand on a device that is not set up, another checks the device's own registration, and a
 * third loads derived files through the device's managers. Records are compared as little-endian
 * 32-bit words.
 */
#include "RenderTypesFixture.h"
#include "ResourceFixture.h"

#include "core/Hash.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/GenericManager.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/BlendData.h"
#include "render/DeviceObjects/DepthStencilData.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/RasterData.h"
#include "render/DeviceObjects/SamplerData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Resources/Conversions/ConvertMatSource.h"
#include "render/Resources/Conversions/ConvertRenderTarget.h"
#include "render/Resources/Conversions/ConvertStateBlock.h"
#include "render/Resources/Conversions/ConvertTextureShader.h"
#include "render/Resources/Conversions/MatSourceHandle.h"
#include "render/Resources/Conversions/RenderTargetHandle_Dx9.h"
#include "render/Resources/Conversions/StateBlockHandle_Dx9.h"
#include "render/Resources/Conversions/TextureShaderHandle.h"
#include "render/Resources/DeviceDataManagers.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Words = std::vector<std::uint32_t>;

// The hash of a full path, which the tests pass to handles and to the device as the file's key.
// The path hash that addText returns is used in the same way.
std::uint32_t keyOf(const char* path) { return Core::hashString(0, path); }

// Builds the words byte by byte, lowest byte first, so neither alignment nor the machine's byte
// order matters. One to three bytes left over at the end are dropped, so a test that cares about
// the exact length has to compare the size as well.
Words wordsOf(const Core::Buffer* buffer)
{
    Words words;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer->data());
    for (std::uint32_t at = 0; at + 4 <= buffer->size(); at += 4) {
        // The top byte is cast before the shift because a byte of 0x80 or more, shifted by 24 as
        // an int, would run into the sign bit.
        words.push_back(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                        static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
    return words;
}

using StateSetNames = std::vector<std::string>;

// Keeps the order of the set's parameters, which the tests compare too.
StateSetNames namesOf(const Render::StateSet& set)
{
    StateSetNames names;
    for (const auto& parameter : set.parameters()) {
        names.emplace_back(parameter->getName());
    }
    return names;
}

// Turns a built-in default record into the same form as a file's content, so the two can be
// compared directly.
template <std::size_t N>
Words wordsOf(const std::array<std::uint32_t, N>& record)
{
    return Words(record.begin(), record.end());
}

// The device's four converters on a tree of memory files with a generic manager; the device is
// not set up, and its stand-in managers make shaders, states and textures of the tree's files.
class SourceConverters : public RenderTest::RenderTypesFixture {
protected:
    void SetUp() override
    {
        RenderTypesFixture::SetUp();
        generic = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        generic->setBudget(0x100000);
        m_generic.emplace(generic.get());
        Core::FsConversionProvider* conversions = tree->conversionProvider();
        // These two converters are kept as members because they hold on to the device and must be
        // told to release it. The state block and render target converters take no device and are
        // handed straight to the provider.
        materials = Core::makeRef<Render::ConvertMatSource>(device.get());
        textureShaders = Core::makeRef<Render::ConvertTextureShader>(device.get());
        Core::FsConversionProvider::addConverter(materials.get(), conversions);
        Core::FsConversionProvider::addConverter(Core::makeRef<Render::ConvertStateBlock>().get(), conversions);
        Core::FsConversionProvider::addConverter(Core::makeRef<Render::ConvertRenderTarget>().get(), conversions);
        Core::FsConversionProvider::addConverter(textureShaders.get(), conversions);
        // Runs after all four converters are registered, so that sources already in the tree, such
        // as the backdrop material's, get their derived files too.
        Core::FsConversionProvider::rescan(conversions);
    }

    void TearDown() override
    {
        // The order matters here: the converters let go of the device before the base fixture
        // takes it down, and the replacement of the generic manager ends before the last reference
        // held here is dropped.
        takeChanges();
        materials->releaseDevice();
        textureShaders->releaseDevice();
        materials.reset();
        textureShaders.reset();
        generic->setBudget(0);
        m_generic.reset();
        generic.reset();
        texts.clear();
        RenderTypesFixture::TearDown();
    }

    // A memory file of the name and text in the tree's root (in front of one of that name).
    std::uint32_t addText(const char* name, const std::string& text)
    {
        texts.push_back(Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(texts.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, tree->root()));
        // Delivers the announcement of the new node, so the derived file is in the tree by the
        // time this returns.
        systemQueue().dispatchAll();
        return node->pathHash();
    }

    // Gives null when the path has no node, and also when the node's converter declines to make a
    // handle, as it does after releaseDevice.
    RefPtr<Core::FsHandle> open(const char* path)
    {
        const Core::FsNode* node = tree->findNode(path);
        return node != nullptr ? node->open() : RefPtr<Core::FsHandle>();
    }

    // The content of a new handle on the file once its source has loaded; none when there is
    // no such file or it gives nothing.
    RefPtr<Core::Buffer> read(const char* path)
    {
        const RefPtr<Core::FsHandle> handle = open(path);
        if (!handle) {
            return {};
        }
        RefPtr<Core::Buffer> bytes;
        // Asks again at every tick, since readAll gives nothing until the source has loaded. If
        // the wait runs out, bytes stays null and the caller's ASSERT reports it, so the result of
        // tickUntil is not needed.
        tickUntil([&] { return static_cast<bool>(bytes = handle->readAll()); });
        return bytes;
    }

    RefPtr<Core::GenericManager> generic;
    RefPtr<Render::ConvertMatSource> materials;
    RefPtr<Render::ConvertTextureShader> textureShaders;
    // Holds the buffers behind the memory files until TearDown, whether or not the nodes keep them
    // alive themselves.
    std::vector<Core::RefPtr<Core::Buffer>> texts;

private:
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
};

TEST_F(SourceConverters, EverySourceGainsItsDerivedFileBesideIt)
{
    addText("glass.blendstate.fxh", "AlphaBlendEnable = TRUE;\n");
    addText("glass.depthstencilstate.fxh", "ZFunc = Less;\n");
    addText("glass.rasterstate.fxh", "CullMode = None;\n");
    addText("glass.samplerstate.fxh", "MaxAnisotropy = 4;\n");
    addText("odd.otherstate.fxh", "AlphaRef = 3;\n");
    addText("mirror.rtsource", "format = tf_a8r8g8b8\nusage = rendertarget\nwidth = 64\nheight = 32\n");
    addText("water.matsource", "<MaterialGroup><Material name=\"water\" /></MaterialGroup>");
    addText("blur.tssource", "<TextureShader />");
    // This name does not end in "state.fxh", so it must gain no derived file; the last two checks
    // look for both names a careless rule might produce.
    addText("notes.fxh", "not a state block");

    // The kind follows from the derived name's ending; another ending counts as a blend block.
    const struct {
        const char* path;
        Words words;
    } blocks[] = {
        {"/glass.blendstate", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"/glass.depthstencilstate", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"/glass.rasterstate", {0, 1, 0, 0, 0}},
        {"/glass.samplerstate", {0, 0, 0, 0, 0, 0, 0, 4, 0, 0}},
        {"/odd.otherstate", {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"/mirror.rt", {21, 3, 1, 0, 0, 0, 64, 32}},
    };
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.path);
        const auto bytes = read(block.path);
        ASSERT_TRUE(bytes);
        // The size is checked separately because wordsOf would hide stray bytes at the end.
        EXPECT_EQ(bytes->size(), block.words.size() * 4);
        EXPECT_EQ(wordsOf(bytes.get()), block.words);
    }
    const auto material = read("/water.mat");
    ASSERT_TRUE(material);
    // Checked by loading it as a material instead of comparing words, so the test does not depend
    // on the file's layout.
    EXPECT_TRUE(Render::MaterialData::load(device.get(), material->data(), material->size(), "/water.mat"));
    const auto textureShader = read("/blur.ts");
    ASSERT_TRUE(textureShader);
    // Words{0} is a list of one zero word, not an empty list: the file is four bytes long.
    EXPECT_EQ(wordsOf(textureShader.get()), Words{0});
    EXPECT_EQ(tree->findNode("/notes"), nullptr);
    EXPECT_EQ(tree->findNode("/notes.fxhstate"), nullptr);
}

// The executable's resources: four finished state blocks and the backdrop material's source.
TEST_F(SourceConverters, TheBuiltInBlocksHoldTheDefaultsAndTheBackdropMaterialConverts)
{
    const struct {
        const char* path;
        Words words;
    } blocks[] = {
        {"/default.blendstate", {0, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0, 5, 2, 1, 1, 2, 1, 1}},
        {"/default.depthstencilstate", {2, 4, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 1, 8, 1, 1, 1, 8}},
        {"/default.rasterstate", {0, 3, 3, 0, 0}},
        {"/default.samplerstate", {2, 2, 2, 1, 1, 1, 0, 1, 0, 0}},
    };
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.path);
        const auto bytes = read(block.path);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(wordsOf(bytes.get()), block.words);
    }
    // The indices follow the order of the table above, so a row added or moved there has to be
    // matched here.
    EXPECT_EQ(wordsOf(Render::BlendData::kDefault), blocks[0].words);
    EXPECT_EQ(wordsOf(Render::DepthStencilData::kDefault), blocks[1].words);
    EXPECT_EQ(wordsOf(Render::RasterData::kDefault), blocks[2].words);
    EXPECT_EQ(wordsOf(Render::SamplerData::kDefault), blocks[3].words);

    // The backdrop names two shaders and a texture. They are added before the read, since the
    // conversion happens while the file is being read.
    addFile("backdrop.vsh");
    addFile("backdrop.psh");
    addFile("vl_logo.dds");
    const auto bytes = read("/backdrop.mat");
    ASSERT_TRUE(bytes);
    const auto material = Render::MaterialData::load(device.get(), bytes->data(), bytes->size(), "/backdrop.mat");
    ASSERT_TRUE(material);
    ASSERT_EQ(material->entries().size(), 1u);
    EXPECT_STREQ(material->entries()[0].name, "backdrop");
    std::vector<std::string> names;
    for (const auto& parameter : material->entries()[0].set->parameters()) {
        names.emplace_back(parameter->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"!VertexShader!", "!PixelShader!", "g_backdrop"}));
    EXPECT_EQ(material->current(), nullptr) << "no entry is named \"default\"";
    EXPECT_EQ(wordsOf(bytes.get()).back(), 0xFFFFFFFFu);
}

TEST_F(SourceConverters, AHandleWaitsForItsSourceAndEveryOpenParsesAgain)
{
    addText("wall.rasterstate.fxh", "CullMode = None;\n");
    const auto first = open("/wall.rasterstate");
    ASSERT_TRUE(first);
    // The cast proves which converter answered and gives access to the source and to generate,
    // which a plain handle does not show.
    auto* handle = dynamic_cast<Render::StateBlockHandle_Dx9*>(first.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->kind(), Render::StateBlockHandle::Raster);
    ASSERT_NE(handle->source(), nullptr);
    ASSERT_FALSE(handle->source()->isLoaded()) << "the load completes at the next frame";
    EXPECT_FALSE(handle->generate()) << "nothing before the source has loaded";
    ASSERT_TRUE(tickUntil([&] { return handle->source()->isLoaded(); }));
    EXPECT_EQ(wordsOf(handle->generate().get()), (Words{0, 1, 0, 0, 0}));

    // Goes in front of the first file of the same name, so a lookup by path finds the new text.
    addText("wall.rasterstate.fxh", "CullMode = CCW;\n");
    ASSERT_TRUE(tickUntil([&] {
        // Every round opens a fresh handle through read, since a handle already open stays with
        // the source it was made for. The wait ends when word 1 changes from 1 (None) to 3 (CCW).
        const auto bytes = read("/wall.rasterstate");
        return bytes && wordsOf(bytes.get())[1] == 3;
    })) << "a new handle reads the changed source";
}

TEST_F(SourceConverters, HandlesWithoutASourceOrOfNoKindGiveEmptyFiles)
{
    // Nothing in the tree has this key. Render target and texture shader handles then give a
    // buffer of size 0, while a material handle is unusable from the start and gives no buffer at
    // all.
    const std::uint32_t missing = keyOf("/missing.fxh");
    Render::RenderTargetHandle_Dx9 target(missing);
    ASSERT_TRUE(target.generate());
    EXPECT_EQ(target.generate()->size(), 0u);
    Render::TextureShaderHandle shader(device.get(), missing);
    ASSERT_TRUE(shader.generate());
    EXPECT_EQ(shader.generate()->size(), 0u);
    Render::MatSourceHandle material(device.get(), missing);
    EXPECT_FALSE(material.isUsable());
    EXPECT_FALSE(material.generate());

    const std::uint32_t source = addText("strange.fxh", "AlphaRef = 3;\n");
    Render::StateBlockHandle_Dx9 strange(source, 4);
    // The source has to be loaded first; before that, generate gives null for a reason that has
    // nothing to do with the kind.
    ASSERT_TRUE(tickUntil([&] { return strange.source()->isLoaded(); }));
    ASSERT_TRUE(strange.generate());
    EXPECT_EQ(strange.generate()->size(), 0u) << "a kind above 3 makes an empty file";
}

TEST_F(SourceConverters, MaterialAndTextureShaderHandlesConvertOnceAndLetGoOfTheDevice)
{
    const std::uint32_t source =
        addText("glass.matsource", "<MaterialGroup><Material name=\"glass\" /></MaterialGroup>");
    // Taken before the handle exists, so the one extra reference counted below is the handle's
    // own.
    const std::uint32_t deviceCount = device->referenceCount();
    Render::MatSourceHandle handle(device.get(), source);
    EXPECT_TRUE(handle.isUsable());
    EXPECT_EQ(device->referenceCount(), deviceCount + 1);
    RefPtr<Core::Buffer> bytes;
    // Polls because generate gives nothing while the source is loading. The first call that gives
    // data also ends the handle's work: it becomes unusable and returns its reference to the
    // device.
    ASSERT_TRUE(tickUntil([&] { return static_cast<bool>(bytes = handle.generate()); }));
    EXPECT_FALSE(handle.isUsable());
    EXPECT_EQ(device->referenceCount(), deviceCount);
    EXPECT_FALSE(handle.generate()) << "converted once";

    // Text that is no material group gives no data, and the handle is done with it as well.
    const std::uint32_t broken = addText("broken.matsource", "<MaterialGroup><Material name=\"glass\">");
    Render::MatSourceHandle failing(device.get(), broken);
    // A failed conversion never gives data, so the loop cannot wait for bytes; it ends when the
    // handle stops being usable.
    ASSERT_TRUE(tickUntil([&] {
        EXPECT_FALSE(failing.generate());
        return !failing.isUsable();
    }));
    EXPECT_EQ(device->referenceCount(), deviceCount);

    const std::uint32_t passes = addText("blur.tssource", "<TextureShader><Passes /></TextureShader>");
    Render::TextureShaderHandle shader(device.get(), passes);
    // The lambda assigns bytes in every round, so the material left there from above cannot end
    // the wait early.
    ASSERT_TRUE(tickUntil([&] { return static_cast<bool>(bytes = shader.generate()); }));
    EXPECT_EQ(wordsOf(bytes.get()), Words{0});
    EXPECT_FALSE(shader.isUsable());
    EXPECT_FALSE(shader.generate());
    EXPECT_EQ(device->referenceCount(), deviceCount);
}

TEST_F(SourceConverters, ConvertersOpenNothingOnceTheDeviceHasLetGo)
{
    addText("late.matsource", "<MaterialGroup><Material name=\"late\" /></MaterialGroup>");
    addText("late.tssource", "<TextureShader />");
    ASSERT_TRUE(open("/late.mat"));
    // TearDown calls releaseDevice on both converters again, so a second call has to do no harm.
    materials->releaseDevice();
    textureShaders->releaseDevice();
    EXPECT_FALSE(open("/late.mat"));
    EXPECT_FALSE(open("/late.ts"));
}

// --- The device's set-up ---

class DeviceConverters : public RenderTest::ResourceFixture {};

TEST_F(DeviceConverters, SetUpRegistersTheFourConvertersAndTheDeviceStillGoesWithItsLastReference)
{
    Core::FsConversionProvider* conversions = tree->conversionProvider();
    ASSERT_NE(conversions, nullptr);
    // The fixture's device is set up already: the built-in material source has its file.
    EXPECT_EQ(conversions->converterCount(), 4u);
    EXPECT_NE(tree->findNode("/backdrop.mat"), nullptr);
    EXPECT_TRUE(tree->findNode("/backdrop.mat")->open());

    // Serves as a witness for the device's end. The device holds a reference to a registered
    // instance, so the count falls back to 1, the test's own, only if resetting the pointer really
    // destroys the device; a converter that kept the device alive would leave it at 2.
    const auto watched = Core::makeRef<Render::StateSet>();
    device->registerInstance(1, watched.get());
    device.reset();
    EXPECT_EQ(watched->referenceCount(), 1u) << "the converters do not keep the device alive";
    // The derived node outlives the device, but opening it gives null.
    EXPECT_FALSE(tree->findNode("/backdrop.mat")->open()) << "its converter lets go of it";
}

// --- Through the device's managers ---

// A set-up device on the whole tree, with a generic manager for the sources and the type
// library that material files need.
class SourcesThroughManagers : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        // The type library is in place before the base fixture sets up the device, and TearDown
        // mirrors this by removing it after the base has finished.
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ResourceFixture::SetUp();
        generic = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        generic->setBudget(0x100000);
        m_generic.emplace(generic.get());
    }

    void TearDown() override
    {
        takeChanges();
        generic->setBudget(0);
        m_generic.reset();
        generic.reset();
        texts.clear();
        ResourceFixture::TearDown();
        m_library.reset();
    }

    // A memory file of the text in the tree's root, announced so that its derived file appears.
    std::uint32_t addText(const char* name, const std::string& text)
    {
        texts.push_back(Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(texts.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, tree->root()));
        systemQueue().dispatchAll();
        return node->pathHash();
    }

    // Creates the resource by the key of its path, asks for the load and waits for it to end. Null
    // means the device made nothing; a load that failed still returns the resource, so callers
    // check isLoaded themselves.
    template <class T>
    RefPtr<T> loaded(const char* path)
    {
        auto resource = device->create<T>(keyOf(path));
        if (!resource) {
            ADD_FAILURE() << "the device makes nothing of " << path;
            return {};
        }
        resource->requestLoad();
        EXPECT_TRUE(loadEnded(*resource));
        return resource;
    }

    RefPtr<Core::GenericManager> generic;
    std::vector<Core::RefPtr<Core::Buffer>> texts;

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
};

TEST_F(SourcesThroughManagers, AStateBlockSourceLoadsAsItsRecord)
{
    addText("glass.blendstate.fxh", "AlphaBlendEnable = TRUE;\nSrcBlend = SrcAlpha;\nDestBlend = InvSrcAlpha;\n"
                                    "ColorWriteEnable = 0x0F;\n");
    addText("glass.rasterstate.fxh", "CullMode = None;\nFillMode = Solid;\nDepthBias = -0.5;\n");
    const auto blend = loaded<Render::PipelineState_Dx9<Render::BlendData>>("/glass.blendstate");
    const auto raster = loaded<Render::PipelineState_Dx9<Render::RasterData>>("/glass.rasterstate");
    ASSERT_TRUE(blend && raster);
    ASSERT_TRUE(blend->isLoaded());
    ASSERT_TRUE(raster->isLoaded());
    // SrcAlpha is 5 in word 5 and InvSrcAlpha is 6 in word 6; the write mask 0x0F lands in word 2.
    EXPECT_EQ(wordsOf(Render::BlendStateDataManager::dataOf(*blend)->words),
              (Words{1, 0, 0x0F, 0, 0, 5, 6, 0, 0, 0, 0}));
    // DepthBias is stored as the bits of a float, so -0.5 appears as 0xBF000000 and not as a
    // converted integer.
    EXPECT_EQ(wordsOf(Render::RasterStateDataManager::dataOf(*raster)->words),
              (Words{0, 1, 3, std::bit_cast<std::uint32_t>(-0.5f), 0}));
}

TEST_F(SourcesThroughManagers, TheBackdropMaterialLoadsIntoMaterialData)
{
    ASSERT_TRUE(Render::Device_Dx9::registerShaderHandles(nullptr));
    const auto material = loaded<Render::Material>("/backdrop.mat");
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->isLoaded());
    const Render::MaterialData* data = Render::MaterialDataManager::dataOf(*material);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->entries().size(), 1u);
    EXPECT_STREQ(data->entries()[0].name, "backdrop");
    // The same three names, in the same order, as when the file is converted through the
    // hand-registered converters, so the way through the managers must not change the result.
    const StateSetNames names = namesOf(*data->entries()[0].set);
    EXPECT_EQ(names, (StateSetNames{"!VertexShader!", "!PixelShader!", "g_backdrop"}));
    EXPECT_EQ(data->current(), nullptr);
}

} // namespace
