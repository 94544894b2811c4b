// Materials and texture shaders whose last reference goes while they are still loading: the
// load ends (or is given up) without keeping the device or the file tree alive, and nothing
// touches what was freed.
#include "MaterialFixture.h"
#include "support/ReplacedInstance.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Material.h"
#include "render/Resources/Conversions/TextureShaderHandle.h"
#include "render/TextureShader.h"
#include "render/VectorParameter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;

// Holds a generic manager and source text buffers on top of the material fixture. m_generic
// installs the manager as the shared instance, so a test can read the manager's reference count
// and tell whether an unfinished read still holds it.
class DroppedWhileLoading : public RenderTest::MaterialFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The manager must exist before m_generic is filled, because
        // m_generic gets it as a plain pointer.
        MaterialFixture::SetUp();
        generic = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        generic->setBudget(0x100000);
        m_generic.emplace(generic.get());
    }

    void TearDown() override
    {
        // Roughly the reverse of SetUp: the installed instance is given up before the fixture's
        // own reference to the manager, the text buffers go after the manager, and the base
        // fixture goes last. A test may already have reset the device by then.
        generic->setBudget(0);
        m_generic.reset();
        generic.reset();
        texts.clear();
        MaterialFixture::TearDown();
    }

    // A ".mat" file with one entry "main" holding a vector.
    std::uint32_t addMaterial(const std::string& name)
    {
        // Builds the material in memory and writes it through the binary archive, so the file
        // added to the tree holds what a real save gives. The key returned is what device->create
        // takes to open it.
        const auto material = Core::makeRef<Render::MaterialData>();
        const auto set = Core::makeRef<Render::StateSet>();
        set->add(Core::makeRef<Render::VectorParameter>("g_tint", Render::Vector4{1, 0, 0, 1}).get());
        material->add(Core::StringDatabase::instance()->intern("main"), set.get());
        material->setDefault(nullptr);
        std::vector<std::uint8_t> bytes{0};
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        // Has to precede saveArchive: the device is named to the archive as an import, something
        // the file refers to and the reader supplies.
        out.registerImport(device.get());
        material->saveArchive(out);
        return addFile(name, {bytes.begin(), bytes.end()});
    }

    // A ".ts" file of one pass drawing with the material.
    std::uint32_t addTextureShader(const std::string& name, std::uint32_t material)
    {
        Render::TextureShaderHandle::Pass pass;
        // The pass stores only the material's key, so the material file has to be added first to
        // have a key to pass in. addTextureShader("plain.ts", addMaterial("pass.mat")) gets that
        // order from the nested call.
        pass.material = material;
        pass.set = Core::makeRef<Render::StateSet>();
        const std::vector<std::uint8_t> bytes = Render::TextureShaderHandle::save(*device, {pass});
        return addFile(name, {bytes.begin(), bytes.end()});
    }

    // A source file in the tree's root, announced so that its derived file appears.
    void addText(const char* name, const std::string& text)
    {
        // The buffer holds exactly the characters of the text, with no terminating zero. texts
        // keeps a reference to each buffer until TearDown.
        texts.push_back(Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(texts.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertInFront, tree->root()));
        // The announcement waits in the system queue. Without dispatching it here, a test that
        // adds "drop.matsource" and at once asks for "/drop.mat" would find no such derived file.
        systemQueue().dispatchAll();
    }

    RefPtr<Core::GenericManager> generic;
    std::vector<Core::RefPtr<Core::Buffer>> texts;

private:
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
};

// The device goes with the fixture's reference: an instance it holds is let go.
void expectDeviceGoes(Core::RefPtr<Render::Device_Dx9>& device)
{
    // The count of the watched object shows whether the device died: it is 1 here, 2 once the
    // device has registered it, and 1 again only if the device was destroyed. The parameter is a
    // reference so that reset() clears the fixture's own pointer; a copy would leave that one
    // holding the device. The device is null afterwards, so this belongs at the end of a test.
    const auto watched = Core::makeRef<Render::StateSet>();
    device->registerInstance(0x77, watched.get());
    device.reset();
    EXPECT_EQ(watched->referenceCount(), 1u) << "the device was kept alive";
}

const char* const kMaterialSource = "<MaterialGroup><Material name=\"drop\" /></MaterialGroup>";
// The pass names "/drop.mat", so loading this shader also leads to the material generated from
// kMaterialSource.
const char* const kShaderSource =
    "<TextureShader><Passes><Pass name=\"one\" material=\"/drop.mat\" /></Passes></TextureShader>";

TEST_F(DroppedWhileLoading, AMaterialDroppedWhileItsSourceLoadsLetsTheDeviceGoAtOnce)
{
    addText("drop.matsource", kMaterialSource);
    auto material = device->create<Render::Material>(Core::hashString(0, "/drop.mat"));
    ASSERT_TRUE(material);
    // The request is accepted although the data is not there yet. The check after it proves that
    // the drop really happens in the middle of a load and not after it.
    ASSERT_TRUE(material->requestLoad());
    ASSERT_FALSE(material->isLoaded()) << "the generated file waits for its source";
    material.reset();
    expectDeviceGoes(device);
}

TEST_F(DroppedWhileLoading, ATextureShaderDroppedWhileItsSourceLoadsLetsTheDeviceAndTheFileManagerGo)
{
    addText("drop.matsource", kMaterialSource);
    addText("drop.tssource", kShaderSource);
    // Taken after the sources are added and before the shader exists, so that only references
    // gained through the shader's load can change the count.
    const auto held = generic->referenceCount();
    // No requestLoad is needed: creating a texture shader starts its load.
    auto shader = device->create<Render::TextureShader>(Core::hashString(0, "/drop.ts"));
    ASSERT_TRUE(shader);
    shader.reset();
    EXPECT_EQ(generic->referenceCount(), held) << "no read of the generic manager holds it";
    expectDeviceGoes(device);
}

TEST_F(DroppedWhileLoading, AMaterialHeldWhileItsSourceLoadsKeepsTheDeviceOnlyUntilItIsLetGo)
{
    addText("drop.matsource", kMaterialSource);
    auto material = device->create<Render::Material>(Core::hashString(0, "/drop.mat"));
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->requestLoad());
    const auto watched = Core::makeRef<Render::StateSet>();
    device->registerInstance(0x77, watched.get());
    // The opposite order to expectDeviceGoes: the fixture's device reference goes first, while the
    // material is still loading, and the material second. Only then must the watched object be
    // back at its single local reference.
    device.reset();
    material.reset();
    EXPECT_EQ(watched->referenceCount(), 1u);
}

// Dropped mid-load, then the frames go on: nothing is loaded for the dropped resources, the
// device stays usable, and the same files asked for again load afresh.
TEST_F(DroppedWhileLoading, FramesAfterADropLoadNothingForItAndTheFilesLoadAgainWhenAskedFor)
{
    const std::uint32_t plain = addMaterial("plain.mat");
    const std::uint32_t shaderKey = addTextureShader("plain.ts", addMaterial("pass.mat"));
    addText("drop.matsource", kMaterialSource);
    addText("drop.tssource", kShaderSource);
    const std::uint32_t generated = Core::hashString(0, "/drop.mat");
    Render::DeviceDataManagerBase* materials = device->materialManager();

    // One key has its file ready and the other waits for a source, so both kinds of unfinished
    // read are dropped. No frame runs between reset() and the lookup: the record must go at once.
    for (const std::uint32_t key : {plain, generated}) {
        auto material = device->create<Render::Material>(key);
        ASSERT_TRUE(material);
        ASSERT_TRUE(material->requestLoad());
        material.reset();
        EXPECT_EQ(materials->findData(key), nullptr) << "the record went with its read";
    }
    auto shader = device->create<Render::TextureShader>(shaderKey);
    auto fromSource = device->create<Render::TextureShader>(Core::hashString(0, "/drop.ts"));
    ASSERT_TRUE(shader && fromSource);
    ASSERT_TRUE(tickUntil([&] { return !shader->passes().empty(); }));
    // Read before the shader is dropped, since the pass and its material are reached only through
    // it.
    const std::uint32_t passMaterial = shader->passes()[0].second->material()->id();
    shader.reset(); // its pass's material may still be loading
    fromSource.reset();
    // A few frames give reads that were already under way the chance to finish and, wrongly, bring
    // a record back.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(materials->findData(plain), nullptr);
    EXPECT_EQ(materials->findData(generated), nullptr);
    EXPECT_EQ(Render::TextureShader::find(shaderKey), nullptr);

    // The pass's material is asked for as well, because its load may have been cut short when the
    // shader went.
    for (const std::uint32_t key : {plain, generated, passMaterial}) {
        auto again = device->create<Render::Material>(key);
        ASSERT_TRUE(again);
        again->requestLoad();
        ASSERT_TRUE(loadEnded(*again));
        EXPECT_TRUE(again->isLoaded());
    }
    auto reloaded = device->create<Render::TextureShader>(Core::hashString(0, "/drop.ts"));
    ASSERT_TRUE(tickUntil([&] { return !reloaded->passes().empty(); }));
}

} // namespace
