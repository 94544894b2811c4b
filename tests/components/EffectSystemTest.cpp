// The effect system and the effect component over the bundled effect sources and settings: the
// particle systems of a mesh's locators, the manager's configuration and steps, the shared smoke
// pools, and what game code switches through the effect interface.
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "components/Container.h"
#include "components/EffectComponent.h"
#include "components/EffectSystem.h"
#include "components/Effects/ConvertEffect.h"
#include "components/Effects/EffectDataMgr.h"
#include "components/Locator.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/GenericManager.h"
#include "render/Batch.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "render/ResourceFixture.h"
#include "render/Unit.h"
#include "services/serialization/TypeLibrary.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Components::EffectComponent;
using Components::EffectSystem;
using Render::ParticleEmitter;
using Render::ParticleSystem;
using TestSupport::RecordedReports;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, because the iterator over an unopened stream is at its end from the start.
std::string bundled(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Elements 12, 13 and 14 hold the translation, so the tests below read element 12 of a transform
// to get its x.
kit::Matrix4 at(float x, float y, float z)
{
    kit::Matrix4 m = kit::identity4();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Gives each test its own type library, generic manager, effect system and object container on top
// of the resource fixture. The helpers build on each other: sources are mounted with put, then
// loaded, then objects with locator nodes are made, and effect components are added to them last.
class EffectSystemTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        // The type library is replaced before the base fixture is set up and restored only after
        // the base is torn down, so it spans everything the base does.
        library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ResourceFixture::SetUp();
        generic = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        generic->setBudget(0x100000);
        m_generic.emplace(generic.get());
        Core::FsConversionProvider* conversions = tree->conversionProvider();
        // The converter has to be known to the provider before the rescan. Sources put into the
        // tree later, such as "smoke.effect.xml", then meet a provider that already has it.
        Core::FsConversionProvider::addConverter(Core::makeRef<Components::ConvertEffect>().get(), conversions);
        Core::FsConversionProvider::rescan(conversions);
        // The switch is static and therefore outlives a test. It is set here and again in
        // TearDown, so a test that leaves the effects off doesn't change the next one.
        EffectSystem::setEffectsOn(true);
        effects = Core::makeRef<EffectSystem>();
        container = Core::makeRef<Components::Container>();
    }
    // Takes things down from the users to what they use. The components were built with references
    // to the effect system and the asset database, so the container is emptied while both still
    // exist.
    void TearDown() override
    {
        EffectSystem::setEffectsOn(true);
        container->clear();
        container.reset();
        effects.reset();
        assets.reset();
        generic->setBudget(0);
        m_generic.reset();
        generic.reset();
        // The buffers back the files in the tree and go just before the base fixture is torn down,
        // after the systems that read those files.
        m_buffers.clear();
        ResourceFixture::TearDown();
        library.reset();
    }

    // Returns the child of the root with this name and makes it on first use, so several put calls
    // share one folder. The pointer is bare: once the local link ends, the node is held by the
    // tree it was inserted into.
    Core::FsNode* folder(const char* name)
    {
        if (Core::FsNode* found = tree->root()->findChild(name)) {
            return found;
        }
        const auto node = Core::FsNode::Link::adopt(new Core::FsNode(tree->memoryProvider(), 0, true, name));
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, tree->root()));
        return node.get();
    }
    // Adds a file made from text to a folder below the root, then runs the queued work so that
    // whatever the insertion queued is done when the call returns.
    void put(const char* in, const std::string& name, const std::string& text)
    {
        // The text is copied into a buffer of the fixture's own, without a terminating zero. The
        // node is given only the bare pointer, and this list keeps the buffer alive until
        // TearDown.
        m_buffers.push_back(Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node =
            Core::FsMemoryProvider::createNode(m_buffers.back().get(), tree->memoryProvider(), name.c_str());
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, folder(in)));
        systemQueue().dispatchAll();
    }

    // The bundled effect sources in "/effects"; with the settings, "/ini/effects.ini" too.
    void mountEffects(bool settings = true)
    {
        const std::filesystem::path data = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";
        // Everything in the directory is mounted, whatever its suffix, and in no fixed order, so
        // no test may depend on the order in which the effects arrive.
        for (const auto& entry : std::filesystem::directory_iterator(data / "effects")) {
            put("effects", entry.path().filename().string(), bundled(entry.path()));
        }
        // The flag leaves the settings file out of the tree; it doesn't decide when the settings
        // are read, which takes a separate requestSettings call.
        if (settings) {
            put("ini", "effects.ini", bundled(data / "ini" / "effects.ini"));
        }
    }
    // Loaded and the manager configured, as after the client's first frames.
    void loadEffects()
    {
        mountEffects();
        effects->dataMgr()->loadEffects();
        effects->dataMgr()->requestSettings();
        // Effects and settings finish independently, so both are waited for. The ASSERT macros
        // return from the enclosing function, which is why this helper and loadAssets return void.
        ASSERT_TRUE(tickUntil([&] {
            return effects->dataMgr()->pendingCount() == 0 && effects->dataMgr()->settings().loaded != 0;
        }));
        // The first update with loaded settings only configures the manager. Doing it here at time
        // 0 means that a test's own first update already steps the systems.
        effects->update(0.0f);
        ASSERT_NE(effects->particleMgr()->configured(), 0u);
    }
    void loadAssets()
    {
        // The load is polled until it reports completion. Asset sources have to be mounted before
        // this call, and addEffects has to come after it, or the component is built on a database
        // that was never loaded.
        assets = Core::makeRef<Components::AssetDatabase>(device.get());
        ASSERT_TRUE(tickUntil([&] { return assets->load(); }));
    }

    // An object of the asset whose mesh has the nodes (each 1 apart along x from the last).
    Components::Object* objectWithNodes(const char* assetName, const std::vector<const char*>& names)
    {
        // Ids count up from 1 with the container's size, so they stay distinct as long as objects
        // are only added.
        Components::Object* object = container->create(static_cast<std::uint32_t>(container->size() + 1));
        auto renderable = Core::makeRef<Components::RenderMeshComponent>();
        std::vector<kit::Matrix4> matrices;
        // The node's index is also its x: the fourth name, index 3, sits at x = 3. A test can
        // therefore tell from a local transform which locator an emitter came from.
        for (std::size_t i = 0; i < names.size(); ++i) {
            matrices.push_back(at(static_cast<float>(i), 0.0f, 0.0f));
        }
        renderable->setNodes(matrices, names);
        object->addInterface(renderable.get());
        // The locator set is made from the renderable's nodes, so they must be set first. It is
        // filed under the asset name, and the effect component has to be given the same name to
        // find it.
        effects->createLocatorSet(assetName, *renderable);
        return object;
    }
    // Expects an object from objectWithNodes, since the component is built with that object's
    // renderable. The returned pointer is bare and is good only while the object keeps the
    // component.
    EffectComponent* addEffects(Components::Object* object, const char* assetName)
    {
        // A test that doesn't care about materials gets an empty database that was never loaded;
        // one filled by loadAssets is kept.
        if (!assets) {
            assets = Core::makeRef<Components::AssetDatabase>(device.get());
        }
        auto* renderable = object->findInterface(strings().intern(Components::RenderableInterface::kInterfaceName));
        auto component = Core::makeRef<EffectComponent>(device.get(), *effects, *assets, renderable, assetName);
        object->addInterface(component.get());
        return component.get();
    }
    // Equal strings interned here share one pointer, so the tests can compare names and look up
    // parameters by pointer.
    Core::StringDatabase& strings() { return *Core::StringDatabase::instance(); }

    // Optional, so that the replacement can begin and end at chosen points of SetUp and TearDown
    // and not with the fixture object.
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> library;
    Core::RefPtr<Core::GenericManager> generic;
    Core::RefPtr<EffectSystem> effects;
    // Null until loadAssets or the first addEffects makes it.
    Core::RefPtr<Components::AssetDatabase> assets;
    Core::RefPtr<Components::Container> container;

private:
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    std::vector<Core::RefPtr<Core::Buffer>> m_buffers;
};

TEST_F(EffectSystemTest, OneSystemPerSystemLocatorWithTheEmittersOfEveryEmitterLocatorOfItsName)
{
    RecordedReports reports;
    loadEffects();
    // Only smoke has both a system locator and emitter locators. The fire emitter at index 2 has
    // no system to join, and "nothing" names no effect. The digits at the end are not part of the
    // effect's name, so "smoke01" and "smoke02" both mean smoke.
    Components::Object* house = objectWithNodes(
        "house", {"fx_ps_smoke01", "fx_pe_smoke01", "fx_pe_fire01", "fx_pe_smoke02", "fx_ps_nothing1"});
    // The object is moved before its component is added, so the system must take its place when it
    // is built, without an update in between.
    house->setTransform(anim::Transform::fromMatrix(at(100.0f, 0.0f, 0.0f)));
    EffectComponent* component = addEffects(house, "house");

    ASSERT_EQ(component->systems().size(), 1u) << "the unknown effect gives no system";
    EXPECT_TRUE(RecordedReports::said("Asset id not found in particleData( "));
    const ParticleSystem& smoke = *component->systems()[0];
    const auto* data = effects->dataMgr()->particleData(Core::hashString(0, "smoke"));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->emitters.size(), 1u);
    EXPECT_EQ(smoke.data(), data);
    EXPECT_EQ(smoke.effectId(), Core::hashString(0, "smoke"));
    ASSERT_EQ(smoke.emitters().size(), 2u) << "the smoke record once at each smoke emitter locator";
    EXPECT_EQ(smoke.emitters()[0]->record(), &data->emitters[0]);
    EXPECT_EQ(smoke.emitters()[1]->record(), &data->emitters[0]);
    // The smoke emitter locators are nodes 1 and 3, and their x values show that node 2, the fire
    // emitter, was passed over.
    EXPECT_EQ(smoke.emitters()[0]->localTransform()[12], 1.0f);
    EXPECT_EQ(smoke.emitters()[1]->localTransform()[12], 3.0f);
    EXPECT_EQ(smoke.forces().size(), 2 * data->forces.size()) << "every build adds the forces as well";
    ASSERT_NE(smoke.animator(), nullptr);
    EXPECT_EQ(smoke.transform()[12], 100.0f) << "placed at the object";
    EXPECT_TRUE(component->worldSpace());
    EXPECT_TRUE(component->isEmitting(0));
    // There is one system, at index 0. An index past the end answers false and is not an error.
    EXPECT_FALSE(component->isEmitting(1));
    std::vector<const char*> names;
    component->listEffects(names);
    EXPECT_EQ(names, std::vector<const char*>{strings().intern("smoke")});
    EXPECT_EQ(effects->particleMgr()->systems().size(), 1u) << "the manager steps it";

    // The object's moves carry the world-space emitters' frames along.
    house->setTransform(anim::Transform::fromMatrix(at(50.0f, 0.0f, 0.0f)));
    // The new position reaches the systems during the container's update, not in setTransform
    // itself.
    container->update(0.0f);
    EXPECT_EQ(smoke.transform()[12], 50.0f);
    EXPECT_EQ(smoke.emitters()[1]->frameTransform()[12], 50.0f);
    // Not while the effects are switched off.
    EffectSystem::setEffectsOn(false);
    house->setTransform(anim::Transform::fromMatrix(at(60.0f, 0.0f, 0.0f)));
    container->update(0.1f);
    EXPECT_EQ(smoke.transform()[12], 50.0f);

    // The object's end stops its systems; they die out at the manager's next step.
    ASSERT_TRUE(container->destroy(house));
    // The component went with its object, but the manager still lists the stopped system, so its
    // pointer must not be used from here on while the count is still 1.
    EXPECT_EQ(effects->particleMgr()->systems().size(), 1u);
    // The manager takes no step while the effects are off, so they have to be on again before the
    // stopped system can die out.
    EffectSystem::setEffectsOn(true);
    effects->update(1.0f);
    EXPECT_TRUE(effects->particleMgr()->systems().empty());

    // An asset without locators has no systems.
    EffectComponent* bare = addEffects(objectWithNodes("crate", {"root"}), "crate");
    EXPECT_TRUE(bare->systems().empty());
    EXPECT_FALSE(bare->isEmitting(0));
}

// Every bundled effect source loads, and a mesh naming it by a system locator and an emitter
// locator (two-part names too) shows it with all its emitters.
TEST_F(EffectSystemTest, EveryBundledEffectShowsAtTheLocatorsThatNameIt)
{
    RecordedReports reports;
    loadEffects();
    std::size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "effects")) {
        const std::string file = entry.path().filename().string();
        // The directory may hold other files, and only those with the converter's source suffix
        // are effects.
        if (!file.ends_with(Components::ConvertEffect::kSourceSuffix)) {
            continue;
        }
        // Cuts at the first dot, so "smoke.effect.xml" gives "smoke". The lookup below then relies
        // on each source being named after the effect it defines.
        const std::string name = file.substr(0, file.find('.'));
        SCOPED_TRACE(name);
        ++count;
        const auto* data = effects->dataMgr()->particleData(Core::hashString(0, name.c_str()));
        ASSERT_NE(data, nullptr);
        ASSERT_FALSE(data->emitters.empty());
        const std::string asset = "with_" + name;
        const std::string system = "fx_ps_" + name + "01";
        const std::string emitter = "fx_pe_" + name + "01";
        EffectComponent* component =
            addEffects(objectWithNodes(asset.c_str(), {system.c_str(), emitter.c_str()}), asset.c_str());
        ASSERT_EQ(component->systems().size(), 1u);
        EXPECT_EQ(component->systems()[0]->effectId(), Core::hashString(0, name.c_str()));
        // With a single emitter locator each record is built once, so the counts match without a
        // factor.
        EXPECT_EQ(component->systems()[0]->emitters().size(), data->emitters.size());
    }
    // Without this the test would pass on a directory that holds no effects.
    EXPECT_GT(count, 0u);
    EXPECT_FALSE(reports.said("Asset id not found in particleData( "));
    container->clear();
}

TEST_F(EffectSystemTest, TheManagerIsConfiguredOnTheFirstFrameAfterTheSettingsLoadAndSteppedAfterThat)
{
    mountEffects();
    effects->dataMgr()->loadEffects();
    // The settings are mounted but not requested yet, so only the effects are waited for.
    ASSERT_TRUE(tickUntil([&] { return effects->dataMgr()->pendingCount() == 0; }));
    Components::Object* chimney = objectWithNodes("chimney", {"fx_ps_smoke", "fx_pe_smoke"});
    // The at call throws when no system was built, which fails the test instead of reading past
    // the end.
    const ParticleSystem& smoke = *addEffects(chimney, "chimney")->systems().at(0);

    // Without the settings nothing is configured or stepped.
    effects->update(1.0f);
    // A second update puts a whole second between two frames, so an unconfigured manager would
    // have had time to step if it were going to.
    effects->update(2.0f);
    EXPECT_EQ(effects->particleMgr()->configured(), 0u);
    EXPECT_EQ(effects->particleMgr()->tickTime(), 0.0f);
    EXPECT_EQ(smoke.particleCount(), 0u);

    effects->dataMgr()->requestSettings();
    ASSERT_TRUE(tickUntil([&] { return effects->dataMgr()->settings().loaded != 0; }));
    effects->update(3.0f);
    EXPECT_NE(effects->particleMgr()->configured(), 0u);
    EXPECT_EQ(effects->particleMgr()->particleBudget(), 20000u);
    EXPECT_EQ(effects->particleMgr()->ticksPerSecond(), 30u);
    // The tick time is the inverse of the rate: 30 ticks per second make one tick 1/30 of a
    // second. It was 0 before the configuration.
    EXPECT_FLOAT_EQ(effects->particleMgr()->tickTime(), 1.0f / 30.0f);
    EXPECT_EQ(smoke.particleCount(), 0u) << "the configuring frame advances nothing";

    // Switched off, the frame time passes without a step; switched on, the next frame steps.
    EffectSystem::setEffectsOn(false);
    effects->update(4.0f);
    EXPECT_EQ(smoke.particleCount(), 0u);
    EffectSystem::setEffectsOn(true);
    // The frame at 4.0 was passed over but still counted as time, so this one covers half a
    // second, the length of 15 ticks, which is enough for smoke to emit.
    effects->update(4.5f);
    EXPECT_GT(smoke.particleCount(), 0u);
    EXPECT_TRUE(smoke.unit()->isFilled()) << "the units are filled after the step";
}

TEST_F(EffectSystemTest, ActiveEmittersEnableTheFirstNAndZeroStopsTheSystem)
{
    loadEffects();
    // Systems are indexed in the order of their locators: fire is 0 and smoke is 1, although the
    // smoke locator is node 4.
    Components::Object* forge = objectWithNodes(
        "forge", {"fx_ps_fire", "fx_pe_fire01", "fx_pe_fire02", "fx_pe_fire03", "fx_ps_smoke", "fx_pe_smoke"});
    EffectComponent* component = addEffects(forge, "forge");
    ASSERT_EQ(component->systems().size(), 2u);
    const ParticleSystem& fire = *component->systems()[0];
    ASSERT_EQ(fire.emitters().size(), 3u);
    // Writes the emitters' states as one string in emitter order, so "110" means that the first
    // two are on and the third is off.
    const auto enabled = [&] {
        std::string flags;
        for (const auto& emitter : fire.emitters()) {
            flags += emitter->isEnabled() ? '1' : '0';
        }
        return flags;
    };

    // A count of zero does two things: it disables each emitter of the effect and ends the
    // system's emitting state. Other effects of the component are left alone.
    component->setActiveEmitters("fire", 0);
    EXPECT_FALSE(component->isEmitting(0));
    EXPECT_EQ(enabled(), "000");
    EXPECT_TRUE(component->isEmitting(1)) << "the smoke goes on";
    component->setActiveEmitters("fire", 2);
    EXPECT_TRUE(component->isEmitting(0));
    EXPECT_EQ(enabled(), "110");
    // A count above the number of emitters enables them all: 10 asked for, 3 present, "111".
    component->setActiveEmitters("fire", 10);
    EXPECT_EQ(enabled(), "111");
    // The manager has not been updated since loadEffects, so these particles can only come from
    // switching the emitters on.
    EXPECT_GT(fire.particleCount(), 0u) << "switching on advances the system";

    component->setEffectEmitting("fire", false);
    EXPECT_FALSE(component->isEmitting(0));
    EXPECT_EQ(enabled(), "000");
    component->setAllEmitting(true);
    EXPECT_TRUE(component->isEmitting(0));
    EXPECT_EQ(enabled(), "111");
    // This call goes by system index where the ones above go by effect name; 1 is the smoke.
    component->setEmitting(1, false);
    EXPECT_FALSE(component->isEmitting(1));
    // Indexes without a system change nothing.
    component->setEmitting(7, true);
    component->advance(7, 1.0f);
    EXPECT_FALSE(component->isEmitting(7));
}

TEST_F(EffectSystemTest, PlayingAnEffectSetsOnlyTheOverridesItsParametersQualifyFor)
{
    loadEffects();
    // Both emitter nodes carry the same name without digits, and each still gives an emitter of
    // its own.
    EffectComponent* component =
        addEffects(objectWithNodes("ship", {"fx_ps_fire", "fx_pe_fire", "fx_pe_fire"}), "ship");
    const ParticleSystem& fire = *component->systems().at(0);
    ASSERT_EQ(fire.emitters().size(), 2u);

    // The position and direction are usable, but a count of -1 and a factor of 0 don't qualify as
    // values, so just the direction override may be set.
    EffectComponent::Parameters only;
    only.position = {4.0f, 5.0f, 6.0f, 1.0f};
    only.direction = {0.0f, 0.0f, 1.0f, 0.0f};
    only.count = -1;
    only.factor = 0.0f;
    // Everything is stopped first, so the emitting state checked below must come from
    // playEffectAt.
    component->setAllEmitting(false);
    component->playEffectAt("fire", true, only);
    EXPECT_TRUE(component->isEmitting(0));
    for (const auto& emitter : fire.emitters()) {
        EXPECT_TRUE(emitter->isEnabled());
        EXPECT_EQ(emitter->overrides(), ParticleEmitter::kDirectionOverride);
        // The position replaces the emitters' own places: nodes 1 and 2 stood at x = 1 and x = 2,
        // and both emitters are now at (4, 5, 6).
        EXPECT_EQ(emitter->localTransform(), at(4.0f, 5.0f, 6.0f));
    }

    EffectComponent::Parameters all = only;
    // With a count of 3 and a factor of 2 the values qualify too, and their flag joins the
    // direction's.
    all.count = 3;
    all.factor = 2.0f;
    component->playEffectAt("fire", true, all);
    EXPECT_EQ(fire.emitters()[0]->overrides(), ParticleEmitter::kDirectionOverride | ParticleEmitter::kValueOverride);
    // The ship has no smoke system. The false passed here must not stop the fire.
    component->playEffectAt("smoke", false, all);
    EXPECT_TRUE(component->isEmitting(0)) << "another effect's name changes nothing";
}

TEST_F(EffectSystemTest, OnlyComponentsWithSmokeRegisterWithTheSharedPools)
{
    loadEffects();
    // Recording starts after the loading, and the counts add up over the whole test: the same
    // message is expected once here and twice at the end.
    RecordedReports reports;
    EffectComponent* fire = addEffects(objectWithNodes("torch", {"fx_ps_fire", "fx_pe_fire"}), "torch");
    effects->registerEffectComponent(device.get(), *assets, *fire);
    EXPECT_FALSE(fire->isRegistered());
    EXPECT_EQ(effects->registeredCount(), 0u);
    // The fire component was turned away at registration, so taking it out finds nothing and
    // reports that.
    effects->unregisterEffectComponent(*fire);
    EXPECT_EQ(RecordedReports::count("Registered effect component could not be found!"), 1);

    EffectComponent* smoky =
        addEffects(objectWithNodes("hut", {"fx_ps_fire", "fx_pe_fire", "fx_ps_smoke", "fx_pe_smoke"}), "hut");
    effects->registerEffectComponent(device.get(), *assets, *smoky);
    EXPECT_TRUE(smoky->isRegistered());
    // Sharing is decided for each system, not for the component: the fire at index 0 stays its own
    // while the smoke at index 1 is marked as shared.
    EXPECT_FALSE(smoky->systems()[0]->has(ParticleSystem::kShared));
    EXPECT_TRUE(smoky->systems()[1]->has(ParticleSystem::kShared));
    const Render::ParticleSystemMgr::Pool* pool = effects->particleMgr()->pool("smoke");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->systems.size(), Render::ParticleSystemMgr::kPoolSize);

    // A second registration is reported and ignored, so the component is still counted once and
    // one removal is enough.
    effects->registerEffectComponent(device.get(), *assets, *smoky);
    EXPECT_EQ(
        RecordedReports::count("Failed to register effect component to shared effects. Was already registered!"), 1);
    EXPECT_EQ(effects->registeredCount(), 1u);

    effects->unregisterAllEffectComponents();
    EXPECT_FALSE(smoky->isRegistered());
    EXPECT_FALSE(smoky->systems()[1]->has(ParticleSystem::kShared));
    EXPECT_EQ(effects->registeredCount(), 0u);
    // The component was already removed with all the others, so this is the second removal that
    // finds nothing.
    effects->unregisterEffectComponent(*smoky);
    EXPECT_EQ(RecordedReports::count("Registered effect component could not be found!"), 2);
}

TEST_F(EffectSystemTest, TheSystemsUnitTakesTheMaterialOfTheEffectsAsset)
{
    loadEffects();
    // The asset is found by the effect's name. Each listed bucket sets one bit of the batch mask,
    // so "0 2" gives 1 + 4 = 5.
    put("assets", "smoke.xml",
        R"(<Asset name="smoke"><MeshGroup name="smoke"><Material section="particle" shader="/materials/particle.mat" )"
        R"(buckets="0 2"><Vector name="g_tint" x="1" y="0.5" z="0.5" w="1"/></Material></MeshGroup></Asset>)");
    // The database answers with this asset when a name is unknown. It has no mesh group and so no
    // material to hand on.
    put("assets", "invalid.xml", R"(<Asset name="invalid"/>)");
    loadAssets();
    // There are no emitter locators here: a system locator alone is enough to get a system with
    // its unit.
    EffectComponent* component = addEffects(objectWithNodes("mill", {"fx_ps_smoke", "fx_ps_fire"}), "mill");
    ASSERT_EQ(component->systems().size(), 2u);

    const Render::ParticleUnit& smoke = *component->systems()[0]->unit();
    EXPECT_EQ(smoke.batchMask(), 5u);
    ASSERT_NE(smoke.renderUnit(), nullptr);
    const Render::StateSet& parameters = *smoke.renderUnit()->stateSet();
    EXPECT_NE(parameters.find(strings().intern("g_tint")), nullptr);
    EXPECT_NE(parameters.find(strings().intern("g_World")), nullptr) << "the unit keeps its own placement";
    EXPECT_NE(smoke.mesh(), nullptr);
    // The fire's asset is the fallback, which has no material: the unit draws in every batch.
    EXPECT_EQ(component->systems()[1]->unit()->batchMask(), 0u);
}

// A spawning effect gets a secondary system fed through the effect queue, built with the spawned
// effect's emitters; without an asset of the spawned effect's name the secondary is dropped.
TEST_F(EffectSystemTest, ASpawningEffectGetsItsSecondarySystemWhenTheSpawnedEffectHasAnAsset)
{
    // The spawn entry names the effect to build as the secondary and says how many emitters it
    // uses, here 3. The sources are mounted before loadEffects so that they load together with the
    // bundled ones.
    put("effects", "sparks.effect.xml",
        R"(<ParticleSystem name="sparks"><Data><ParticleMax type="i" value="8"/>)"
        R"(<Spawn type="e" value="splash" emitterUsed="3"/></Data>)"
        R"(<EmitterGroup><Emitter><Limit type="i" value="4"/></Emitter></EmitterGroup>)"
        R"(<AnimatorGroup><Animator><Type type="i" value="0"/></Animator></AnimatorGroup></ParticleSystem>)");
    put("effects", "embers.effect.xml",
        R"(<ParticleSystem name="embers"><Data><ParticleMax type="i" value="8"/>)"
        R"(<Spawn type="e" value="ash" emitterUsed="2"/></Data>)"
        R"(<EmitterGroup><Emitter/></EmitterGroup></ParticleSystem>)");
    // "ash" exists as an effect but gets no asset below, so the missing asset is the only reason
    // for its secondary to be dropped.
    put("effects", "ash.effect.xml", R"(<ParticleSystem name="ash"><Data/></ParticleSystem>)");
    put("effects", "splash.effect.xml",
        R"(<ParticleSystem name="splash"><Data><ParticleMax type="i" value="16"/><EmitOnCreation type="i" value="0"/>)"
        R"(</Data><EmitterGroup><Emitter/><Emitter/></EmitterGroup></ParticleSystem>)");
    loadEffects();
    put("assets", "splash.xml",
        R"(<Asset name="splash"><MeshGroup name="splash"><Material section="particle" buckets="3"/>)"
        R"(</MeshGroup></Asset>)");
    put("assets", "invalid.xml", R"(<Asset name="invalid"/>)");
    loadAssets();

    EffectComponent* component = addEffects(
        objectWithNodes("ship", {"fx_ps_sparks", "fx_pe_sparks", "fx_ps_embers", "fx_pe_embers"}), "ship");
    ASSERT_EQ(component->systems().size(), 2u);
    const ParticleSystem& sparks = *component->systems()[0];
    ASSERT_NE(sparks.secondary(), nullptr);
    const ParticleSystem& splash = *sparks.secondary();
    EXPECT_TRUE(splash.has(ParticleSystem::kSpawned));
    EXPECT_FALSE(splash.has(ParticleSystem::kEmitting));
    EXPECT_EQ(splash.data()->system.name, "splash");
    // The spawn uses 3 emitters and splash has 2 emitter records, so 3 * 2 = 6 emitters are built
    // without any locator naming splash.
    EXPECT_EQ(splash.emitters().size(), 3u * 2u) << "the splash records once per emitter the spawn uses";
    EXPECT_EQ(splash.unit()->capacity(), 16u);
    EXPECT_EQ(splash.unit()->batchMask(), 1u << 3) << "the spawned effect's asset material";
    EXPECT_EQ(sparks.emitters().size(), 1u);

    // "ash" has no asset: the database answers with its fallback and the secondary goes; it dies
    // out with the manager's next step.
    const ParticleSystem& embers = *component->systems()[1];
    EXPECT_EQ(embers.secondary(), nullptr);
    // The four are sparks with its splash, and embers with the dropped ash. The manager keeps ash
    // until its next step, which leaves three.
    EXPECT_EQ(effects->particleMgr()->systems().size(), 4u);
    effects->update(0.1f);
    EXPECT_EQ(effects->particleMgr()->systems().size(), 3u);
}

// Child-asset locators draw their asset's units at their nodes of the owner's mesh.
TEST_F(EffectSystemTest, ChildAssetLocatorsDrawTheirAssetsAtTheirNodes)
{
    put("assets", "lamp.xml",
        R"(<Asset name="lamp"><MeshGroup name="lamp"><Mesh name="/meshes/lamp.mesh" type="mesh"/>)"
        R"(<Material section="glass" buckets="1"/></MeshGroup></Asset>)");
    put("assets", "invalid.xml", R"(<Asset name="invalid"/>)");
    loadAssets();
    // The lamp's mesh: one node drawn by one geometry of the section "glass".
    auto lampMesh = Core::makeRef<Components::RenderMeshData>();
    // The mesh is built by hand because no "/meshes/lamp.mesh" is mounted. Node, transform and
    // parent lists run in parallel, so the node's transform index 0 refers to the single entry
    // added below; -1 marks a node without a parent.
    Components::RenderMeshData::MeshNode node;
    node.transformIndex = 0;
    node.name = strings().intern("lamp");
    node.geometries.resize(1);
    // Section names run parallel to the geometries, and "glass" has to match the section of the
    // asset's material for the geometry to be drawn with it.
    node.sectionNames.push_back(strings().intern("glass"));
    lampMesh->nodes.push_back(node);
    lampMesh->transforms.push_back(Components::StoredMatrix::identityTransform());
    lampMesh->parents.push_back(-1);
    assets->asset("lamp")->meshGroups[0].meshes[0].meshData = lampMesh;

    // The lamp locators are nodes 1 and 3, with the barrel between them at 2.
    Components::Object* house = objectWithNodes("house", {"root", "asset_lamp_1", "asset_barrel", "asset_lamp_2"});
    auto* renderable = dynamic_cast<Components::RenderableInterface*>(
        house->findInterface(strings().intern(Components::RenderableInterface::kInterfaceName)));
    ASSERT_NE(renderable, nullptr);

    // No lamp locator carries the number 0, so nothing is attached. The number 1 below fits
    // "asset_lamp_1".
    effects->attachLocatorAssets("house", device.get(), *assets, *renderable, "lamp", 0);
    EXPECT_EQ(renderable->unitCount(), 0u);
    effects->attachLocatorAssets("house", device.get(), *assets, *renderable, "lamp", 1);
    ASSERT_EQ(renderable->unitCount(), 1u);
    EXPECT_EQ(renderable->unitNodeIndex(0), 1);
    effects->attachLocatorAssets("garden", device.get(), *assets, *renderable, "lamp", 5);
    EXPECT_EQ(renderable->unitCount(), 1u) << "an asset without a set attaches nothing";

    // All of them: the barrel's asset is the fallback, which has no mesh group.
    effects->attachAllLocatorAssets(device.get(), *assets, *renderable, "house");
    // The single lamp attached above stays, and attaching all adds both lamps without skipping
    // node 1: 1 + 2 = 3 units, at nodes 1, 1 and 3.
    ASSERT_EQ(renderable->unitCount(), 3u);
    EXPECT_EQ(renderable->unitNodeIndex(1), 1);
    EXPECT_EQ(renderable->unitNodeIndex(2), 3);
}

// A frame of one object with a smoke locator: its mesh unit goes into the batch of its bucket and
// the smoke's filled particle unit into the batch of the smoke asset's material.
TEST_F(EffectSystemTest, AFrameHandsTheMeshUnitsAndTheParticleUnitToTheirBatches)
{
    loadEffects();
    put("assets", "smoke.xml",
        R"(<Asset name="smoke"><MeshGroup name="smoke"><Material section="particle" buckets="1"/>)"
        R"(</MeshGroup></Asset>)");
    put("assets", "invalid.xml", R"(<Asset name="invalid"/>)");
    loadAssets();
    Components::Object* tower = objectWithNodes("tower", {"hull", "fx_ps_smoke", "fx_pe_smoke"});
    auto* renderable = dynamic_cast<Components::RenderableInterface*>(
        tower->findInterface(strings().intern(Components::RenderableInterface::kInterfaceName)));
    const Core::RefPtr<Render::Unit> hull = device->create<Render::Unit>();
    // The mask has bit 0 set for batch 0, while the smoke's material asks for bucket 1, so a unit
    // in the wrong batch would show in the sizes below.
    renderable->addUnit(1u << 0, 0, hull.get(), "g_World");
    const ParticleSystem& smoke = *addEffects(tower, "tower")->systems().at(0);

    // Runs four frames, at 0, 0.25, 0.5 and 0.75. The container goes first so that the object's
    // move reaches the smoke system before the manager steps it and fills its unit.
    for (float time = 0.0f; time < 1.0f; time += 0.25f) {
        tower->setTransform(anim::Transform::fromMatrix(at(time, 0.0f, 0.0f)));
        container->update(time);
        effects->update(time);
    }
    ASSERT_GT(smoke.particleCount(), 0u);
    const std::vector<Core::RefPtr<Render::Batch>> made = {device->create<Render::Batch>(),
                                                            device->create<Render::Batch>()};
    ASSERT_TRUE(made[0] && made[1]);
    // A unit's mask bits are positions in this list. The references in "made" own the batches; the
    // bare pointers are only for the submit calls.
    const std::vector<Render::Batch*> batches = {made[0].get(), made[1].get()};
    renderable->submit(batches);
    effects->particleMgr()->submit(batches, false);
    ASSERT_EQ(made[0]->units().size(), 1u);
    EXPECT_EQ(made[0]->units()[0].get(), hull.get());
    // One unit in each batch shows that neither submit call put its unit into both.
    ASSERT_EQ(made[1]->units().size(), 1u);
    EXPECT_EQ(made[1]->units()[0].get(), smoke.unit()->renderUnit());
}

} // namespace
