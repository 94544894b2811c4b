// The effect data manager: the ".effect" files of "/effects" loaded under their base names'
// hashes, copied into records the particle systems point into, and the effect-system settings.
#include "render/ResourceFixture.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include "components/Effects/ConvertEffect.h"
#include "components/Effects/EffectDataMgr.h"
#include "components/Effects/EffectHandle.h"
#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/GenericManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Components::EffectDataMgr;

// Builds a binary effect with one emitter. The limit works as a marker by which a test can tell
// whose data ended up in a record.
std::vector<char> effectFile(const char* name, int limit)
{
    return Components::EffectHandle::parse(std::string("<ParticleSystem name=\"") + name +
                                           "\"><Data><ParticleMax type=\"i\" value=\"10\"/></Data>"
                                           "<EmitterGroup><Emitter><Limit type=\"i\" value=\"" +
                                           std::to_string(limit) + "\"/></Emitter></EmitterGroup></ParticleSystem>");
}

class EffectDataMgrTest : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the folders and nodes below are put into its tree.
        ResourceFixture::SetUp();
        generic = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        generic->setBudget(0x100000);
        // Puts the test's own generic manager in place of the shared instance before the effect
        // manager is created.
        m_generic.emplace(generic.get());
        effects = folder("effects");
        manager = Core::makeRef<EffectDataMgr>();
    }

    void TearDown() override
    {
        // The effect manager goes while the replaced instance is still in place. Only then is the
        // budget set to 0, the previous instance restored and the last reference dropped.
        manager.reset();
        generic->setBudget(0);
        m_generic.reset();
        generic.reset();
        // The file contents are let go only after both managers are gone.
        m_buffers.clear();
        ResourceFixture::TearDown();
    }

    // The local link ends on return, so the result stays valid only as long as the tree holds the
    // node.
    Core::FsNode* folder(const char* name)
    {
        const auto node = Core::FsNode::Link::adopt(new Core::FsNode(tree->memoryProvider(), 0, true, name));
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, tree->root()));
        return node.get();
    }

    void put(Core::FsNode* into, const char* name, const std::vector<char>& bytes)
    {
        // Keeps a reference to the buffer for the whole test, so the node's contents do not depend
        // on who else holds them.
        m_buffers.push_back(Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(bytes))));
        const auto node = Core::FsMemoryProvider::createNode(m_buffers.back().get(), tree->memoryProvider(), name);
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, into));
        // Handles whatever the insertion has queued, so that the next step of a test sees the file
        // in place.
        systemQueue().dispatchAll();
    }
    void putText(Core::FsNode* into, const char* name, const std::string& text)
    {
        put(into, name, std::vector<char>(text.begin(), text.end()));
    }

    // The settings once "/ini/effects.ini" of the text has loaded.
    EffectDataMgr::Settings settingsOf(const std::string& text)
    {
        ini = folder("ini");
        // The file has to exist before the settings are requested below.
        putText(ini, "effects.ini", text);
        manager->loadEffects(); // subscribes to the load messages
        manager->requestSettings();
        // Loading takes several ticks. The loaded flag is the sign to wait for, since a file
        // without the right section leaves the values at their defaults.
        EXPECT_TRUE(tickUntil([&] { return manager->settings().loaded != 0; }));
        return manager->settings();
    }

    // Waits until nothing is pending. A refused file counts as finished too, so a test must still
    // look at the record's loaded flag.
    bool allLoaded()
    {
        return tickUntil([&] { return manager->pendingCount() == 0; });
    }

    Core::RefPtr<Core::GenericManager> generic;
    Core::RefPtr<EffectDataMgr> manager;
    Core::FsNode* effects = nullptr;
    Core::FsNode* ini = nullptr;

private:
    // Optional because it can only be built in SetUp, once there is a manager to install.
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    std::vector<Core::RefPtr<Core::Buffer>> m_buffers;
};

TEST_F(EffectDataMgrTest, OnlyEffectFilesLoadAndTheFirstOfABaseNameWins)
{
    put(effects, "fire.effect", effectFile("fire", 3));
    putText(effects, "fire.effect.xml", "<ParticleSystem name=\"other\"><Data/></ParticleSystem>");
    // A folder lists its newest file first: smoke.effect comes before smoke.old.effect.
    put(effects, "smoke.old.effect", effectFile("smoke", 2));
    put(effects, "smoke.effect", effectFile("smoke", 1));
    // Checks the folder order this test depends on. If it changed, the limit expected at the end
    // would be wrong for a reason outside the manager.
    ASSERT_STREQ(effects->firstChild()->name(), "smoke.effect");
    manager->loadEffects();
    // Four files give two loads: the ".xml" source is not an effect file, and smoke.old.effect has
    // the same base name as smoke.effect.
    EXPECT_EQ(manager->pendingCount(), 2);
    ASSERT_TRUE(allLoaded());

    const auto* fire = manager->particleData(Core::hashString(0, "fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->loaded, 1);
    EXPECT_EQ(fire->system.name, "fire");
    EXPECT_EQ(fire->system.particleMax, 10);
    ASSERT_EQ(fire->emitters.size(), 1u);
    EXPECT_EQ(fire->emitters[0].limit, 3u);
    // The id is taken from the name up to its first dot, so "smoke.old.effect" and "smoke" give
    // the same one.
    const auto* smoke = manager->particleData(EffectDataMgr::effectId("smoke.old.effect"));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->emitters[0].limit, 1u) << "smoke.effect came first";
}

TEST_F(EffectDataMgrTest, EveryCopyWhileLoadedFlipsTheEmittersReloadMarker)
{
    put(effects, "fire.effect", effectFile("fire", 3));
    manager->loadEffects();
    ASSERT_TRUE(allLoaded());
    const std::uint32_t id = EffectDataMgr::effectId("fire");
    const Render::ParticleEmitterRecord* first = &manager->particleData(id)->emitters[0];
    // Taken by value, because the next call changes the very record that the pointer refers to.
    const std::uint8_t before = first->reloadToggle;
    EXPECT_NE(manager->particleData(id)->emitters[0].reloadToggle, before);
    EXPECT_EQ(&manager->particleData(id)->emitters[0], first) << "the records never move";
}

TEST_F(EffectDataMgrTest, UnknownIdsAreReportedOncePerCall)
{
    const TestSupport::RecordedReports reports;
    EXPECT_EQ(manager->particleData(Core::hashString(0, "nothing")), nullptr);
    EXPECT_EQ(manager->particleData(Core::hashString(0, "nothing")), nullptr);
    // The message prints the id as a signed number, so a hash of 0x80000000 or more appears
    // negative. The cast repeats that.
    const std::string text =
        "Asset id not found in particleData( " + std::to_string(static_cast<int>(Core::hashString(0, "nothing"))) + " )\n";
    EXPECT_EQ(TestSupport::RecordedReports::count(text), 2);
    EXPECT_EQ(TestSupport::RecordedReports::count("Components::EffectDataMgr::particleData"), 2);
}

TEST_F(EffectDataMgrTest, ADamagedFileIsRefusedAndKeepsItsDefaults)
{
    const TestSupport::RecordedReports reports;
    std::vector<char> cut = effectFile("fire", 3);
    // The animator record is the last 68 bytes of a file, so taking off 10 makes the file end
    // inside it.
    cut.resize(cut.size() - 10);
    put(effects, "fire.effect", cut);
    manager->loadEffects();
    ASSERT_TRUE(allLoaded());
    const auto* fire = manager->particleData(EffectDataMgr::effectId("fire"));
    // A refused file still has a record, so a non-null result does not mean loaded data; the flag
    // tells.
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->loaded, 0);
    EXPECT_TRUE(fire->emitters.empty());
    EXPECT_TRUE(TestSupport::RecordedReports::said("the file ends within the animator record"));
}

TEST_F(EffectDataMgrTest, SettingsDefaultWithoutTheirSection)
{
    const EffectDataMgr::Settings settings = settingsOf("[Other]\nTicksPerSec=10\n");
    // The file was read, so the settings count as loaded even though the section is missing. The
    // particle limit is then 0 and the rate 30.
    EXPECT_EQ(settings.loaded, 1);
    EXPECT_EQ(settings.maxParticles, 0u);
    EXPECT_EQ(settings.ticksPerSec, 30u);
}

TEST_F(EffectDataMgrTest, SettingsReadNumbersOfAnyBase)
{
    // One value is decimal and the other hexadecimal: 0x3C is 3 x 16 + 12 = 60.
    const EffectDataMgr::Settings settings = settingsOf("[EffectSystem]\nMaxParticles=5000\nTicksPerSec=0x3C\n");
    EXPECT_EQ(settings.maxParticles, 5000u);
    EXPECT_EQ(settings.ticksPerSec, 60u);
}

TEST_F(EffectDataMgrTest, TheConverterMakesTheBinaryFileOfASource)
{
    Core::FsConversionProvider* conversions = tree->conversionProvider();
    ASSERT_NE(conversions, nullptr);
    // The converter is registered and the provider rescanned before the source is added, so that
    // the insertion already finds it.
    Core::FsConversionProvider::addConverter(Core::makeRef<Components::ConvertEffect>().get(), conversions);
    Core::FsConversionProvider::rescan(conversions);
    putText(effects, "hit.effect.xml",
            "<ParticleSystem name=\"hit\"><Data/><EmitterGroup><Emitter/><Emitter/></EmitterGroup></ParticleSystem>");
    manager->loadEffects();
    // Only the hit.effect made from the source is loaded. In the first test, which registers no
    // converter, an ".xml" source led to no load.
    ASSERT_EQ(manager->pendingCount(), 1);
    ASSERT_TRUE(allLoaded());
    const auto* hit = manager->particleData(EffectDataMgr::effectId("hit.effect"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->loaded, 1);
    EXPECT_EQ(hit->system.name, "hit");
    EXPECT_EQ(hit->emitters.size(), 2u);
}

} // namespace
