// The client configuration at start-up, with the core running over a working folder: the
// converter derives "/ini/clientdata.dat" from the INI sources, the configuration waits for
// it, loads it and hands its context parameters to the device.
#include "ClientConfigDoubles.h"

#include "client/ClientConfig.h"
#include "client/ClientConfigHandle.h"
#include "client/ConvertIniData.h"
#include "client/View/ViewMatrixParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "core/CoreSingletons.h"
#include "core/Hash.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "platform/kit/SingletonList.h"
#include "render/BaseParameter.h"
#include "services/serialization/TypeLibrary.h"
#include "support/Eventually.h"
#include "support/Singletons.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Client::ClientConfig;
using TestSupport::FolderFiles;
using TestSupport::StartedCore;

// Handed to every `StartedCore` of these tests as a callback. The type library is added to the
// core's own singletons because the compiled file is read through it.
void registerSingletons()
{
    Core::registerCoreSingletons();
    kit::SingletonList::pushOnce(Serialization::TypeLibrary::singletonRecord());
}

// The bundled source of the name (data/ini), to be written at ini/<name> of the working folder.
std::pair<std::string, std::string> bundled(const std::string& name)
{
    // Opened in binary so that line ends reach the working folder unchanged. A file that can't be
    // opened gives empty text and no error here; the checks on the loaded data have to show it.
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return {"ini/" + name, text.str()};
}

// The five sources of the configuration. "weather.ini" is not one of them; the test that needs it
// reads it from the source tree.
FolderFiles bundledSources()
{
    return {bundled("contextparameter.ini"), bundled("client.ini"), bundled("critter.ini"), bundled("animation.ini"),
            bundled("subtitles.ini")};
}

// Needs a started core, as the provider comes from `FsRoot`. The rescan follows the registration
// so that sources already in the folder are matched with the new converter.
void registerConverter()
{
    Core::FsConversionProvider* conversions = Core::FsRoot::instance()->conversionProvider();
    Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertIniData>().get(), conversions);
    Core::FsConversionProvider::rescan(conversions);
}

// Frames until the configuration is ready.
::testing::AssertionResult initialise(ClientConfig& config, Client::ClientData& client)
{
    // `init` is called again until it returns true, with one frame after each refusal so that
    // conversion and loading can advance. A configuration that is ready at the first call runs no
    // frame.
    return TestSupport::eventually(
        [&] {
            if (config.init(&client)) {
                return true;
            }
            StartedCore::frame();
            return false;
        },
        "the client configuration");
}

TEST(ClientConfigSourcesTest, SourcesAreKnownByTheHashOfTheirPaths)
{
    // The hashes are written out rather than computed, so a change to `hashString` fails here even
    // if all callers change with it.
    const std::pair<const char*, std::uint32_t> hashes[] = {
        {"/ini/contextparameter.ini", 0x3B8305F2},
        {"/ini/client.ini", 0x205D6D8B},
        {"/ini/critter.ini", 0xD4D55FB9},
        {"/ini/animation.ini", 0x2AD714EC},
    };
    for (const auto& [path, hash] : hashes) {
        EXPECT_EQ(Core::hashString(0, path), hash) << path;
    }
    EXPECT_STREQ(Client::ClientConfigHandle::kSourcePaths[0], "/ini/contextparameter.ini");
    EXPECT_STREQ(Client::ClientConfigHandle::kSourcePaths[4], "/ini/subtitles.ini");

    // The converter is made here without a started core, so the test brings its own singletons.
    TestSupport::FreshSingletons singletons;
    auto converter = Core::makeRef<Client::ConvertIniData>();
    // This one source stands for the whole group: the converter is found by it and names a single
    // target, "clientdata.dat".
    EXPECT_STREQ(converter->sourceSuffix(), "contextparameter.ini");
    std::vector<std::string> names;
    converter->targetNames("contextparameter.ini", names);
    EXPECT_EQ(names, std::vector<std::string>{"clientdata.dat"});
}

// The bundled sources compile, and the configuration the client loads at start holds the
// parameter sets the views ask for.
TEST(ClientConfigStartupTest, TheBundledSourcesLoadAtStartAndReachTheDevice)
{
    StartedCore core(bundledSources(), &registerSingletons);
    ASSERT_TRUE(core.started());
    registerConverter();
    // Checked before any frame has run: the rescan alone must make the target visible.
    ASSERT_NE(Core::FsRoot::instance()->findNode("/ini/clientdata.dat"), nullptr);

    auto device = Core::makeRef<ClientTest::DeviceDouble>();
    ClientTest::ClientDouble client(device.get());
    // Held in an optional so that the configuration can be destroyed ahead of the client and the
    // device, which are declared before it.
    std::optional<ClientConfig> loaded;
    ClientConfig& config = loaded.emplace();
    ASSERT_TRUE(initialise(config, client));
    client.dispatch();
    // One message, however many times `init` was polled.
    EXPECT_EQ(client.loadedMessages(), 1);

    // The views' sets, and the set of every weather kind of the weather table.
    std::vector<std::string> names = {"set_sea_map", "set_default_town", "set_sea_battle"};
    std::ifstream weather(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/weather.ini");
    for (std::string line; std::getline(weather, line);) {
        if (line.starts_with("Set = ")) {
            // "Set = " has six characters, so the rest of the line is the set's name.
            names.push_back(line.substr(6));
        }
    }
    // Three names from above and eleven from the weather table. Without this count an unreadable
    // table would leave only three names and the loop would still pass.
    EXPECT_EQ(names.size(), 3u + 11u);
    for (const std::string& name : names) {
        // Must end the test on failure, because `at` below throws for a name that is absent.
        ASSERT_TRUE(config.parameterSetsByName.contains(name)) << name;
        const Client::ParameterSet& set = *config.parameterSetsByName.at(name);
        EXPECT_FALSE(set.settings.empty()) << name;
        for (const auto& setting : set.settings) {
            ASSERT_TRUE(setting->parameter && setting->timeData) << name;
            // Compares pointers: the setting must refer to the very object in `contextParameters`,
            // not to an equal one, or changes made through the setting would miss the device's
            // set.
            EXPECT_EQ(config.data.contextParameters->find(setting->parameter->getName()), setting->parameter.get());
            EXPECT_EQ(setting->timeData->times.size(), setting->timeData->values.size());
        }
    }
    const Client::ClientConfigData& data = config.data;
    EXPECT_GE(data.specialCitizens.size(), 1u);
    EXPECT_FALSE(data.protagonistRoutes.empty()) << "every bundled route is valid";
    EXPECT_EQ(data.eventVideos.size(), 68u);
    EXPECT_EQ(data.tutorialSubtitles.size(), 8u);
    EXPECT_EQ(data.advisorTipSubtitles.size(), 16u);
    EXPECT_FALSE(data.buildingAnimations[0].empty());
    EXPECT_FALSE(config.crittersByName.empty());
    EXPECT_STRNE(config.getConstructionEffect(41), "invalid");

    // Every context parameter is in the device's global set; the vectors follow the frames.
    Render::StateSet* global = device->getDefaultStateSet();
    // Keeps the loop below from passing on an empty set.
    ASSERT_GT(data.contextParameters->count(), 0u);
    for (const auto& parameter : data.contextParameters->parameters()) {
        EXPECT_EQ(global->find(parameter->getName()), parameter.get());
        // The cast gives null for matrix parameters, so only vectors are asked for a connection.
        if (auto* vector = dynamic_cast<Client::ViewVectorParameter*>(parameter.get())) {
            EXPECT_TRUE(vector->isConnected()) << parameter->getName();
        }
    }
    auto* light = dynamic_cast<Client::ViewVectorParameter*>(
        data.contextParameters->find(Render::BaseParameter::internName("g_light0Dir")));
    // Null covers both a parameter that is not found and one that is not a vector.
    ASSERT_NE(light, nullptr);
    // A copy, not a reference, so that it keeps the value from before the frame.
    const Render::Vector4 before = light->getValue();
    device->beginFrame();
    EXPECT_EQ(std::memcmp(&light->getValue(), &before, sizeof(before)), 0) << "nothing moves it yet";

    // The configuration goes first; the device's set still holds the parameters and their frames run.
    const std::size_t held = global->count();
    // From here on `config` and `data` refer to a destroyed object; only `global`, `device` and
    // `held` may be used.
    loaded.reset();
    device->beginFrame();
    EXPECT_EQ(global->count(), held);
}

// Without subtitles and critters the file is made from what is there.
TEST(ClientConfigStartupTest, AMissingSourceLeavesItsPartEmpty)
{
    // One parameter and one video, with the critter, animation and subtitle sources left out. The
    // context parameter source has to stay, since the converter is found by it.
    StartedCore core({{"ini/contextparameter.ini", "[Parameter0]\nName = g_sun\nType = vector\n"},
                      {"ini/client.ini", "[Videos]\nIntro = intro.vid\n"}},
                     &registerSingletons);
    ASSERT_TRUE(core.started());
    registerConverter();
    ClientTest::ClientDouble client;
    ClientConfig config;
    ASSERT_TRUE(initialise(config, client));
    EXPECT_EQ(config.data.introVideo, "intro.vid");
    EXPECT_EQ(config.data.contextParameters->count(), 1u);
    EXPECT_TRUE(config.crittersByName.empty());
    // A tutorial without subtitles is answered with null, not with an empty list.
    EXPECT_EQ(config.getTutorialSubtitles(0), nullptr);
}

// A file already loaded when the configuration first asks is read at once.
TEST(ClientConfigStartupTest, AFileAlreadyLoadedIsReadAtTheFirstRequest)
{
    StartedCore core(bundledSources(), &registerSingletons);
    ASSERT_TRUE(core.started());
    registerConverter();
    // The file is asked for by the hash of the same path the configuration uses. The reference is
    // held to the end of the test, so the resource outlives the wait below.
    const Core::RefPtr<Core::ResourceBase> file =
        Core::GenericManager::instance()->getResource(Core::hashString(0, ClientConfig::kPath));
    ASSERT_TRUE(file);
    file->requestLoad();
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            StartedCore::frame();
            return file->isLoaded();
        },
        "the compiled file"));

    ClientTest::ClientDouble client;
    ClientConfig config;
    // A single call without the frame loop of `initialise`: it must find the file loaded and
    // finish at once.
    EXPECT_TRUE(config.init(&client)) << "no load notification will come";
    client.dispatch();
    // The client is still told once, as it is after a load that had to be waited for.
    EXPECT_EQ(client.loadedMessages(), 1);
    EXPECT_TRUE(config.parameterSetsByName.contains("set_sea_battle"));
}

// GoogleTest runs suites whose names end in "DeathTest" before the others. No converter is
// registered here and the context parameter source is absent, so nothing produces the compiled
// file.
TEST(ClientConfigStartupDeathTest, WithoutTheFileTheStartEnds)
{
    // In this style the child process runs the test binary afresh instead of going on from a fork,
    // which matters for code that may start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The core is started inside the statement, so it exists in the child only. The expected text
    // is a regular expression matched against the child's error output.
    EXPECT_DEATH(
        {
            StartedCore core({{"ini/client.ini", "[Videos]\n"}}, &registerSingletons);
            ClientTest::ClientDouble client;
            ClientConfig config;
            config.init(&client);
        },
        "/ini/clientdata.dat is missing!");
}

} // namespace
