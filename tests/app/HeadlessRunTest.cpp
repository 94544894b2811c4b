// The unattended game's saved game, on the bundled rules: written through the save service in the
// container and with the description a client gives a saved game, shown by the game's load list,
// and loaded through the host's load request into a second server, which then holds the saving
// server's game at the same step (prices, events, records and their ids) and plays on from it as
// the saving server does once that has rebuilt what a load rebuilds. And the run's progress line.
#include "app/HeadlessRun.h"
#include "client/SaveDescription.h"
#include "core/CoreSingletons.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsRoot.h"
#include "database/RuleValues.h"
#include "database/DatabaseTypes.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "platform/kit/SingletonList.h"
#include "server/Engine/Event.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Game/RuntimeEvents.h"
#include "server/Engine/ServerData.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "services/integration/Saves/LoadGameRequest_Win32.h"
#include "services/integration/Saves/Saves.h"
#include "services/integration/User.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"
#include "shared/Request/GameRequests.h"
#include "shared/Request/RequestAction.h"
#include "shared/Sync/Translation.h"
#include "shared/Sync/WorldWalk.h"
#include "support/DataSetTownMaps.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Database::GameDate;

constexpr std::uint32_t kSignature = Integration::Platform_Win32::kClientSaveSignature;

void registerSingletons()
{
    Core::registerCoreSingletons();
    kit::SingletonList::pushOnce(Serialization::TypeLibrary::singletonRecord());
}

// The due steps of a server's events, by kind, in ascending order.
std::map<std::uint32_t, std::vector<std::uint32_t>> eventsByKind(Server::ServerData& server)
{
    std::map<std::uint32_t, std::vector<std::uint32_t>> events;
    server.eventQueue().forEach(
        [&events](const Server::Event& event) { events[event.kind()].push_back(event.dueStep()); });
    for (auto& [kind, due] : events) {
        std::sort(due.begin(), due.end());
    }
    return events;
}

// By town index and good: what buying and selling 1, 10 and 100 units costs and brings.
std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::int32_t>> prices(Server::ServerData& server)
{
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::int32_t>> prices;
    const Database::World& world = *server.simulation().world();
    for (const auto& town : world.towns()) {
        const Database::TradeContainer* market = town ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            std::vector<std::int32_t>& priced = prices[{town->index, good}];
            for (const std::uint32_t amount : {1u, 10u, 100u}) {
                priced.push_back(Shared::DbAccess::buyPrice(server.rules(), world, good, *market, amount));
                priced.push_back(Shared::DbAccess::sellPrice(server.rules(), world, good, *market, amount));
            }
        }
    }
    return prices;
}

// The classes of the world's records in walking order.
std::vector<std::string> recordClasses(Database::World& world)
{
    std::vector<std::string> classes;
    Shared::WorldWalk::visit(world, [&classes](Database::Data& record) { classes.emplace_back(typeid(record).name()); });
    return classes;
}

// The save form of a copy of the world whose records are numbered afresh in walking order: two
// worlds alike but for their ids give the same bytes.
Bytes renumbered(Database::World& world)
{
    Bytes form;
    Serialization::saveObjectToBytes(form, &world);
    Core::RefPtr<Database::World> read;
    EXPECT_TRUE(Serialization::loadCheckedObjectFromBytes(form.data(), static_cast<int>(form.size()), read).ok());
    const Database::WorldOwner copy(std::move(read));
    Shared::Translation translation;
    EXPECT_EQ(translation.registerWorld(copy.get(), true), Shared::Translation::AddResult::Ok);
    Bytes again;
    Serialization::saveObjectToBytes(again, copy.get());
    return again;
}

// A core over a working folder of the test's own with a user folder, the platform's save service
// on it, and the bundled rules with a day's run ahead (the world starts as the program's does) and
// the shipped names; no sea drawn, as the other tests of a whole game do.
class HeadlessSaveTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSeed = 5489;
    static constexpr std::uint32_t kDays = 3;

    HeadlessSaveTest()
    {
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
        TestSupport::readDataSetRules(*m_rules);
        m_rules->gameRules.preSteps = GameDate::kStepsPerDay;
        // The records size themselves by the installed tables, as the program's load installs
        // them; never by tables another test left behind.
        m_previousRules = Database::RuleValues::install(m_rules.get());
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_core.started());
        ASSERT_TRUE(m_platform->mountUserFolder(kSignature));
        m_saves = m_platform->getUser()->getSaves();
        ASSERT_NE(m_saves, nullptr);
        prepare(m_saving);
        prepare(m_loaded);
        m_run.emplace(m_saving);
        m_resumed.emplace(m_loaded);
    }
    void TearDown() override { m_platform->unmountUserFolder(); }
    ~HeadlessSaveTest() override
    {
        m_run.reset();
        m_resumed.reset();
        Database::RuleValues::install(m_previousRules);
    }
    HeadlessSaveTest(const HeadlessSaveTest&) = delete;
    HeadlessSaveTest& operator=(const HeadlessSaveTest&) = delete;

    void prepare(Server::ServerData& server)
    {
        server.setNavMap(m_navMap.get());
        server.setNames(m_names.get());
    }

    // Runs frames until the condition holds.
    template <class Condition>
    ::testing::AssertionResult until(Condition condition, const char* what)
    {
        return TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                return condition();
            },
            what);
    }

    // The seed's game run for its days on the saving server and saved as the program saves it,
    // until the file tree shows the save.
    void runAndSave()
    {
        ASSERT_TRUE(m_run->start(kSeed));
        ASSERT_TRUE(m_run->runDays(kDays));
        ASSERT_EQ(App::saveHeadlessGame(*m_saves, m_saving, kSeed), "");
        const std::string path = std::string(Integration::Saves::kFolderPath) + "/" + App::headlessSaveFileName(kSeed);
        ASSERT_TRUE(until([&] { return Core::FsRoot::instance()->findNode(path.c_str()) != nullptr; }, path.c_str()));
    }

    // The game's bytes as the game proxy's load has the save service read them.
    Bytes readSave()
    {
        const auto read = m_saves->loadGame(App::headlessSaveFileName(kSeed));
        EXPECT_TRUE(until([&] { return !read->doWork(); }, "the save read"));
        EXPECT_EQ(read->getResult(), Integration::Request::kResultDone);
        const Core::RefPtr<Core::Buffer> game = read->getBuffer();
        return game ? Bytes(game->data(), game->data() + game->size()) : Bytes();
    }

    // The host's client sends the game to load; the loading server reads and executes the request
    // as its frame does.
    void loadIntoSecondServer()
    {
        Shared::Translation translation;
        Bytes stream;
        Shared::ActionWriter out(stream);
        Shared::writeRequest(Shared::LoadGameRequest{.bytes = readSave()}, translation, out);
        m_loaded.receiveQueue().receiveFromHost(stream, m_loaded.translation());
        m_loaded.receiveQueue().executeAll(m_loaded.context());
    }

    TestSupport::StartedCore m_core{{{".user/keep", "x"}}, &registerSingletons};
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    Core::RefPtr<Shared::NavMap> m_navMap = Core::makeRef<Shared::NavMap>();
    Core::RefPtr<Integration::Platform_Win32> m_platform =
        Core::makeRef<Integration::Platform_Win32>(m_core.core(), Integration::Platform_Win32::kClientProductFolder,
                                                   Integration::Platform_Win32::kClientPublisherFolder);
    Integration::Saves* m_saves = nullptr;
    Server::ServerData m_saving{*m_rules};
    Server::ServerData m_loaded{*m_rules};
    // Each on its server once the server has its maps.
    std::optional<Server::HeadlessGame> m_run;
    std::optional<Server::HeadlessGame> m_resumed;
    const Database::RuleValues* m_previousRules = nullptr;
};

TEST_F(HeadlessSaveTest, TheRunsSaveIsListedWithAClientsDescriptionAndHoldsTheWorldsSaveForm)
{
    runAndSave();
    const Database::World& world = *m_saving.simulation().world();
    const std::string fileName = App::headlessSaveFileName(kSeed);
    EXPECT_EQ(fileName, "headless5489.vls");
    EXPECT_TRUE(std::filesystem::is_regular_file(m_core.folder() / ".user" / "savegames" / fileName));

    const auto list = m_saves->listGames();
    ASSERT_TRUE(until([&] { return !list->doWork(); }, "the load list"));
    ASSERT_EQ(list->getCount(), 1);
    const Integration::Saves::SaveGameInfo& listed = *list->getItem(0);
    EXPECT_EQ(listed.status, Integration::Saves::SaveGameInfo::kHeaderRead);
    EXPECT_EQ(listed.displayName.view(), u"headless 5489");
    EXPECT_EQ(listed.details.view(), Client::SaveDescription::of(world, world.playTime(), 0).view());
    EXPECT_NE(listed.details.view().find(u"&A#"), std::u16string_view::npos) << "a run has no player: emblem A";

    // What the server's load gets is the world's save form (nothing was played since the save).
    Bytes form;
    ASSERT_TRUE(m_saving.simulation().saveWorld(form));
    EXPECT_EQ(readSave(), form);
}

TEST_F(HeadlessSaveTest, TheLoadRequestPutsTheGameOnASecondServerAtTheSameStep)
{
    runAndSave();
    loadIntoSecondServer();
    ASSERT_NE(m_loaded.simulation().world(), nullptr);
    Database::World& saving = *m_saving.simulation().world();
    Database::World& loaded = *m_loaded.simulation().world();
    const std::uint32_t step = saving.worldTime();
    EXPECT_EQ(loaded.worldTime(), step);
    EXPECT_EQ(step % GameDate::kStepsPerDay, 0u) << "a run ends where a day begins";

    EXPECT_EQ(prices(m_loaded), prices(m_saving));

    // Events are not saved but rebuilt: every kind is there as often, the stored events and the
    // days' rhythm come due when they would have; the AI, the weekly decay and the other events
    // a load schedules at its own phase may come sooner or later.
    const auto saved = eventsByKind(m_saving);
    const auto rebuilt = eventsByKind(m_loaded);
    const std::set<std::uint32_t> sameDue = {Server::kTownDaily,      Server::kWorldSovereigns,
                                             Server::kWorldStatistics, Server::kWorldDailyTasks,
                                             Server::kTraderDaily,     Server::kWorldTownTraderRanks};
    ASSERT_EQ(rebuilt.size(), saved.size());
    for (const auto& [kind, due] : saved) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ASSERT_EQ(rebuilt.count(kind), 1u);
        EXPECT_EQ(rebuilt.at(kind).size(), due.size());
        if (kind < Server::kTownDaily || sameDue.count(kind) != 0) {
            EXPECT_EQ(rebuilt.at(kind), due);
        }
    }
    // The day's tasks ran at the saved step, which began the day: they come again a day later.
    EXPECT_EQ(rebuilt.at(Server::kWorldDailyTasks), std::vector<std::uint32_t>{step + GameDate::kStepsPerDay});

    // The same records, numbered afresh in walking order as a new world's are (so the clients,
    // who get the whole world, name them alike); each mapped once.
    EXPECT_EQ(recordClasses(loaded), recordClasses(saving));
    std::set<const Database::Data*> seen;
    std::uint32_t next = 1;
    std::size_t outOfOrder = 0;
    Shared::WorldWalk::visit(loaded, [&](Database::Data& record) {
        if (seen.insert(&record).second && m_loaded.translation().idOf(record) != next++) {
            ++outOfOrder;
        }
    });
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(m_loaded.translation().size(), seen.size());
}

// The save holds all the game goes on from. What a load rebuilds is all that differs: the events
// at the load's phases, the sea map (its order of the convoys, and the nodes put at their cells),
// the ids and the random numbers. The saving server, with these rebuilt as a load does, holds the
// loaded world and plays the next day exactly as the loaded server does.
TEST_F(HeadlessSaveTest, TheLoadedGamePlaysOnAsTheSavingServerWithWhatALoadRebuilds)
{
    runAndSave();
    loadIntoSecondServer();
    ASSERT_NE(m_loaded.simulation().world(), nullptr);

    Database::World& saving = *m_saving.simulation().world();
    const std::uint32_t step = saving.worldTime();
    m_saving.eventQueue().clear();
    ASSERT_TRUE(Server::createRuntimeEvents(m_saving, saving, Server::StoredEventCheck::Refuse));
    m_saving.eventQueue().postpone(Server::kWorldDailyTasks, step, GameDate::kStepsPerDay);
    m_saving.eventQueue().postpone(Server::kWorldStatistics, step, GameDate::kStepsPerDay);
    m_saving.seaMap().initialize(m_saving, &saving);
    ASSERT_EQ(m_saving.translation().registerWorld(&saving, true), Shared::Translation::AddResult::Ok);
    ASSERT_EQ(eventsByKind(m_saving), eventsByKind(m_loaded));
    // Compared whole, not printed: the save forms are half a megabyte.
    EXPECT_TRUE(renumbered(*m_loaded.simulation().world()) == renumbered(saving));
    m_saving.random().seed(kSeed);
    m_loaded.random().seed(kSeed);

    ASSERT_TRUE(m_run->runDays(1));
    ASSERT_TRUE(m_resumed->runDays(1));
    EXPECT_EQ(m_loaded.simulation().currentStep(), step + GameDate::kStepsPerDay);
    EXPECT_EQ(prices(m_loaded), prices(m_saving));
    EXPECT_TRUE(renumbered(*m_loaded.simulation().world()) == renumbered(saving)) << "a day on";
}

// What the progress line prints for the days done in turn.
std::string progressOf(bool terminal, const std::vector<std::uint32_t>& days, std::uint32_t total)
{
    std::FILE* file = std::tmpfile();
    {
        App::ProgressLine line(file, terminal);
        for (const std::uint32_t done : days) {
            line.update(done, total);
        }
    }
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return text;
}

TEST(ProgressLine, ATerminalLineIsRewrittenOtherwiseEachTenthHasItsOwn)
{
    EXPECT_EQ(progressOf(false, {0, 1, 2, 3, 3, 10, 30}, 30),
              "simulating: 0% (day 0 of 30)\n"
              "simulating: 10% (day 3 of 30)\n"
              "simulating: 30% (day 10 of 30)\n"
              "simulating: 100% (day 30 of 30)\n");
    EXPECT_EQ(progressOf(true, {0, 0, 15, 30}, 30),
              "\rsimulating:   0% (day 0 of 30)\rsimulating:  50% (day 15 of 30)\rsimulating: 100% (day 30 of 30)\n");
    EXPECT_EQ(progressOf(true, {0}, 0), "") << "nothing to do shows nothing";
}

} // namespace
