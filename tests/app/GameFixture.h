#pragma once
// The game as the application runs it, over the recording device and a working folder of the
// test's own holding the client's bundled sources, with an injected clock and an injected sleep:
//
//     AppTest::GameHarness harness(rules);
//     ASSERT_TRUE(harness.start());           // frames until the game's init answers true
//     harness.game->startServer(Client::ServerAccess::kServerLocal, info);
//     harness.frame();                        // one frame of the core and of the game
//
// With WithGui::Yes the working folder also holds the bundled movies, glyph libraries and font
// maps of data/ui, and the client gets a GUI player (player()), where the game's start registers
// the built screens.
//
// The server thread's clock stands until the test moves it (advance). Its sleep never sleeps:
// the thread only yields, or waits while the test holds it (hold / release), so a test sees the
// state a pass left. The sleeps asked for are recorded. GameProbe reaches the game's queues and
// single steps of its passes.
#include "app/Game.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Client.h"
#include "client/ConvertIniData.h"
#include "client/ConvertOptionsIniData.h"
#include "client/LoginData.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxySet.h"
#include "core/CoreSingletons.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsRoot.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Thread.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiElement.h"
#include "services/gui/GuiFocusElement.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SharedTypes.h"
#include "support/BlankMaps.h"
#include "support/ClientHarness.h"
#include "support/DataSetTownMaps.h"
#include "support/Eventually.h"
#include "support/GuiFiles.h"
#include "support/ReplacedInstance.h"
#include "support/RuleWorld.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The tests' view of what the game keeps to itself.
class GameProbe {
public:
    static Core::MessageQueue& clientQueue(Game& game) { return *game.m_clientQueue; }
    static Core::MessageQueue& serverQueue(Game& game) { return *game.m_serverQueue; }
    // Only while no server thread runs.
    static void setState(Game& game, std::int32_t state) { game.m_state = state; }
    // The network side: on the server thread while one runs.
    static NetAccess& net(Game& game) { return game.m_net; }
    // Starts voice chat as the game's start does (main thread).
    static void initVoiceChat(Game& game) { game.initVoiceChat(); }
    // A received payload as the network system hands it over (server thread).
    static void clientData(Game& game, const Core::Message& event) { game.onClientData(event); }
    // A host's ping round at the server thread's seconds now, the last one at last.
    static float pingRound(Game& game, float now, float last)
    {
        game.m_now = now;
        game.m_lastPingRound = last;
        game.pingRound();
        return game.m_lastPingRound;
    }
};

namespace AppTest {

enum class WithGui { No, Yes };

// The server thread's sleep: recorded, then a yield, or a wait while the test holds the thread.
class ServerSleep {
public:
    void sleep(std::uint32_t milliseconds)
    {
        if (os::currentThreadName() != Game::kThreadName) {
            std::this_thread::yield();
            return;
        }
        std::unique_lock lock(m_mutex);
        m_sleeps.push_back(milliseconds);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
        lock.unlock();
        std::this_thread::yield();
    }
    // From the next sleep on the server thread waits there until release.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
        m_sleepsAtHold = m_sleeps.size();
    }
    // Waits until the server thread has come to a sleep since hold, where it now waits. (Waiting
    // for a pass instead could miss the one sleep that comes between hold and the wait, and then
    // wait for ever.)
    void waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_sleeps.size() > m_sleepsAtHold; });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Waits until the server thread sleeps once more than it had when called.
    void waitForPass()
    {
        std::unique_lock lock(m_mutex);
        const std::size_t seen = m_sleeps.size();
        m_changed.wait(lock, [&] { return m_sleeps.size() > seen; });
    }
    std::vector<std::uint32_t> sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint32_t> m_sleeps;
    bool m_held = false;
    std::size_t m_sleepsAtHold = 0;
};

class GameHarness {
public:
    static constexpr std::uint64_t kFrequency = 1000000; // ticks a second of both injected clocks

    // The rule tables are made once the core runs.
    using MakeRules = Core::RefPtr<Shared::DataMgr> (*)();

    explicit GameHarness(MakeRules makeRules = &TestSupport::clientRules, WithGui gui = WithGui::No)
        : m_core(TestSupport::ClientHarness::clientFiles(gui == WithGui::Yes ? TestSupport::bundledGuiFiles() : TestSupport::FolderFiles{}),
                 gui == WithGui::Yes ? &registerSingletonsWithGui : &registerSingletons),
          ruleTables(makeRules()),
          m_rules(ruleTables.get())
    {
        Core::FsConversionProvider* conversions = Core::FsRoot::instance()->conversionProvider();
        Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertOptionsIniData>().get(), conversions);
        Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertIniData>().get(), conversions);
        Core::FsConversionProvider::rescan(conversions);
        Core::Registry::instance()->createApplicationPage();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());

        d3d::resetScript();
        device = Core::makeRef<Render::Device_Dx9>();
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.window = &window;
        device->setup(&settings);

        time.frequency = kFrequency;
        game = std::make_unique<Game>(m_core.core(), *ruleTables, *maps.navMap, *maps.names);
        game->setClock([this] { return Game::ClockReading{serverTicks.load(), kFrequency}; });
        game->setSleep([this](std::uint32_t milliseconds) { sleep.sleep(milliseconds); });
    }
    ~GameHarness()
    {
        sleep.release();
        game->shutdown();
        game.reset();
        device->shutdown();
        device.reset();
        d3d::resetScript();
    }
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    bool coreStarted() const { return m_core.started(); }

    // Frames until the game's init answers true.
    ::testing::AssertionResult start()
    {
        return TestSupport::eventually(
            [&] {
                const bool done = game->init(time, device.get(), nullptr, &window, login);
                TestSupport::StartedCore::frame();
                return done;
            },
            "the game's start");
    }
    // One frame of the core, then the game's.
    void frame()
    {
        TestSupport::StartedCore::frame();
        game->update(time);
    }
    // Frames until the condition holds.
    template <class Condition>
    ::testing::AssertionResult framesUntil(Condition condition, std::string_view what)
    {
        return TestSupport::eventually(
            [&] {
                frame();
                return condition();
            },
            what);
    }
    // Frames until the condition holds, the server thread's clock moving a twentieth of a second
    // each: the server writes the changes of its records into the batch of its next step.
    template <class Condition>
    ::testing::AssertionResult framesWithServerSteps(Condition condition, std::string_view what)
    {
        return framesUntil(
            [&] {
                serverTicks += kFrequency / 20;
                return condition();
            },
            what);
    }
    // Frames with the client's clock moving a second each until the loading screen is gone. The
    // client's clock stands otherwise, and the harness draws nothing: the town view lifts its
    // loading screen, and with it the loading pause that holds the server's clock, when its
    // minimap has been drawn or its wait for the minimap is over, so only the moving clock ends it.
    ::testing::AssertionResult framesUntilLoaded()
    {
        Client::StateMgr& states = *client().getStateMgr();
        return framesUntil(
            [&] {
                time.seconds += 1.0f;
                time.ticks += kFrequency;
                return !states.isWindowOpen(Client::UiProxyGame::kLoadingWindow);
            },
            "the loading screen lifted");
    }
    // Frames, the server thread's clock moving a second each, until the client's game date has
    // reached another day (the loading screen lifted first, see framesUntilLoaded). Only with
    // WithGui::Yes: without a GUI player the loading window never opens, so its closing never
    // takes back the loading pause the town view asked for, and the server's clock stands.
    ::testing::AssertionResult framesUntilNextDay()
    {
        const Database::GameDate date = client().getUiProxies()->game().gameDate();
        return framesUntil(
            [&] {
                serverTicks += kFrequency;
                return !(client().getUiProxies()->game().gameDate() == date);
            },
            "the client's next game day");
    }
    // From the started game to a game running on the server thread in the world the creator makes:
    // the main menu, the sea map's own slot, the start request, the linked local player, and the
    // loading screen taken away (the recording device draws no first picture to announce it).
    ::testing::AssertionResult startGame(Server::Simulation::WorldCreator creator)
    {
        Client::StateMgr& states = *client().getStateMgr();
        if (auto menu = framesUntil([&] { return states.currentState() == Client::StateMgr::kMainMenu; },
                                    "the main menu");
            !menu) {
            return menu;
        }
        server().simulation().setWorldCreator(std::move(creator));
        if (!states.requestState(Client::StateMgr::kSeaMap)) {
            return ::testing::AssertionFailure() << "the sea map refused from the main menu";
        }
        if (auto slot = framesUntil([&] { return states.observation().localPlayerSlot() == 0; }, "the own slot");
            !slot) {
            return slot;
        }
        client().getSendQueue()->push(new Client::ActionStartGame(Shared::NewGameSettings{}));
        if (auto linked = framesUntil(
                [&] { return states.observation().localPlayer() != nullptr && (states.currentState() & 0x60) != 0; },
                "the game with the linked player");
            !linked) {
            return linked;
        }
        client().getUiProxies()->game().onGameShown();
        frame();
        return ::testing::AssertionSuccess();
    }

    Client::Client::Data& client() { return *game->getClient(); }
    Server::ServerData& server() { return *game->getServer(); }
    // The client's GUI player (none without WithGui::Yes, or before the start).
    NGFxGUI::CGFxPlayer* player() { return client().getGuiPlayer(); }

    // The element of the path in one of the GUI player's open movies, as the screen's class, and
    // that movie; none before the screen's movie is bound.
    template <class Screen>
    Screen* openScreen(const char* path, NGFxGUI::GuiMovieBase** movieOut = nullptr)
    {
        NGFxGUI::CGFxPlayer* gui = player();
        if (gui == nullptr) {
            return nullptr;
        }
        for (const auto& movie : gui->movies()) {
            if (movie->isClosed()) {
                continue;
            }
            if (auto* found = NGFxGUI::guiCast<Screen>(movie->findElement(NGFxGUI::crc32(path)))) {
                if (movieOut != nullptr) {
                    *movieOut = movie.get();
                }
                return found;
            }
        }
        return nullptr;
    }
    // A press of the element, posted to its movie as the pointer's release would, then a frame.
    void press(NGFxGUI::GuiFocusElement& element)
    {
        element.movie()->queue().post(
            *Core::makeRef<NGFxGUI::GuiMessage>(element.elementId(), NGFxGUI::GuiMessage::kPressed, &element));
        frame();
    }

private:
    static void registerSingletons()
    {
        Core::registerCoreSingletons();
        kit::SingletonList::pushOnce(Serialization::TypeLibrary::singletonRecord());
    }
    static void registerSingletonsWithGui()
    {
        registerSingletons();
        kit::SingletonList::pushOnce(NGFxGUI::CGFxPlayer::singletonRecord());
    }

    TestSupport::StartedCore m_core;

public:
    Core::RefPtr<Shared::DataMgr> ruleTables;
    // The game's navigation map and name manager: no sea drawn, no names counted.
    TestSupport::BlankMaps maps;

private:
    TestSupport::ReplacedInstance<Shared::DataMgr> m_rules;

public:
    window::RecordingWindow window;
    Core::RefPtr<Render::Device_Dx9> device;
    Client::LoginData login{"Hanna", "secret"};
    Shared::TimeInfo time;
    std::atomic<std::uint64_t> serverTicks{0};
    ServerSleep sleep;
    std::unique_ptr<Game> game;
};

// A job for the server thread, run when it dispatches its queue at the start of a pass.
class ServerJob {
public:
    static constexpr std::uint32_t kMessageId = 0x7E570001;

    explicit ServerJob(Core::MessageQueue& serverQueue)
        : m_queue(serverQueue), m_connection(serverQueue.connect(kMessageId, this, &ServerJob::onMessage))
    {
    }
    // Runs the job on the server thread and waits for it; the main thread stands meanwhile.
    void run(std::function<void()> job)
    {
        m_job = std::move(job);
        m_done = false;
        const auto message = Core::RefPtr<Core::Message>::adopt(new Core::Message(kMessageId));
        m_queue.post(*message);
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_done; });
    }

private:
    void onMessage(const Core::Message&)
    {
        m_job();
        // Notified under the lock: the waiting test may end the job as soon as it wakes.
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_finished.notify_all();
    }

    Core::MessageQueue& m_queue;
    Core::MessageQueue::ConnectionRef m_connection;
    std::function<void()> m_job;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
};

// The rule tables of the data set, with a short run ahead.
inline Core::RefPtr<Shared::DataMgr> dataSetRules()
{
    auto rules = Core::makeRef<Shared::DataMgr>();
    TestSupport::readDataSetRules(*rules);
    rules->gameRules.preSteps = TestSupport::RuleWorld::kShortRunAhead;
    return rules;
}

// The player's first convoy lying in a town with a market with at least 20 of a good below
// `goods` aboard: the convoy, its town and the first such good; no convoy when none has one.
struct LoadedConvoy {
    Database::Convoy* convoy = nullptr;
    Database::Town* town = nullptr;
    std::uint32_t good = 20;
};
inline LoadedConvoy loadedConvoyInTown(const Database::Trader& player, std::uint32_t goods = 20)
{
    for (const auto& own : player.convoys) {
        auto* lying = own ? dynamic_cast<Database::Town*>(own->location()) : nullptr;
        if (lying == nullptr || lying->market() == nullptr || own->cargo() == nullptr) {
            continue;
        }
        for (std::uint32_t g = 0; g < goods; ++g) {
            if (own->cargo()->amount(g) >= 20) {
                return {own.get(), lying, g};
            }
        }
    }
    return {};
}

} // namespace AppTest
