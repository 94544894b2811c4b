#pragma once
// The client object over the recording device, started as the game starts it:
//
//     TestSupport::ClientHarness harness;
//     ASSERT_TRUE(harness.start());          // frames until create answers true
//     harness.advance(0.5f);                 // the injected clock moves on
//     harness.frame();                       // one frame of the core and of the client
//     EXPECT_EQ(harness.services.matching("GuiHost::display").size(), 1u);
//
// The core runs over a working folder of the test's own holding the bundled control, option and
// client-configuration sources (their converters registered), the German boot image and the
// files a test adds; ".user" there is the user folder. The rule tables are a small set of the
// test's own in the process-wide place. The game is a ServerAccess double whose state the test
// sets. Every call into the stand-ins of other parts is in `services`; the client is shut down
// and the core stopped at the end.
#include "client/Client.h"
#include "client/ClientData.h"
#include "client/ConvertIniData.h"
#include "client/ConvertOptionsIniData.h"
#include "client/LoginData.h"
#include "core/CoreSingletons.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/SingletonList.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/TimeInfo.h"
#include "support/BlankMaps.h"
#include "support/ClientServices.h"
#include "support/Eventually.h"
#include "support/ReplacedInstance.h"
#include "support/ServerAccessDouble.h"
#include "support/StartedCore.h"
#include "support/WorldMapAsset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Rule tables with the game speeds and the step limit the client's clock reads.
inline Core::RefPtr<Shared::DataMgr> clientRules()
{
    auto rules = Core::makeRef<Shared::DataMgr>();
    // Steps a second: paused, the five game speeds, then the battle speeds in tenths.
    rules->gameRules.gameSpeeds = {0, 1, 10, 50, 100, 990, 10, 20, 30, 40, 50};
    rules->gameRules.stepLimit = 50;
    rules->seaBattle.stepsPerSec = 20;
    return rules;
}

class ClientHarness {
public:
    static constexpr std::uint64_t kFrequency = 1000000; // ticks a second of the injected clock

    // The bundled file of data/<relative>, for the working folder's <relative>.
    static std::pair<std::string, std::string> bundled(const std::string& relative)
    {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
        return {relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    }
    // With `worldMap` the least world map the view manager's start waits for.
    static FolderFiles clientFiles(FolderFiles extra = {}, bool worldMap = true)
    {
        FolderFiles files = {bundled("ini/controldefaults.xml"), bundled("ini/controldescriptions.xml"),
                             bundled("ini/options.ini"),         bundled("ini/contextparameter.ini"),
                             bundled("ini/client.ini"),          bundled("ini/critter.ini"),
                             bundled("ini/animation.ini"),       bundled("ini/subtitles.ini"),
                             bundled("ui/locale/dede/vl_bootup.dds")};
        // A hidden file makes the user folder and stays out of the tree.
        files.emplace_back(".user/.keep", "");
        if (worldMap) {
            for (auto& file : worldMapFiles()) {
                files.push_back(std::move(file));
            }
        }
        for (auto& file : extra) {
            files.push_back(std::move(file));
        }
        return files;
    }

    explicit ClientHarness(FolderFiles extra = {}, bool worldMap = true)
        : m_core(clientFiles(std::move(extra), worldMap), &registerSingletons)
    {
        Core::FsConversionProvider* conversions = Core::FsRoot::instance()->conversionProvider();
        Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertOptionsIniData>().get(), conversions);
        Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertIniData>().get(), conversions);
        Core::FsConversionProvider::rescan(conversions);
        Core::Registry::instance()->createApplicationPage();

        d3d::resetScript();
        device = Core::makeRef<Render::Device_Dx9>();
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.window = &window;
        device->setup(&settings);

        time.frequency = kFrequency;
        client = Core::makeRef<Client::Client::Data>(m_core.core());
        client->setRules(ruleTables.get());
        client->setNavMap(maps.navMap.get());
        client->setNames(maps.names.get());
    }
    ~ClientHarness()
    {
        client->shutdown();
        client.reset();
        if (device) {
            device->shutdown();
            device.reset();
        }
        d3d::resetScript();
    }
    ClientHarness(const ClientHarness&) = delete;
    ClientHarness& operator=(const ClientHarness&) = delete;

    bool coreStarted() const { return m_core.started(); }

    // One call of the game's create, then one frame of the core.
    bool createOnce()
    {
        const bool done = client->create(time, device.get(), nullptr, &game, login, &window);
        StartedCore::frame();
        return done;
    }
    // Frames until the client object is made.
    ::testing::AssertionResult start()
    {
        return eventually([&] { return createOnce(); }, "the client object's start");
    }
    // One frame of the core, then the client's update with the injected time.
    void frame()
    {
        StartedCore::frame();
        client->update(time);
    }
    // The injected clock moves on.
    void advance(float seconds)
    {
        time.ticks += static_cast<std::uint64_t>(static_cast<double>(seconds) * static_cast<double>(kFrequency));
        time.seconds += seconds;
    }
    // The registry page "Application" (registry keys are interned names).
    static void setApplicationKey(const char* key, std::int32_t value)
    {
        Core::Registry::instance()
            ->findPage(Core::Registry::kApplicationPage)
            ->setInt(Core::StringDatabase::instance()->intern(key), value);
    }
    void writeFile(const std::string& relative, const std::string& bytes) const { m_core.write(relative, bytes); }

    ClientServices services;

private:
    static void registerSingletons()
    {
        Core::registerCoreSingletons();
        kit::SingletonList::pushOnce(Serialization::TypeLibrary::singletonRecord());
    }

    StartedCore m_core;

public:
    Core::RefPtr<Shared::DataMgr> ruleTables = clientRules();
    ReplacedInstance<Shared::DataMgr> rules{ruleTables.get()};
    // The client's navigation map and name manager: no sea drawn, no names counted.
    BlankMaps maps;
    window::RecordingWindow window;
    Core::RefPtr<Render::Device_Dx9> device;
    ServerAccessDouble game;
    Client::LoginData login{"Hanna", "secret"};
    Shared::TimeInfo time;
    Core::RefPtr<Client::Client::Data> client;
};

} // namespace TestSupport
