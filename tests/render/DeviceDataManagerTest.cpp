// The managers of device data: pipeline-state files become state records, shader files become
// relocated Direct3D shaders with their constant handles, materials have no default, and the
// managers of device objects wait while the device is lost.
#include "ResourceFixture.h"
#include "support/ShaderContainers.h"

#include "core/StringDatabase.h"
#include "core/Vfs/FsNode.h"
#include "render/Resources/DeviceDataManagers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using RenderTest::ResourceFixture;
using TestSupport::ShaderContainer;

class DeviceDataManagers : public ResourceFixture {
protected:
    // A file of `count` words 1, 2, 3, ... and `extra` more bytes.
    static std::vector<char> words(std::size_t count, std::size_t extra = 0)
    {
        std::vector<char> bytes;
        for (std::uint32_t i = 1; i <= count; ++i) {
            put(bytes, i);
        }
        bytes.resize(bytes.size() + extra, 0);
        return bytes;
    }

    static std::vector<char> chars(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

    template <class T>
    Core::RefPtr<T> loaded(std::uint32_t pathHash)
    {
        auto resource = device->create<T>(pathHash);
        EXPECT_TRUE(resource);
        if (resource) {
            resource->requestLoad();
            EXPECT_TRUE(loadEnded(*resource));
        }
        return resource;
    }

    // Puts new bytes behind the name without announcing the change.
    void replaceFile(const std::string& name, const std::vector<char>& bytes)
    {
        tree->suspendNotifications();
        Core::FsNode* old = tree->findNode(("/" + name).c_str());
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(Core::FsNode::removeChild(tree->root(), old));
        tree->resumeNotifications();
        addFile(name, bytes);
    }

    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
};

// Each state file's leading words become the record, whatever follows them; a file shorter than
// its record is refused and its resource stays unloaded.
TEST_F(DeviceDataManagers, StateFilesFillTheirRecordsAndShortOnesAreRefused)
{
    const auto blend = loaded<Render::PipelineState_Dx9<Render::BlendData>>(addFile("a.blendstate", words(11, 3)));
    const auto depth =
        loaded<Render::PipelineState_Dx9<Render::DepthStencilData>>(addFile("a.depthstencilstate", words(13)));
    const auto raster = loaded<Render::PipelineState_Dx9<Render::RasterData>>(addFile("a.rasterstate", words(5)));
    const auto sampler = loaded<Render::PipelineState_Dx9<Render::SamplerData>>(addFile("a.samplerstate", words(10)));
    ASSERT_TRUE(blend && depth && raster && sampler);
    ASSERT_NE(Render::BlendStateDataManager::dataOf(*blend), nullptr);
    EXPECT_EQ(Render::BlendStateDataManager::dataOf(*blend)->words[10], 11u);
    EXPECT_EQ(Render::BlendStateDataManager::dataOf(*blend)->stateBlock(), nullptr);
    EXPECT_EQ(Render::DepthStencilStateDataManager::dataOf(*depth)->words[12], 13u);
    EXPECT_EQ(Render::RasterStateDataManager::dataOf(*raster)->words[0], 1u);
    EXPECT_EQ(Render::SamplerStateDataManager::dataOf(*sampler)->words[Render::SamplerData::BorderColour], 10u);

    struct Case {
        const char* name;
        std::size_t words;
    };
    const Case cases[] = {
        {"b.blendstate", 10}, {"b.depthstencilstate", 12}, {"b.rasterstate", 4}, {"b.samplerstate", 9}};
    for (const Case& c : cases) {
        const std::uint32_t hash = addFile(c.name, words(c.words, 3));
        Core::RefPtr<Core::ResourceBase> resource;
        const std::string name = c.name;
        if (name.ends_with("blendstate")) {
            resource = loaded<Render::PipelineState_Dx9<Render::BlendData>>(hash).get();
        } else if (name.ends_with("depthstencilstate")) {
            resource = loaded<Render::PipelineState_Dx9<Render::DepthStencilData>>(hash).get();
        } else if (name.ends_with("rasterstate")) {
            resource = loaded<Render::PipelineState_Dx9<Render::RasterData>>(hash).get();
        } else {
            resource = loaded<Render::PipelineState_Dx9<Render::SamplerData>>(hash).get();
        }
        ASSERT_TRUE(resource) << c.name;
        EXPECT_FALSE(resource->isLoaded()) << c.name;
        EXPECT_TRUE(resource->hasFailed()) << c.name;
    }
}

// A sampler record of anisotropy 0 holds 1, as every sampler record of the device does.
TEST_F(DeviceDataManagers, ASamplerFileOfAnisotropyZeroHoldsOne)
{
    std::vector<char> bytes = words(10);
    std::fill(bytes.begin() + 4 * Render::SamplerData::MaxAnisotropy,
              bytes.begin() + 4 * (Render::SamplerData::MaxAnisotropy + 1), 0);
    const auto sampler = loaded<Render::PipelineState_Dx9<Render::SamplerData>>(addFile("z.samplerstate", bytes));
    ASSERT_TRUE(sampler && sampler->isLoaded());
    EXPECT_EQ(Render::SamplerStateDataManager::dataOf(*sampler)->words[Render::SamplerData::MaxAnisotropy], 1u);
}

// The material manager has no default; the other six start loading theirs from the settings.
TEST_F(DeviceDataManagers, MaterialsHaveNoDefaultAndTheOtherManagersTheirFiles)
{
    ASSERT_NE(device->materialManager(), nullptr);
    EXPECT_EQ(device->materialManager()->defaultResource(), nullptr);
    EXPECT_EQ(device->materialManager()->managerId(), 0xFF800002u);
    const std::pair<Render::Device_Dx9::DataManager, std::uint32_t> ids[] = {
        {Render::Device_Dx9::VertexShaderManager, 0xFF800007u}, {Render::Device_Dx9::PixelShaderManager, 0xFF800008u},
        {Render::Device_Dx9::BlendStateManager, 0xFF800003u},   {Render::Device_Dx9::RasterStateManager, 0xFF800006u},
        {Render::Device_Dx9::SamplerStateManager, 0xFF800004u},
        {Render::Device_Dx9::DepthStencilStateManager, 0xFF800005u},
    };
    for (const auto& [which, id] : ids) {
        const Render::DeviceDataManagerBase* manager = device->dataManager(which);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->managerId(), id);
        ASSERT_NE(manager->defaultResource(), nullptr) << std::hex << id;
        EXPECT_TRUE(manager->defaultResource()->isLoaded()) << std::hex << id;
    }
    // The built-in default shaders are HLSL text, compiled when they load.
    const auto* vertexDefault = static_cast<const Render::VertexShader_Dx9*>(
        device->dataManager(Render::Device_Dx9::VertexShaderManager)->defaultResource());
    ASSERT_NE(Render::VertexShaderDataManager::dataOf(*vertexDefault), nullptr);
    EXPECT_NE(Render::VertexShaderDataManager::dataOf(*vertexDefault)->shader, nullptr);

    device->shutdown();
    EXPECT_EQ(device->dataManager(Render::Device_Dx9::VertexShaderManager)->defaultResource(), nullptr);
    EXPECT_EQ(device->dataManager(Render::Device_Dx9::VertexShaderManager)->budget(), 0u);
}

// While the device is lost a state file that has been read waits; it is applied after the reset.
TEST_F(DeviceDataManagers, AStateFileReadWhileTheDeviceIsLostIsAppliedAfterTheReset)
{
    const std::uint32_t hash = addFile("late.rasterstate", words(5));
    const auto raster = device->create<Render::PipelineState_Dx9<Render::RasterData>>(hash);
    ASSERT_TRUE(raster);
    Core::ResourceManagerBase* manager = raster->manager();
    device->onDeviceLost();
    device->onDeviceLost(); // a second report of the same loss changes nothing
    const std::uint64_t seen = manager->endedReads();
    ASSERT_TRUE(raster->requestLoad());
    manager->waitForEndedReads(seen, 10000);
    ASSERT_GT(manager->endedReads(), seen);
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_FALSE(raster->isLoaded()) << "nothing loads on the lost device";

    // The material manager goes on meanwhile.
    device->onDeviceReset();
    ASSERT_TRUE(loadEnded(*raster));
    EXPECT_TRUE(raster->isLoaded());
}

// A pixel shader with samplers only: no constants, one entry per sampler, in table order, with
// the device's shader made from the relocated code.
TEST_F(DeviceDataManagers, AShaderOfSamplersOnlyHasNoConstantsAndOneEntryPerSampler)
{
    ShaderContainer code(ShaderContainer::kPixel20);
    code.constant("diffuse", ShaderContainer::kSampler, 0, 1).constant("normals", ShaderContainer::kSampler, 1, 1);
    code.dclSampler(0).dclSampler(1);
    const auto shader = loaded<Render::PixelShader_Dx9>(addFile("two.psh", chars(code.bytes())));
    ASSERT_TRUE(shader && shader->isLoaded());
    const Render::PixelShaderData* data = Render::PixelShaderDataManager::dataOf(*shader);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->constants.empty());
    ASSERT_EQ(data->samplers.size(), 2u);
    EXPECT_EQ(data->samplers[0].first, intern("diffuse"));
    EXPECT_EQ(data->samplers[1].first, intern("normals"));
    EXPECT_NE(data->shader, nullptr);
    EXPECT_NE(data->constantTable, nullptr);
    EXPECT_EQ(data->ownTable.samplers().size(), 2u) << "its own samplers, after the global ones";
}

// A vertex shader's float constants are its constant list.
TEST_F(DeviceDataManagers, AShaderListsItsFloatConstantsApartFromItsSamplers)
{
    ShaderContainer code(ShaderContainer::kVertex20);
    code.constant("g_World", ShaderContainer::kFloat4, 0, 4).constant("g_Tint", ShaderContainer::kFloat4, 4, 1);
    const auto shader = loaded<Render::VertexShader_Dx9>(addFile("lit.vsh", chars(code.bytes())));
    ASSERT_TRUE(shader && shader->isLoaded());
    const Render::VertexShaderData* data = Render::VertexShaderDataManager::dataOf(*shader);
    ASSERT_EQ(data->constants.size(), 2u);
    EXPECT_EQ(data->constants[0].first, intern("g_World"));
    EXPECT_EQ(data->constants[1].first, intern("g_Tint"));
    EXPECT_TRUE(data->samplers.empty());
}

// A changed pixel shader that no longer relocates: the reload fails and the resource stays
// unloaded; the old shader is gone with it.
TEST_F(DeviceDataManagers, AFailedReloadOfAChangedPixelShaderLeavesItUnloaded)
{
    ShaderContainer code(ShaderContainer::kPixel20);
    code.constant("diffuse", ShaderContainer::kSampler, 0, 1).dclSampler(0);
    const std::uint32_t hash = addFile("tint.psh", chars(code.bytes()));
    const auto shader = loaded<Render::PixelShader_Dx9>(hash);
    ASSERT_TRUE(shader && shader->isLoaded());

    ShaderContainer broken(ShaderContainer::kPixel20);
    broken.constant("far", ShaderContainer::kFloat4, 40, 1); // past the pixel register file
    replaceFile("tint.psh", chars(broken.bytes()));
    ASSERT_TRUE(shader->reload());
    ASSERT_TRUE(loadEnded(*shader));
    EXPECT_FALSE(shader->isLoaded());
    EXPECT_EQ(Render::PixelShaderDataManager::dataOf(*shader), nullptr);

    // Nor does a file that is no container and no HLSL text load.
    const auto text = loaded<Render::PixelShader_Dx9>(addFile("noise.psh", {'n', 'o', 'i', 's', 'e'}));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->isLoaded());
}

} // namespace
