// The resources the town view and its minimap ask for by path-hash id, from the bundled data
// folder as the client mounts it (the render targets of detail level 0 linked into
// "/rendertarget"): each id is the hash of a file the data folder provides, and each loads on the
// recording device: materials with their compiled shaders and states, the render targets with
// their sizes and formats, the shadow map's sampler and the post effect's texture shader.
#include "MaterialFixture.h"
#include "support/ReplacedInstance.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/GenericManager.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Material.h"
#include "render/ParameterTypes.h"
#include "render/PipelineState.h"
#include "render/RenderTarget.h"
#include "render/Resources/DeviceDataManagers.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/TextureParameter.h"
#include "render/TextureShader.h"
#include "render/Unit.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;

class TownViewResources : public RenderTest::MaterialFixture {
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        m_generic.emplace(Core::makeRef<Core::GenericManager>().get());

        mountBundledRenderData();
    }

    void TearDown() override
    {
        frame();
        m_generic.reset();
        MaterialFixture::TearDown();
    }

    // The material of the id, loaded, with every shader and state of its entries (the town's
    // ground has one for the minimap besides its default).
    void expectMaterial(std::uint32_t id)
    {
        const auto material = device->create<Render::Material>(id);
        ASSERT_TRUE(material) << "no material file";
        material->requestLoad();
        ASSERT_TRUE(loadEnded(*material));
        ASSERT_TRUE(material->isLoaded());
        const Render::MaterialData* data = Render::MaterialDataManager::dataOf(*material);
        ASSERT_NE(data, nullptr);
        ASSERT_FALSE(data->entries().empty());
        EXPECT_TRUE(tickUntil([&] { return data->isReady(); })) << "its shaders compile and its states load";
    }

    void expectTarget(std::uint32_t id, D3DFORMAT format, std::uint32_t width, std::uint32_t height)
    {
        const auto target = device->create<Render::RenderTarget>(id);
        ASSERT_TRUE(target) << "no target description";
        ASSERT_NE(target->texture(), nullptr);
        ASSERT_TRUE(tickUntil([&] { return target->texture()->isLoaded() && target->width() != 0; }));
        EXPECT_EQ(Render::TextureFormat::createFormat(target->formatRow()), format);
        EXPECT_EQ(target->width(), width);
        EXPECT_EQ(target->height(), height);
    }

private:
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
};

TEST_F(TownViewResources, TheViewsMaterialsLoadWithTheirShaders)
{
    struct Wanted {
        std::uint32_t id;
        const char* path;
    };
    const Wanted kMaterials[] = {
        {0x04C4E66Cu, "/materials/skydome.mat"},
        {0xA0C546B9u, "/materials/!line.mat"},
        {0xA257B09Bu, "/materials/minimap_admfppkn.mat"},
        // By name: the minimap's building quads, the ground (named by the terrain assets) and
        // the post effect's pass (named by its texture shader).
        {Core::hashString(0, "/materials/!line_vcolor.mat"), "/materials/!line_vcolor.mat"},
        {Core::hashString(0, "/materials/townground.mat"), "/materials/townground.mat"},
        {Core::hashString(0, "/materials/posteffect.mat"), "/materials/posteffect.mat"},
    };
    for (const Wanted& wanted : kMaterials) {
        SCOPED_TRACE(wanted.path);
        EXPECT_EQ(Core::hashString(0, wanted.path), wanted.id);
        expectMaterial(wanted.id);
    }
}

TEST_F(TownViewResources, TheViewsTargetsHaveTheirSizesAndFormats)
{
    struct Wanted {
        std::uint32_t id;
        const char* path;
        D3DFORMAT format;
        std::uint32_t width;
        std::uint32_t height;
    };
    // Level 0's sizes: the refraction as large as the reflection, the minimap's layers as large
    // as its shaders take them.
    const Wanted kTargets[] = {
        {0xD1CFC166u, "/rendertarget/refraction.rt", D3DFMT_A8R8G8B8, 256, 256},
        {0x3870F6EDu, "/rendertarget/refractionds.rt", D3DFMT_D24S8, 256, 256},
        {0x4DF4065Cu, "/rendertarget/posteffect.rt", D3DFMT_A8R8G8B8, 640, 480},
        {0x4F643CF4u, "/rendertarget/minimap0.rt", D3DFMT_A8R8G8B8, 512, 512},
        {0x4F7A4145u, "/rendertarget/minimap1.rt", D3DFMT_A8R8G8B8, 512, 512},
    };
    for (const Wanted& wanted : kTargets) {
        SCOPED_TRACE(wanted.path);
        EXPECT_EQ(Core::hashString(0, wanted.path), wanted.id);
        expectTarget(wanted.id, wanted.format, wanted.width, wanted.height);
    }
}

TEST_F(TownViewResources, TheShadowSamplerAndThePostEffectLoad)
{
    constexpr std::uint32_t kShadowSampler = 0xE00D5A1Fu;
    EXPECT_EQ(Core::hashString(0, "/shader/shadow_atoqwtlv.samplerstate"), kShadowSampler);
    const auto sampler = device->create<Render::TextureParameter::SamplerState>(kShadowSampler);
    ASSERT_TRUE(sampler);
    sampler->requestLoad();
    ASSERT_TRUE(loadEnded(*sampler));
    EXPECT_TRUE(sampler->isLoaded());

    // One pass into the back buffer that draws the post-effect target's picture.
    constexpr std::uint32_t kPostEffect = 0xE77372EEu;
    EXPECT_EQ(Core::hashString(0, "/textureshader/posteffect.ts"), kPostEffect);
    const auto shader = device->create<Render::TextureShader>(kPostEffect);
    ASSERT_TRUE(shader);
    ASSERT_TRUE(tickUntil([&] { return !shader->passes().empty() && shader->isReady(); }));
    ASSERT_EQ(shader->passes().size(), 1u);
    const auto& [pass, unit] = shader->passes()[0];
    EXPECT_EQ(pass->renderTargetCount(), 0u);
    ASSERT_NE(unit->material(), nullptr);
    EXPECT_EQ(unit->material()->id(), Core::hashString(0, "/materials/posteffect.mat"));
    const auto* scene = dynamic_cast<const Render::TextureParameter*>(
        unit->stateSet()->find(Core::StringDatabase::instance()->intern("g_scene")));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getValue(), nullptr);
    EXPECT_EQ(scene->getValue()->id(), 0x4DF4065Cu) << "the post-effect target";
}

} // namespace
