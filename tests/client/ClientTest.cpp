// The client object: its step-by-step start, the way its creation drives the state manager to
// the main menu, its frame, the display modes it fits, the render-target levels, the boot
// screen, its real-time events and its shutdown.
#include "client/Action/Send/ActionGame.h"
#include "client/Client.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/State/StateMgr.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Asset/RenderMeshData.h"
#include "components/EffectSystem.h"
#include "components/Container.h"
#include "components/KitResource.h"
#include "components/MmAnimation.h"
#include "components/MotionManager.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "platform/kit/Rand15.h"
#include "components/Effects/ConvertEffect.h"
#include "components/Effects/EffectDataMgr.h"
#include "render/Particles/ParticleSystemMgr.h"
#include "core/Hash.h"
#include "core/Messaging/Message.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsSoftLinkProvider.h"
#include "database/World/World.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/WindowSystem.h"
#include "render/Context.h"
#include "render/MirrorCamera.h"
#include "services/gui/CGFxPlayer.h"
#include "services/integration/ConsoleUtility.h"
#include "services/integration/Platform_Win32.h"
#include "shared/Sync/RtEvent.h"
#include "support/ClientHarness.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Client::StateMgr;
using TestSupport::ClientHarness;
using Data = Client::Client::Data;

// Whether the lines appear in the log in this order (others may lie between them).
::testing::AssertionResult inOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines)
{
    // One cursor moves forward through the log, and each search starts behind the last match. With
    // the log A, B, C the lines A, C pass, while C, A fail because the search for A begins after
    // C. An empty list of lines passes on any log.
    auto at = log.begin();
    for (const std::string& line : lines) {
        at = std::find(at, log.end(), line);
        if (at == log.end()) {
            return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order";
        }
        // Steps past the match so that a line listed twice needs two entries in the log; without
        // it the same entry would be found again.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The root is one shared instance, so the answer depends on the folders mounted at the moment of
// the call. The tests below compare the result with null where no node may exist.
Core::FsNode* node(const char* path) { return Core::FsRoot::instance()->findNode(path); }

// Dereferences the node, so callers need one that exists. A node without a size attribute counts
// as 0, which differs from the sizes the tests below write out as numbers.
std::uint64_t fileSize(const Core::FsNode* file) { return file->getAttribute("size").value_or(0); }

TEST(ClientStartTest, TheFirstCallOnlyMountsTheUserFolderAndLaterCallsGoOnToTheMainMenu)
{
    ClientHarness harness;
    ASSERT_TRUE(harness.coreStarted());
    Data& client = *harness.client;

    // False means that the client is not finished yet and creation has to be called again. The
    // checks up to the next start() pin down what exists after this single call: the platform and
    // the asset database do, the device does not.
    EXPECT_FALSE(harness.createOnce());
    ASSERT_NE(client.getPlatform(), nullptr);
    EXPECT_TRUE(client.getPlatform()->isUserFolderMounted());
    EXPECT_FALSE(client.getUserOptions()->isReady()) << "nothing is read in the frame of the mount";
    EXPECT_EQ(client.getDevice(), nullptr);
    ASSERT_NE(client.getAssetDatabase(), nullptr) << "the asset database is made in the first call";
    // The cast brings the effect system to the base type that auxiliary() is compared in, so both
    // sides are pointers to the same base object.
    EXPECT_EQ(client.getAssetDatabase()->auxiliary(), static_cast<Core::ReferencedObject*>(client.getEffectSystem()));
    EXPECT_TRUE(harness.services.calls().empty());

    ASSERT_TRUE(harness.start());
    EXPECT_EQ(client.getDevice(), harness.device.get());
    EXPECT_EQ(client.getMainWindow(), &harness.window);
    EXPECT_EQ(client.getServerAccess(), &harness.game);
    EXPECT_TRUE(client.getUserOptions()->isReady());
    EXPECT_TRUE(client.getControlConfig()->isReady());
    EXPECT_TRUE(client.getClientConfig()->isReady());
    EXPECT_TRUE(client.getSimulation()->initialised());
    EXPECT_EQ(client.getSimulation()->timer()->speedIndex(), Client::Simulation::kNormalSpeed);
    ASSERT_NE(client.getMotionManager(), nullptr);
    ASSERT_NE(client.getSimulationMotionManager(), nullptr);
    EXPECT_NE(client.shaderCache(), nullptr);
    EXPECT_EQ(client.getMissionTexts()->owner(), &client);
    EXPECT_EQ(client.getStateMgr()->owner(), &client);
    EXPECT_TRUE(inOrder(harness.services.calls(),
                        {"MissionTextRegistry::registerTexts", "UiProxySet::prepareGameProxy"}));
    EXPECT_EQ(client.getUiProxies()->game().client(), &client) << "the game proxy is connected";
    // The GUI's start-up made its record: the client and the input handler for the window.
    EXPECT_EQ(client.getGuiHost()->client, &client);
    EXPECT_NE(client.getGuiHost()->inputHandler(), nullptr);
    // The lobby client took its console utility from the platform.
    EXPECT_NE(client.getPlatform()->getConsoleUtility(), nullptr);
    // inOrder() accepts repeated entries, so the count is checked separately: creation is called
    // many times over, yet the texts may be registered only once.
    EXPECT_EQ(harness.services.matching("MissionTextRegistry::registerTexts").size(), 1u);

    // From the boot state (a front-end state) the main menu is queued.
    EXPECT_EQ(client.getStateMgr()->stateQueue(), std::vector<std::uint32_t>{StateMgr::kMainMenu});
    // Once made, the client answers at once and queues nothing again.
    harness.services.clear();
    EXPECT_TRUE(harness.createOnce());
    EXPECT_EQ(client.getStateMgr()->stateQueue(), std::vector<std::uint32_t>{StateMgr::kMainMenu});
    EXPECT_TRUE(client.getViewMgr()->isInitialised());
}

// On the bundled asset sources the start waits for the asset database, which then holds the
// fallback asset with its mesh group; a working folder without any asset data starts as well,
// its database empty.
TEST(ClientStartTest, TheStartLoadsTheAssetDatabase)
{
    {
        // The text sources of data/ and the binaries the build writes for them, as scripts/run
        // lays them out.
        const auto built = [](const std::string& relative) {
            // Reads the file as raw bytes and pairs them with the relative path, the form in which
            // the harness takes its files. Binary mode keeps line-end bytes unchanged. A file that
            // cannot be opened gives an empty string here, and the trouble shows only in the mesh
            // checks further down.
            std::ifstream in(std::string(MERCHANT_BINARY_DIR) + "/data/" + relative, std::ios::binary);
            return std::pair<std::string, std::string>(
                relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        };
        ClientHarness harness({ClientHarness::bundled("assets/invalid.xml"),
                               ClientHarness::bundled("assets/particle.xml"), built("meshes/invalid.mesh"),
                               built("meshes/invalid.pick"), built("vertexbuffers/invalid_cube_0.vbuf"),
                               built("indexbuffers/invalid_cube_0.ibuf")});
        ASSERT_TRUE(harness.start());
        Components::AssetDatabase* assets = harness.client->getAssetDatabase();
        ASSERT_NE(assets, nullptr);
        EXPECT_TRUE(assets->load());
        EXPECT_EQ(assets->assetCount(), 3u) << "the two and the harness's world map";
        const Core::RefPtr<Components::Asset> invalid = assets->asset("invalid");
        ASSERT_TRUE(invalid);
        EXPECT_STREQ(invalid->name(), "invalid");
        ASSERT_EQ(invalid->meshGroups.size(), 1u);
        EXPECT_STREQ(invalid->meshGroups[0].name, "invalid");
        ASSERT_EQ(invalid->meshGroups[0].meshes.size(), 2u);
        // A mesh keeps the hash of its file's path instead of the path, so the expected value is
        // hashed from the absolute path with its leading slash and the starting value 0.
        EXPECT_EQ(invalid->meshGroups[0].meshes[0].file, Core::hashString(0, "/meshes/invalid.mesh"));
        const auto& cube = invalid->meshGroups[0].meshes[0].meshData;
        ASSERT_TRUE(cube) << "the fallback's cube is read";
        ASSERT_EQ(cube->nodes.size(), 1u);
        ASSERT_EQ(cube->nodes[0].geometries.size(), 1u);
        // Geometry belongs to the device it was made on, so this shows that the start handed the
        // harness's device to the loading of the meshes.
        EXPECT_EQ(cube->nodes[0].geometries[0].mesh->device(), harness.device.get());
    }
    {
        // The first harness ends with its block before this one is made. Both work on shared
        // instances such as the file system root, so the files of the first must be gone for the
        // count of 1 to mean anything.
        ClientHarness harness;
        ASSERT_TRUE(harness.start());
        Components::AssetDatabase* assets = harness.client->getAssetDatabase();
        ASSERT_NE(assets, nullptr);
        EXPECT_TRUE(assets->load());
        EXPECT_EQ(assets->assetCount(), 1u) << "only the world map the start needs";
        EXPECT_FALSE(assets->asset("invalid")) << "no fallback to give";
    }
}

// On the bundled effect sources the start loads every effect and the settings; the frames then
// configure the particle manager and step it with the client time, unless the player's particle
// option switches the effects off.
TEST(ClientStartTest, TheStartLoadsTheBundledEffectsAndEveryFrameStepsThem)
{
    ClientHarness harness({ClientHarness::bundled("effects/smoke.effect.xml"),
                           ClientHarness::bundled("effects/fire.effect.xml"),
                           ClientHarness::bundled("ini/effects.ini")});
    // The converter has to be in place before start(), which loads the effects. The harness
    // already has its files by now, so the rescan lets the provider go over them again with the
    // new converter known.
    Core::FsConversionProvider* conversions = Core::FsRoot::instance()->conversionProvider();
    Core::FsConversionProvider::addConverter(Core::makeRef<Components::ConvertEffect>().get(), conversions);
    Core::FsConversionProvider::rescan(conversions);
    ASSERT_TRUE(harness.start());
    Components::EffectSystem* effects = harness.client->getEffectSystem();
    ASSERT_NE(effects, nullptr);
    Render::ParticleSystemMgr& particles = *effects->particleMgr();
    // Two conditions have to meet: no effect is still pending, and the manager is configured. The
    // frame is drawn inside the condition because the configuring is done by frames; waiting
    // without drawing would never get there.
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            harness.frame();
            return effects->dataMgr()->pendingCount() == 0 && particles.configured() != 0;
        },
        "the effects loaded and the manager configured"));
    EXPECT_TRUE(Components::EffectSystem::effectsOn());
    EXPECT_EQ(particles.particleBudget(), 20000u);
    const auto* smokeData = effects->dataMgr()->particleData(Core::hashString(0, "smoke"));
    ASSERT_NE(smokeData, nullptr);
    EXPECT_EQ(smokeData->loaded, 1);
    EXPECT_EQ(smokeData->system.name, "smoke");
    const auto* fireData = effects->dataMgr()->particleData(Core::hashString(0, "fire"));
    ASSERT_NE(fireData, nullptr);
    EXPECT_EQ(fireData->loaded, 1);

    const Core::RefPtr<Render::ParticleSystem> smoke =
        effects->createParticleSystem(Core::hashString(0, "smoke"), harness.device.get(), false);
    ASSERT_TRUE(smoke);
    effects->buildParticleSystem(*smoke, Core::hashString(0, "smoke"), anim::Transform(), 1);
    // The client time moves first and the frame then hands the step to the particles. Half a
    // second is enough for the smoke to hold at least one particle.
    harness.advance(0.5f);
    harness.frame();
    const std::size_t afterHalfASecond = smoke->particleCount();
    EXPECT_GT(afterHalfASecond, 0u) << "the frame stepped the system by the client time";

    // The player switches particles off: the options' change reaches the effects switch.
    harness.client->getUserOptions()->current.values.video.particles = false;
    // The option is written before the message is posted, and the message is handled in the frame
    // that follows. All three steps are needed in this order for the switch to show the new value.
    harness.client->getMessageQueue()->post(*Core::makeRef<Core::Message>(Client::UserOptions::kOptionsChangedId));
    harness.frame();
    EXPECT_FALSE(Components::EffectSystem::effectsOn());
    // Counted after the frame that switched the effects off, so nothing that frame did can be
    // mistaken for a later step. The next half second must leave exactly this number.
    const std::size_t held = smoke->particleCount();
    harness.advance(0.5f);
    harness.frame();
    EXPECT_EQ(smoke->particleCount(), held) << "nothing advances while the effects are off";

    // The switch is asked on the class and not on an object, so it is turned on again here, which
    // also keeps the off state from reaching tests that run later in the same process.
    harness.client->getUserOptions()->current.values.video.particles = true;
    harness.client->getMessageQueue()->post(*Core::makeRef<Core::Message>(Client::UserOptions::kOptionsChangedId));
    harness.frame();
    EXPECT_TRUE(Components::EffectSystem::effectsOn());
}

TEST(ClientStartTest, BothMotionManagersReadTheBundledAnimationList)
{
    ClientHarness harness({ClientHarness::bundled("ini/animationlist.xml")});
    ASSERT_TRUE(harness.start());
    // The view and the simulation have a manager each and both read the list for themselves, so
    // the same checks run on the two. The last line of the test makes sure that they really are
    // two objects.
    for (Components::MotionManager* motion :
         {harness.client->getMotionManager(), harness.client->getSimulationMotionManager()}) {
        ASSERT_NE(motion, nullptr);
        EXPECT_TRUE(motion->load(false));
        ASSERT_FALSE(motion->entries().empty());
        // Entries are found by the hash of the clip's absolute path, in lower case and with its
        // leading slash.
        const Components::AnimationListEntry* walk =
            motion->entry(Core::hashString(0, "/animations/citizen_walk.anim"));
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->slices, 4) << "a second's walk in four slices";
    }
    EXPECT_NE(harness.client->getMotionManager(), harness.client->getSimulationMotionManager());
}

// The client's start on the bundled world map: the view manager places every town of the world
// at its node of the generated mesh.
TEST(ClientStartTest, TheViewManagerPlacesEveryTownFromTheGeneratedWorldMap)
{
    std::vector<std::pair<unsigned, unsigned>> cells;
    {
        std::ifstream list(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/townlist.ini");
        std::string line;
        unsigned index = 0;
        unsigned x = 0;
        unsigned y = 0;
        while (std::getline(list, line)) {
            // Only lines with all three numbers count, so headings and remarks in the list are
            // passed over. "Town3 = 10,20" gives the cell 10, 20. The town's number is read but
            // not used: cells are kept in the order of the file, which therefore has to list the
            // towns in the order the view manager numbers them.
            if (std::sscanf(line.c_str(), "Town%u = %u,%u", &index, &x, &y) == 3) {
                cells.emplace_back(x, y);
            }
        }
    }
    // Without this check an unreadable or empty list would leave the comparing loop with nothing
    // to do, and the test would pass for no reason.
    ASSERT_FALSE(cells.empty());
    const auto built = [](const std::string& relative) {
        std::ifstream in(std::string(MERCHANT_BINARY_DIR) + "/data/" + relative, std::ios::binary);
        return std::pair<std::string, std::string>(
            relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    // The bundled asset and the generated mesh stand in for the harness's own world map.
    ClientHarness harness({ClientHarness::bundled("assets/worldmapasset.xml"), built("meshes/worldmap.mesh")});
    // Gives the rules as many towns as the list has. This must come before start(), because the
    // view manager places the towns while the client starts.
    harness.ruleTables->towns.resize(cells.size());
    ASSERT_TRUE(harness.start());
    const Client::ViewMgr& views = *harness.client->getViewMgr();
    ASSERT_TRUE(views.isInitialised());
    ASSERT_EQ(views.townPositions().size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Render::Vector4& at = views.townPositions()[i];
        // A cell is two units wide, and the map's second axis runs towards negative z: the cell
        // 10, 20 stands at x 20, y 1, z -40. Doubling whole numbers of this size is exact in a
        // float, so plain equality is enough.
        EXPECT_EQ(at.x, 2.0f * static_cast<float>(cells[i].first)) << i;
        EXPECT_EQ(at.y, 1.0f) << i;
        EXPECT_EQ(at.z, -2.0f * static_cast<float>(cells[i].second)) << i;
        EXPECT_EQ(at.w, 1.0f) << i;
    }
}

// The generated figures on the bundled data: their assets, render meshes, skeletons and clips
// as scripts/run lays them out. Both motion managers hand a figure's units to a shared player of
// its idle clip; its skeleton fits every clip of its motions, each as long as the animation list
// says; and a skeleton of its own plays with every bone driving a node of the render mesh.
TEST(ClientStartTest, TheGeneratedRigsLoadThroughBothMotionManagers)
{
    // Checks that the file can be opened, so a generated file that is absent is reported by its
    // path instead of turning up later as a rig that does not load.
    const auto built = [](const std::string& relative) {
        std::ifstream in(std::string(MERCHANT_BINARY_DIR) + "/data/" + relative, std::ios::binary);
        EXPECT_TRUE(in.good()) << relative;
        return std::pair<std::string, std::string>(
            relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    TestSupport::FolderFiles files = {ClientHarness::bundled("ini/animationlist.xml")};
    const char* const rigs[] = {"citizen", "animal"};
    // Each figure draws in four sections (a person's skin, hair, clothing and legwear; an
    // animal's coat, head, legs and tail), each a geometry of its own.
    constexpr std::uint32_t kSections = 4;
    // The loop variable is a std::string and not a const char*, because the paths below are built
    // by adding literals to it.
    for (const std::string name : rigs) {
        files.push_back(ClientHarness::bundled("assets/" + name + ".xml"));
        files.push_back(built("meshes/" + name + ".mesh"));
        for (std::uint32_t section = 0; section < kSections; ++section) {
            // For the citizen the stems run from citizen_figure_0 to citizen_figure_3, each with a
            // vertex buffer and an index buffer. The names must match those the mesh refers to.
            const std::string stem = name + "_figure_" + std::to_string(section);
            files.push_back(built("vertexbuffers/" + stem + ".vbuf"));
            files.push_back(built("indexbuffers/" + stem + ".ibuf"));
        }
        files.push_back(built("animations/" + name + ".skel"));
    }
    // The two figures differ in their motions: the citizen has three clips and the animal two,
    // without a run. A clip added to a motion graph needs its name here too, or the wait for the
    // loaded clips below cannot succeed.
    for (const char* clip : {"citizen_idle", "citizen_walk", "citizen_run", "animal_idle", "animal_walk"}) {
        files.push_back(built(std::string("animations/") + clip + ".anim"));
    }
    ClientHarness harness(files);
    ASSERT_TRUE(harness.start());
    Components::AssetDatabase* assets = harness.client->getAssetDatabase();
    ASSERT_TRUE(assets->load());
    Components::MotionManager* const managers[] = {harness.client->getMotionManager(),
                                                    harness.client->getSimulationMotionManager()};
    auto container = Core::makeRef<Components::Container>();
    kit::Rand15 random;
    // Every object in the container gets an id of its own. Each rig uses three, two for the shared
    // skeletons and one for its own: 1 to 3 for the citizen, 4 to 6 for the animal.
    std::uint32_t id = 1;
    // Declared outside the loop because both rigs live in the same container, whose time would
    // otherwise jump back at the second rig.
    float time = 0.0f;
    for (const char* rig : rigs) {
        const Core::RefPtr<Components::Asset> asset = assets->asset(rig);
        ASSERT_TRUE(asset) << rig;
        ASSERT_EQ(asset->motionGraphs.size(), 1u);
        const Components::MotionGraph& graph = asset->motionGraphs[0];
        ASSERT_EQ(graph.skeletons.size(), 1u);

        std::vector<Components::MmAnimation*> players;
        for (Components::MotionManager* motion : managers) {
            Components::Object* object = container->create(id++);
            const auto renderable = Components::createRenderMeshComponent(asset->meshGroups[0], harness.device.get());
            ASSERT_TRUE(renderable) << rig;
            ASSERT_EQ(renderable->unitCount(), kSections) << rig;
            ASSERT_EQ(renderable->skinCount(), kSections) << "one skin a section";
            // The render mesh joins the object before the skeleton component does, since
            // bindRenderable() below has to find it there.
            object->addInterface(renderable.get());
            const auto shared = Core::makeRef<Components::SharedSkeletonComponent>(*asset, motion);
            object->addInterface(shared.get());
            ASSERT_TRUE(shared->bindRenderable());
            EXPECT_EQ(shared->currentAnimation(), graph.nodes[0].animations[0].animation) << "idle first";
            // Once bound, the object's own render mesh is hidden; its units now belong to the
            // shared player, which playerOf() finds by the unit.
            EXPECT_TRUE(renderable->isHidden());
            players.push_back(motion->playerOf(renderable->unit(0)));
            ASSERT_NE(players.back(), nullptr);
        }
        EXPECT_NE(players[0], players[1]) << "each manager has players of its own";

        Components::KitResource skeletonFile(graph.skeletons[0]);
        // Gathers the clips of all the graph's nodes, since the skeleton has to fit each of them
        // and not just the idle one. A clip used by two nodes is listed, and checked, twice.
        std::vector<Components::KitResource> clips;
        for (const Components::MotionNode& node : graph.nodes) {
            for (const Components::MotionAnimation& animation : node.animations) {
                clips.emplace_back(animation.animation);
            }
        }
        // Loading goes on while frames are drawn, so the condition draws one on each try and then
        // asks for the skeleton and all clips together.
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                harness.frame();
                return skeletonFile.isLoaded() &&
                       std::all_of(clips.begin(), clips.end(), [](const auto& clip) { return clip.isLoaded(); });
            },
            "the rig's skeleton and clips loaded"));
        // That loading has ended does not by itself promise content, so the container and what is
        // taken from it are asserted before they are used.
        ASSERT_NE(skeletonFile.container(), nullptr);
        const anim::Skeleton* skeleton = skeletonFile.container()->firstSkeleton();
        ASSERT_NE(skeleton, nullptr);
        for (Components::KitResource& clip : clips) {
            ASSERT_NE(clip.container(), nullptr);
            ASSERT_NE(clip.container()->firstBinding(), nullptr);
            EXPECT_TRUE(clip.container()->firstBinding()->fitsSkeleton(*skeleton));
            for (Components::MotionManager* motion : managers) {
                const Components::AnimationListEntry* listed = motion->entry(clip.id());
                ASSERT_NE(listed, nullptr) << "every clip is in the animation list";
                // The length in the clip and the length in the list come from two different files,
                // so they are compared with the small tolerance for floats instead of exactly.
                EXPECT_FLOAT_EQ(clip.container()->duration(), listed->length);
            }
        }

        Components::Object* object = container->create(id++);
        const auto renderable = Components::createRenderMeshComponent(asset->meshGroups[0], harness.device.get());
        ASSERT_TRUE(renderable);
        object->addInterface(renderable.get());
        // Unlike the shared component above, this one takes a random generator and no motion
        // manager, and it plays on the object itself. It therefore advances only when the
        // container is updated.
        const auto own = Core::makeRef<Components::SkeletonComponent>(*asset, random);
        object->addInterface(own.get());
        ASSERT_TRUE(own->bindRenderable());
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                harness.frame();
                // Each try moves the container's time on by 0.05 seconds. The control stays null
                // until the component has begun to play, so the frame and the update both have to
                // be repeated.
                container->update(time += 0.05f);
                return own->control() != nullptr;
            },
            "the rig's own skeleton plays"));
        ASSERT_EQ(own->boneToNode().size(), static_cast<std::size_t>(skeleton->boneCount()));
        // The map must hold one entry for each bone, and 0 is refused as well as negative values:
        // a bone tied to the first node would move the whole figure and not a part below it.
        for (const std::int32_t node : own->boneToNode()) {
            EXPECT_GE(node, 1) << "every bone drives its node, below the skinned figure";
        }
    }
    // The objects hold render meshes made on the harness's device and units handed to its motion
    // managers, so they are released while the harness is still there.
    container->clear();
}

TEST(ClientStartTest, CreatingTheClientLeavesAnyStateForTheMainMenu)
{
    ClientHarness harness;
    ASSERT_TRUE(harness.start());
    StateMgr& states = *harness.client->getStateMgr();
    // The start only queues the main menu; it takes a frame for the state manager to enter it and
    // leave the queue empty. The cases below start from there.
    harness.frame();
    ASSERT_EQ(states.currentState(), StateMgr::kMainMenu);
    ASSERT_TRUE(states.stateQueue().empty());

    // In the main menu: nothing.
    EXPECT_TRUE(harness.createOnce());
    EXPECT_TRUE(states.stateQueue().empty());

    // While a game starts (a transition): the queue is replaced, forced, by leaving the game.
    ASSERT_TRUE(states.requestState(StateMgr::kSeaMap));
    harness.frame();
    // Asking for the sea map leads through the state that prepares the game, and this frame gets
    // just that far. Creation called at this moment has to break off a change that is still under
    // way.
    ASSERT_EQ(states.currentState(), StateMgr::kInitGame);
    EXPECT_TRUE(harness.createOnce());
    EXPECT_TRUE(states.forced());
    EXPECT_EQ(states.stateQueue(), (std::vector<std::uint32_t>{StateMgr::kLeaveGame, StateMgr::kMainMenu}));

    // Inside a game: leave it, then the main menu.
    states.clearStateQueue();
    // Pushing the state directly skips the preparing state that requestState() went through above,
    // so one frame is enough to be inside the game.
    states.pushState(StateMgr::kSeaMap);
    harness.frame();
    ASSERT_EQ(states.currentState(), StateMgr::kSeaMap);
    // The case before set the flag, so it is cleared here; otherwise the check after the call
    // could not tell an old value from a new one.
    states.setForced(false);
    EXPECT_TRUE(harness.createOnce());
    EXPECT_FALSE(states.forced());
    EXPECT_EQ(states.stateQueue(), (std::vector<std::uint32_t>{StateMgr::kLeaveGame, StateMgr::kMainMenu}));

    // Leaving the game takes the client simulation's world apart.
    auto world = Core::makeRef<Database::World>();
    harness.client->getSimulation()->setWorld(world.get());
    // Confirms that there is a world to take apart; without it the null checked after the frame
    // would prove nothing. The next frame enters the first state of the queue, which is the one
    // that leaves the game.
    ASSERT_TRUE(harness.client->getSimulation()->worldReady());
    harness.frame();
    ASSERT_EQ(states.currentState(), StateMgr::kLeaveGame);
    EXPECT_EQ(harness.client->getSimulation()->world(), nullptr);
    EXPECT_FALSE(harness.client->getSimulation()->worldReady());
}

TEST(ClientFrameTest, TheFrameRunsItsPartsInOrderAndDrawsOnTheDevice)
{
    ClientHarness harness;
    ASSERT_TRUE(harness.start());
    harness.frame();
    harness.services.clear();
    // Time moves by a quarter of a second between the two frames, so a part that kept the time of
    // the frame before would fail the comparisons. They are exact because the same value is handed
    // on and not worked out anew.
    harness.advance(0.25f);
    harness.frame();
    EXPECT_EQ(harness.client->getTimeInfo()->seconds, harness.time.seconds);
    EXPECT_EQ(harness.client->getUiProxies()->townInfo().time(), harness.time.seconds)
        << "the UI proxies ran with the client time";
    // The GUI's step is measured from the time of its last update.
    EXPECT_EQ(harness.client->getGuiHost()->lastTime, harness.time.seconds);
}

TEST(ClientFrameTest, TheFrameSleepsOnlyWhileTheWindowIsInTheBackground)
{
    ClientHarness harness;
    ASSERT_TRUE(harness.start());
    std::vector<std::uint32_t> sleeps;
    // Takes the place of the real sleep, so the test does not wait and can see both the number of
    // sleeps and their length.
    harness.client->setBackgroundSleep([&sleeps](std::uint32_t ms) { sleeps.push_back(ms); });
    window::RecordingWindowSystem system;
    // The recording system is a local object, so the earlier one has to be put back before the
    // test ends. The checks in between are EXPECT and not ASSERT for that reason: a failed ASSERT
    // would return at once and leave a pointer to a dead object installed.
    window::WindowSystem* previous = window::setWindowSystem(&system);

    harness.client->draw();
    EXPECT_TRUE(sleeps.empty());
    system.setForeground(false);
    harness.client->draw();
    // One frame in the background gives one sleep of 5 milliseconds; the frame in the foreground
    // before it added none.
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{5}));

    window::setWindowSystem(previous);
}

TEST(ClientFrameTest, RealTimeEventsRunWhenDueAndARepeatedOneComesAfterThoseDueWithIt)
{
    // An event that writes down its runs. What run() returns is the time at which it is due again,
    // and 0 means that it is finished and can be released.
    struct Recorded : Shared::RtEvent<Client::ClientData> {
        Recorded(float due, std::string name, float again, std::vector<std::string>& runs)
            : RtEvent(due), name(std::move(name)), again(again), runs(runs)
        {
        }
        float run(Client::ClientData&, float now) override
        {
            // Times are written in tenths as whole numbers, so a run at 3.5 by the event "other"
            // reads "other@35" and no float has to be printed.
            runs.push_back(name + "@" + std::to_string(static_cast<int>(now * 10.0f)));
            // The repeat happens once. "repeat" runs at 1.0 and returns 1.0 + 2.5 = 3.5; its
            // interval is then cleared, so the run at 3.5 returns 0.
            const float next = again > 0.0f ? now + again : 0.0f;
            again = 0.0f;
            return next;
        }
        std::string name;
        float again;
        std::vector<std::string>& runs;
    };
    ClientHarness harness;
    Client::RtEventList& list = *harness.client->getRtEvents();
    std::vector<std::string> runs;
    // adopt() takes over the reference that the new object starts with, so the list becomes its
    // owner and the test has nothing to delete.
    list.insert(Core::RefPtr<Client::RtEventList::Event>::adopt(new Recorded(1.0f, "repeat", 2.5f, runs)));
    list.insert(Core::RefPtr<Client::RtEventList::Event>::adopt(new Recorded(3.5f, "other", 0.0f, runs)));
    list.insert(Core::RefPtr<Client::RtEventList::Event>::adopt(new Recorded(9.0f, "late", 0.0f, runs)));

    Data::runRealTimeEvents(list, 0.5f);
    EXPECT_TRUE(runs.empty());
    // An event is due when the time reaches its due time exactly: 1.0 runs the event set for 1.0,
    // where 0.5 ran nothing.
    Data::runRealTimeEvents(list, 1.0f);
    EXPECT_EQ(runs, std::vector<std::string>{"repeat@10"});
    EXPECT_EQ(list.now(), 1.0f);
    // Two events are now due at 3.5. "other" was in the list with that time first, and "repeat"
    // was put back behind it after its run at 1.0, so "other" runs first.
    Data::runRealTimeEvents(list, 3.5f);
    EXPECT_EQ(runs, (std::vector<std::string>{"repeat@10", "other@35", "repeat@35"}));
    ASSERT_NE(list.head(), nullptr);
    EXPECT_EQ(list.head()->dueTime(), 9.0f) << "the finished events are released";
}

TEST(ClientDisplayTest, ModesAreFittedToTheBoundsAndToTheDevicesModes)
{
    ClientHarness harness;
    // The modes the device will report for this format. Each is written as width, height, rate and
    // format, unlike the requests below, which put the format third, then the flags, then the
    // rate.
    d3d::script().modes[D3DFMT_X8R8G8B8] = {
        {800, 600, 60, D3DFMT_X8R8G8B8},   {1024, 768, 60, D3DFMT_X8R8G8B8}, {1600, 900, 60, D3DFMT_X8R8G8B8},
        {1920, 1080, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 75, D3DFMT_X8R8G8B8},
    };
    // The expected sizes below rest on a desktop of 1920 x 1080 at 60, so this is asserted first.
    const Render::DisplayMode desktop = harness.device->getDesktopMode();
    ASSERT_EQ(desktop.width, 1920u);
    ASSERT_EQ(desktop.refreshRate, 60u);
    struct Case {
        const char* what;
        Render::DisplayMode request;
        bool fullScreen;
        std::uint32_t width;
        std::uint32_t height;
        std::uint16_t refresh;
    };
    const std::uint32_t any = Data::kDesktopSize;
    // In a window, sizes are held between 640 x 480 and the desktop: 3000 x 300 becomes 1920 x
    // 480. In full screen the result is a mode of the device that fits inside the request: for
    // 1280 x 1024, 1600 x 900 is too wide and 1024 x 768 is taken. If none fits, as for 700 x 500,
    // the desktop's mode is used. The desktop mark in the width alone replaces the height and the
    // rate as well.
    const Case cases[] = {
        {"windowed too wide and too low", {3000, 300, desktop.format, 1, 60}, false, 1920, 480, 60},
        {"windowed too small", {320, 200, desktop.format, 0, 60}, false, 640, 480, 60},
        {"the desktop's rate", {1024, 768, desktop.format, 0, Data::kDesktopRefresh}, false, 1024, 768, 60},
        {"the desktop's size", {any, 768, desktop.format, 1, 50}, false, 1920, 1080, 60},
        {"full screen above every mode: the largest", {2560, 1600, desktop.format, 0, 60}, true, 1920, 1080, 60},
        {"an equal size with the rate asked for", {1920, 1080, desktop.format, 0, 75}, true, 1920, 1080, 75},
        {"between two modes", {1280, 1024, desktop.format, 0, 60}, true, 1024, 768, 60},
        {"below every mode: the desktop's", {700, 500, desktop.format, 0, 60}, true, 1920, 1080, 60},
    };
    for (const Case& c : cases) {
        const Render::DisplayMode fitted = Data::fitDisplayMode(*harness.device, c.request, c.fullScreen);
        EXPECT_EQ(fitted.width, c.width) << c.what;
        EXPECT_EQ(fitted.height, c.height) << c.what;
        EXPECT_EQ(fitted.refreshRate, c.refresh) << c.what;
        // Two of the requests carry the flags 1, so a fit that returned the flags of a device mode
        // or of the desktop would be noticed.
        EXPECT_EQ(fitted.flags, c.request.flags) << c.what << ": the request's flags are kept";
    }

    // A taller mode replaces a wider one that came before it.
    d3d::script().modes[D3DFMT_X8R8G8B8] = {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    // Both modes fit into 1280 x 800, and 1280 x 720 even has more pixels, but the height decides:
    // 768 is above 720.
    const Render::DisplayMode fitted = Data::fitDisplayMode(*harness.device, {1280, 800, desktop.format, 0, 60}, true);
    EXPECT_EQ(fitted.width, 1024u);
    EXPECT_EQ(fitted.height, 768u);
}

TEST(ClientDisplayTest, TheStartFitsTheStoredModesIntoTheOptionsAndTheDevice)
{
    ClientHarness harness(TestSupport::FolderFiles{{"ini/options.ini", "[Video]\nWindowedWidth = 3000\nWindowedHeight = 300\n"
                                               "FullscreenWidth = 5000\nFullscreenHeight = 4000\nFullscreen = 0\n"}});
    // Set before start(), which does the fitting. The stored 5000 x 4000 is larger than both modes
    // and ends at the larger one, 1600 x 900. The windowed 3000 x 300 is held to the desktop's
    // width and the least height, 1920 x 480. The results are checked in the options and on the
    // device, which have to agree.
    d3d::script().modes[D3DFMT_X8R8G8B8] = {{1280, 720, 60, D3DFMT_X8R8G8B8}, {1600, 900, 60, D3DFMT_X8R8G8B8}};
    ASSERT_TRUE(harness.start());
    const Client::OptionValues::Video& video = harness.client->getUserOptions()->current.values.video;
    EXPECT_EQ(video.windowedWidth, 1920);
    EXPECT_EQ(video.windowedHeight, 480);
    EXPECT_EQ(video.windowedRate, 0);
    EXPECT_EQ(harness.device->getWindowedMode().width, 1920u);
    EXPECT_EQ(harness.device->getWindowedMode().height, 480u);
    EXPECT_EQ(video.fullScreenWidth, 1600);
    EXPECT_EQ(video.fullScreenHeight, 900);
    EXPECT_EQ(harness.device->getFullscreenMode().width, 1600u);
}

TEST(ClientRenderTargetTest, TheDetailLevelSetsTheDepthStencilTheTextureReductionAndTheLinkedSet)
{
    // Every target file has a length of its own, from 32 to 36 bytes, so the size read through a
    // link tells which file it leads to.
    ClientHarness harness({{"rendertarget/02/mirror.rt", std::string(32, 'a')},
                           {"rendertarget/02/shadowds.rt", std::string(33, 'b')},
                           {"rendertarget/02/notes.txt", "not a target"},
                           {"rendertarget/04/mirror.rt", std::string(34, 'c')},
                           {"rendertarget/00/mirror.rt", std::string(35, 'd')},
                           {"rendertarget/shadowds.rt", std::string(36, 'e')}});
    ASSERT_TRUE(harness.start());
    Data& client = *harness.client;
    // A reference into the live options: assigning to it is all that a change of the level needs
    // before createRenderTargets() reads it.
    int& details = client.getUserOptions()->current.values.townView.details;

    // Begins at a known level, so that going to 3 is a real change. A call that finds the level
    // unchanged does no work, as shown further down.
    details = 1;
    client.createRenderTargets();
    ASSERT_EQ(client.renderTargetLevel(), 1);
    details = 3;
    client.createRenderTargets();
    EXPECT_EQ(client.renderTargetLevel(), 3);
    EXPECT_EQ(Render::MirrorCamera::backBufferWidth(), 1024u);
    EXPECT_EQ(Render::MirrorCamera::backBufferHeight(), 1024u);
    EXPECT_EQ(harness.device->textureDetail(), 1u);
    const Core::FsNode* mirror = node("/rendertarget/mirror.rt");
    const Core::FsNode* shadow = node("/rendertarget/shadowds.rt");
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(shadow, nullptr);
    // At level 3 the set is the folder 02. The plain folder has no mirror.rt of its own, so this
    // node can come only from the link provider, while shadowds.rt also existed there with 36
    // bytes and now reads 33.
    EXPECT_EQ(mirror->provider(), static_cast<Core::FsProvider*>(client.softLinks()));
    EXPECT_EQ(fileSize(mirror), 32u) << "links the set's file";
    EXPECT_EQ(fileSize(shadow), 33u) << "replaces the file of the same name";
    EXPECT_EQ(node("/rendertarget/notes.txt"), nullptr);

    // The same level again does nothing.
    Render::MirrorCamera::setBackBufferSize(1, 1);
    // The size 1 x 1 is a marker that no level sets. Had the call done its work again, it would
    // have put 1024 back.
    client.createRenderTargets();
    EXPECT_EQ(Render::MirrorCamera::backBufferWidth(), 1u);

    // A level beyond the table takes its last row; the links of the old set go.
    details = 9;
    // Level 9 is brought down to 5, whose set is the folder 04, so the mirror now reads 34 bytes.
    // That folder has no shadowds.rt, and the plain file that the earlier link replaced does not
    // come back either.
    client.createRenderTargets();
    EXPECT_EQ(client.renderTargetLevel(), 5);
    EXPECT_EQ(Render::MirrorCamera::backBufferWidth(), 2048u);
    EXPECT_EQ(Render::MirrorCamera::backBufferHeight(), 2048u);
    EXPECT_EQ(harness.device->textureDetail(), 0u);
    EXPECT_EQ(fileSize(node("/rendertarget/mirror.rt")), 34u);
    EXPECT_EQ(node("/rendertarget/shadowds.rt"), nullptr);

    // Below the table: its first row. The options' message asks for the level too.
    details = -4;
    const auto changed = Core::makeRef<Core::Message>(Data::kRenderTargetsChangedId);
    // Here createRenderTargets() is not called directly: the posted message brings the client to
    // it during the next frame. Level -4 becomes 0, with the folder 00 and its mirror of 35 bytes.
    client.getMessageQueue()->post(*changed);
    harness.frame();
    EXPECT_EQ(client.renderTargetLevel(), 0);
    EXPECT_EQ(Render::MirrorCamera::backBufferWidth(), 512u);
    EXPECT_EQ(fileSize(node("/rendertarget/mirror.rt")), 35u);
}

TEST(ClientBootScreenTest, TheBootImageIsLinkedAsTheLogoAndDrawnUntilTheClientIsReady)
{
    const std::string german = "[Language]\nLanguage = deDE\n";
    {
        // Each case has its own block, so its harness and the logo link it made are gone before
        // the next begins. The language deDE leads to the folder dede, since the name is turned to
        // lower case for the path.
        ClientHarness harness(TestSupport::FolderFiles{{"ini/options.ini", german}});
        ASSERT_TRUE(harness.start());
        ASSERT_NE(harness.client->bootScreen(), nullptr);
        const Core::FsNode* logo = node("/vl_logo.dds");
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->provider(), static_cast<Core::FsProvider*>(harness.client->softLinks()));
        EXPECT_EQ(fileSize(logo), fileSize(node("/ui/locale/dede/vl_bootup.dds")));
    }
    {
        // The image under the boot-screen prefix comes first.
        ClientHarness harness({{"ini/options.ini", german}, {"ui/bootscreen/dede.dds", "DDS tiny"}});
        // Hashing the prefix and carrying that value on into the file name gives the hash of the
        // whole path. The client can therefore look the image up by prefix and language without
        // building the path.
        ASSERT_EQ(Core::hashString(Core::hashString(0, Data::kBootImagePrefix), "dede.dds"),
                  node("/ui/bootscreen/dede.dds")->pathHash());
        ASSERT_TRUE(harness.start());
        // The 8 bytes are the length of "DDS tiny", so the link leads to the image of this test
        // and not to the one in the locale folder.
        EXPECT_EQ(fileSize(node("/vl_logo.dds")), 8u);
    }
    {
        // A language without an image: no boot screen.
        ClientHarness harness(TestSupport::FolderFiles{{".user/options.cfg", "[Language]\nLanguage = enUS\n"}});
        ASSERT_TRUE(harness.start());
        EXPECT_EQ(harness.client->bootScreen(), nullptr);
        EXPECT_EQ(node("/vl_logo.dds"), nullptr);
    }
    {
        // Building archives: none either.
        ClientHarness harness(TestSupport::FolderFiles{{"ini/options.ini", german}});
        // Set after the harness is built and before start(), which makes the choice about the boot
        // screen. The language is the German one of the first case, so only this key can be the
        // cause of the difference.
        ClientHarness::setApplicationKey(Core::Registry::kBuildArchives, 1);
        ASSERT_TRUE(harness.start());
        EXPECT_EQ(harness.client->bootScreen(), nullptr);
        EXPECT_EQ(node("/vl_logo.dds"), nullptr);
    }
}

TEST(ClientBootScreenTest, TheStartWaitsForTheBootImageButNotForEver)
{
    const TestSupport::FolderFiles german{{"ini/options.ini", "[Language]\nLanguage = deDE\n"}};
    // The image shows in the frames the program draws meanwhile (the window test sees it); where
    // no frame shows it, the start goes on after the boot screen's frames all the same.
    {
        ClientHarness harness(german);
        // Counts from 1 because the call that returns true ends the loop without the increment:
        // after three false answers and a true one, calls is 4.
        std::uint32_t calls = 1;
        for (; !harness.createOnce(); ++calls) {
            // The limit turns a start that never ends into a failed test instead of a hanging one.
            ASSERT_LE(calls, 10 * Data::kBootImageFrames);
        }
        ASSERT_NE(harness.client->bootScreen(), nullptr);
        // The start must have taken more calls than the frames the boot screen is given, which
        // shows that it did wait for them.
        EXPECT_GT(calls, Data::kBootImageFrames);
    }
}

TEST(ClientBootScreenTest, TheImagesLanguageIsAFolderNameOrGerman)
{
    // The result becomes part of a path, so it is lower case and a plain name. Names of 2 to 15
    // letters are kept: the one ending in "o" has 15, the one ending in "p" has 16 and falls back
    // to dede, as does the single "d". A dot, a slash or a space also leads to dede.
    const std::pair<const char*, const char*> cases[] = {
        {"deDE", "dede"}, {"enUS", "enus"}, {"Xy", "xy"},  {"abcdefghijklmno", "abcdefghijklmno"},
        {"", "dede"},     {"d", "dede"},    {"../x", "dede"}, {"abcdefghijklmnop", "dede"}, {"de de", "dede"},
    };
    for (const auto& [language, folder] : cases) {
        EXPECT_EQ(Data::bootLanguage(language), folder) << language;
    }
}

TEST(ClientShutdownTest, ShutdownStopsAndReleasesThePartsAndLetsTheDeviceGo)
{
    ClientHarness harness(TestSupport::FolderFiles{{"ini/options.ini", "[Language]\nLanguage = deDE\n"}});
    ASSERT_TRUE(harness.start());
    harness.frame();
    Data& client = *harness.client;
    harness.services.clear();
    client.shutdown();
    // The proxies, the simulation, the views, the options and the state manager can still be
    // reached after shutdown, so their getters are used without a null check; what they held is
    // let go. The device, the platform and the server access are answered as null.
    EXPECT_EQ(client.getUiProxies()->trekList().client(), nullptr) << "the cart-train list let the client go";
    EXPECT_EQ(client.getUiProxies()->net().client(), nullptr) << "the network proxy let the client go";
    EXPECT_EQ(client.getUiProxies()->game().client(), nullptr) << "the game proxy let the client go";
    EXPECT_EQ(client.getSimulation()->seaMap().model(), nullptr) << "the sea map is cleared";
    EXPECT_FALSE(client.getViewMgr()->isInitialised()) << "the views are released";
    EXPECT_EQ(client.getDevice(), nullptr);
    EXPECT_EQ(client.getPlatform(), nullptr);
    EXPECT_EQ(client.getServerAccess(), nullptr);
    EXPECT_EQ(client.bootScreen(), nullptr);
    EXPECT_EQ(client.shaderCache(), nullptr);
    EXPECT_FALSE(client.getUserOptions()->isReady());
    EXPECT_EQ(client.getStateMgr()->owner(), nullptr);
}

TEST(ClientStartTest, TheGuiPlayerHearsTheClientsGuiSignalsFromTheStartUntilShutdown)
{
    ClientHarness harness;
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    // The player has to be installed before start(), because the GUI's start-up is what ties the
    // client's signals to it. Being declared last, this object is also the first to go, while the
    // player still exists.
    const TestSupport::ReplacedInstance<NGFxGUI::CGFxPlayer> installed(player.get());
    Data& client = *harness.client;
    client.getGuiSignals()->send(Client::GuiSignalId::Rank, 1, 2, 3);
    EXPECT_EQ(player->messageQueue().pop(), nullptr) << "not before the GUI starts";

    ASSERT_TRUE(harness.start());
    client.getGuiSignals()->send(Client::GuiSignalId::Rank, 4, 5, 6);
    // The first message out is the one with 4, 5, 6, so the signal sent before the start was not
    // held back and delivered late.
    const auto message = player->messageQueue().pop();
    ASSERT_NE(message, nullptr);
    // pop() gives the base type, and the cast relies on the player having received nothing but
    // this signal; the check of signal() follows at once.
    const auto& signal = static_cast<const Client::GuiSignal&>(*message);
    EXPECT_EQ(signal.signal(), Client::GuiSignalId::Rank);
    EXPECT_EQ(signal.a(), 4);
    EXPECT_EQ(signal.c(), 6);

    client.shutdown();
    client.getGuiSignals()->send(Client::GuiSignalId::Rank, 7, 8, 9);
    EXPECT_EQ(player->messageQueue().pop(), nullptr) << "not after shutdown";
}

TEST(ClientShutdownTest, TheSendQueueWritesThroughTheClientOnceStartedAndIsEmptiedAtShutdown)
{
    ClientHarness harness;
    ASSERT_TRUE(harness.start());
    Data& client = *harness.client;
    std::vector<std::vector<std::uint8_t>> sent;
    // The sink receives each stream the queue writes, so the bytes can be looked at here. It stays
    // set across the shutdown, which the last part of the test depends on.
    client.getSendQueue()->setSink([&sent](std::vector<std::uint8_t> stream) { sent.push_back(std::move(stream)); });

    // The queue takes the new action over, so the test does not delete it. Nothing reaches the
    // sink until send() is called.
    client.getSendQueue()->push(new Client::ActionGamePauseOnTrade(1, true));
    client.getSendQueue()->send();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_FALSE(sent[0].empty());
    // A stream begins with the type of its action, so the first byte is enough to tell which one
    // was written.
    EXPECT_EQ(sent[0][0], static_cast<std::uint8_t>(Shared::Cl2SvActionType::GamePauseOnTrade));

    // Pushed but not sent, so there is something left in the queue for the shutdown to empty.
    client.getSendQueue()->push(new Client::ActionGamePauseOnTrade(1, false));
    client.shutdown();
    EXPECT_TRUE(client.getSendQueue()->empty());
    client.getSendQueue()->push(new Client::ActionGamePauseOnTrade(1, true));
    client.getSendQueue()->send();
    // The second stream comes from the send() after the shutdown; the action that was still
    // waiting before it never reached the sink.
    ASSERT_EQ(sent.size(), 2u);
    // Without its owner the queue has no Translation to write through.
    EXPECT_TRUE(sent[1].empty());
}

} // namespace
