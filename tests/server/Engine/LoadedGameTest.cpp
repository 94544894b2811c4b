// A game played long enough for towns to strike their own coins, saved, and loaded through the
// host's load request into a second server: from then on the loaded game is the unbroken one.
// The unbroken server rebuilds what every load rebuilds (the events at the load's phases, the sea
// map, the ids and the random numbers) and nothing else; both play on for a month and hold the
// same world, record by record, at the load and after every day.
#include "core/RefPtr.h"
#include "database/DatabaseTypes.h"
#include "database/RuleValues.h"
#include "database/Towns/Town.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "server/Engine/Event.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "server/Game/RuntimeEvents.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Names/NameMgr.h"
#include "shared/Request/GameRequests.h"
#include "shared/Request/RequestAction.h"
#include "shared/Sync/Translation.h"
#include "shared/Sync/WorldWalk.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

// Every record class, for the record-by-record comparison.
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleObstacle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventMissionIdle.h"
#include "database/Events/EventMissionTimer.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Database::GameDate;

// Late enough that towns of every seed have finished their coinage.
constexpr std::uint32_t kSaveDay = 200;
constexpr std::uint32_t kPlayOnDays = 30;
// The town status flag a finished coinage sets.
constexpr std::uint32_t kCoinageFlag = 0x10;

std::string readable(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && name ? name.get() : type.name();
}

// One record's save body cut at its members: each member's bytes end at its mark.
struct RecordForm {
    struct Member {
        std::size_t end = 0;
        const std::type_info* type = nullptr;
    };
    const Database::Data* record = nullptr;
    Bytes bytes;
    std::vector<Member> members;
};

// The save body writer that marks where each member of a record's field list ends. Whatever a
// field list writes between two members (a version byte) goes with the next member.
class MemberMarks : public Serialization::FieldWriter {
public:
    MemberMarks(Serialization::BinaryOutArchive& archive, const Bytes& out, RecordForm& form)
        : FieldWriter(archive), m_out(out), m_form(form)
    {
    }

    template <class... M>
    void field(const M&... members)
    {
        (one(members), ...);
    }
    template <class M>
    void since(std::uint32_t version, std::uint32_t from, const M& member)
    {
        if (version >= from) {
            one(member);
        }
    }
    template <class M, class D>
    void since(std::uint32_t version, std::uint32_t from, const M& member, const D&)
    {
        since(version, from, member);
    }
    template <class Self>
    void base(const Self& self)
    {
        FieldWriter::base(self);
        mark(typeid(Self));
    }

    void mark(const std::type_info& type) { m_form.members.push_back({m_out.size() - m_start, &type}); }
    std::size_t start() const { return m_start; }

private:
    template <class M>
    void one(const M& member)
    {
        FieldWriter::field(member);
        mark(typeid(M));
    }

    const Bytes& m_out;
    RecordForm& m_form;
    std::size_t m_start = m_out.size();
};

template <class... T>
struct RecordClasses {
    // The body of the record by its own class's field list; false for a class not listed.
    static bool write(const Database::Data& record, MemberMarks& writer)
    {
        return (writeAs<T>(record, writer) || ...);
    }

    template <class C>
    static bool writeAs(const Database::Data& record, MemberMarks& writer)
    {
        if (typeid(record) != typeid(C)) {
            return false;
        }
        C::fields(static_cast<const C&>(record), writer, C::kTypeVersion);
        return true;
    }
};

using AllRecords = RecordClasses<
    Database::Convoy, Database::Ship, Database::Captain, Database::GoodsContainer, Database::TradeContainer,
    Database::LimitedContainer, Database::StoreKeeper, Database::Route, Database::HideoutData, Database::Hideout,
    Database::Town, Database::Office, Database::MayorBalance, Database::OfficeBalance, Database::Building,
    Database::BuildingConstruction, Database::ShipYard, Database::Trader, Database::World, Database::RoadSpline,
    Database::DecoObject, Database::PlayerData, Database::PirateInfo, Database::Guild, Database::AutoTradeLogic,
    Database::AutoTradeRoute, Database::EventHideoutRaid, Database::EventMissionTimer, Database::EventMissionIdle,
    Database::EventTownElection, Database::EventTownPetition, Database::EventTownPoorRelief, Database::EventTownStatus,
    Database::EventTownUpgrade, Database::EventTownStoreKeeper, Database::EventTownFire, Database::EventTownMenace,
    Database::EventWorldElection, Database::EventWorldImport, Database::EventWorldShipCreation,
    Database::EventWorldWeather, Database::EventWorldBunteKuh, Database::EventWorldPirateClanRespawn,
    Database::EventWorldExpedition, Database::EventWorldDiscovery, Database::EventWorldResearch,
    Database::EventWorldEldermanEvent, Database::Mission, Database::SeaBattle, Database::SeaBattleShip,
    Database::SeaBattleObstacle, Database::Projectile, Database::TownBattle, Database::Sovereign, Database::Storm,
    Database::Flotsam, Database::Port, Database::Trek, Database::TrekBattle, Database::EventWorldTrekAttack>;

// Every record of the world in walking order, each once, with its save body cut at its members.
// A reference to another record is written as its place in the walk, so that the bodies of two
// worlds compare whatever their addresses.
std::vector<RecordForm> recordForms(Database::World& world)
{
    std::vector<Database::Data*> records;
    std::unordered_set<const Database::Data*> seen;
    Shared::WorldWalk::visit(world, [&](Database::Data& record) {
        if (seen.insert(&record).second) {
            records.push_back(&record);
        }
    });
    Bytes out;
    kit::ArrayStreamWriter stream(out);
    Serialization::BinaryOutArchive archive(stream);
    for (const Database::Data* record : records) {
        archive.registerImport(record);
    }
    std::vector<RecordForm> forms(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        RecordForm& form = forms[i];
        form.record = records[i];
        MemberMarks writer(archive, out, form);
        EXPECT_TRUE(AllRecords::write(*records[i], writer)) << readable(typeid(*records[i])) << " is not listed";
        writer.mark(typeid(void)); // whatever followed the last member
        form.bytes.assign(out.begin() + static_cast<std::ptrdiff_t>(writer.start()), out.end());
    }
    return forms;
}

// The bytes from `from` on, a few of them.
std::string hex(const Bytes& bytes, std::size_t from, std::size_t to)
{
    constexpr std::size_t kShown = 12;
    std::string text;
    for (std::size_t i = from; i < to && i < from + kShown; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x ", bytes[i]);
        text += byte;
    }
    return to - from > kShown ? text + "... " : text;
}

std::string describe(const Database::Data& record, std::size_t place)
{
    std::string text = readable(typeid(record)) + " (record " + std::to_string(place) + " of the walk";
    if (const auto* town = dynamic_cast<const Database::Town*>(&record)) {
        text += ", town " + std::to_string(town->index) + ", status flags " + std::to_string(town->status.flagWord);
    }
    return text + ")";
}

// The first record, and in it the first member, where the loaded world is not the unbroken one.
::testing::AssertionResult sameRecords(Database::World& unbroken, Database::World& loaded)
{
    const std::vector<RecordForm> expected = recordForms(unbroken);
    const std::vector<RecordForm> actual = recordForms(loaded);
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        const RecordForm& e = expected[i];
        const RecordForm& a = actual[i];
        if (typeid(*e.record) != typeid(*a.record)) {
            return ::testing::AssertionFailure() << "record " << i << " of the walk: " << describe(*e.record, i)
                                                 << " unbroken, " << describe(*a.record, i) << " loaded";
        }
        if (e.bytes == a.bytes) {
            continue;
        }
        std::size_t from = 0;
        for (std::size_t m = 0; m < e.members.size() && m < a.members.size(); ++m) {
            const std::size_t to = e.members[m].end;
            const bool same = to == a.members[m].end &&
                              std::equal(e.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                         e.bytes.begin() + static_cast<std::ptrdiff_t>(to),
                                         a.bytes.begin() + static_cast<std::ptrdiff_t>(from));
            if (!same) {
                const std::size_t end = std::min(to, a.members[m].end);
                std::size_t at = from;
                while (at < end && e.bytes[at] == a.bytes[at]) {
                    ++at;
                }
                return ::testing::AssertionFailure()
                       << describe(*e.record, i) << ", member " << m << " of its fields ("
                       << readable(*e.members[m].type) << ") from its byte " << at - from << ": unbroken "
                       << hex(e.bytes, at, to) << "/ loaded " << hex(a.bytes, at, a.members[m].end) << "(loaded "
                       << describe(*a.record, i) << ")";
            }
            from = to;
        }
        return ::testing::AssertionFailure() << describe(*e.record, i) << ": the bodies differ past their members";
    }
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << expected.size() << " records unbroken, " << actual.size() << " loaded";
    }
    return ::testing::AssertionSuccess();
}

class LoadedGameTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    LoadedGameTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::readDataSetRules(*m_rules);
        // The records size themselves by the installed tables, as the program's load installs
        // them; never by tables another test left behind.
        m_previousRules = Database::RuleValues::install(m_rules.get());
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
        const std::string bitmap = TestSupport::readDataSetFile("map.bmp");
        m_nav->buildFromBitmap(reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size());
        for (Server::ServerData* server : {&m_unbroken, &m_loaded}) {
            server->setNavMap(m_nav.get());
            server->setNames(m_names.get());
        }
        m_unbrokenGame.emplace(m_unbroken);
        m_loadedGame.emplace(m_loaded);
    }
    ~LoadedGameTest() override
    {
        m_unbrokenGame.reset();
        m_loadedGame.reset();
        Database::RuleValues::install(m_previousRules);
    }
    LoadedGameTest(const LoadedGameTest&) = delete;
    LoadedGameTest& operator=(const LoadedGameTest&) = delete;

    // The host's client sends the unbroken game's save; the second server reads and executes the
    // request as its frame does.
    void loadTheSave()
    {
        Bytes saved;
        ASSERT_TRUE(m_unbroken.simulation().saveWorld(saved));
        Shared::Translation translation;
        Bytes stream;
        Shared::ActionWriter out(stream);
        Shared::writeRequest(Shared::LoadGameRequest{.bytes = saved}, translation, out);
        m_loaded.receiveQueue().receiveFromHost(stream, m_loaded.translation());
        m_loaded.receiveQueue().executeAll(m_loaded.context());
        ASSERT_NE(m_loaded.simulation().world(), nullptr);
    }

    // What every load rebuilds, rebuilt on the unbroken server as the load does it: its events
    // at the load's phases, its sea map, its ids; and both draw the same random numbers.
    void rebuildWhatALoadRebuilds()
    {
        Database::World& world = *m_unbroken.simulation().world();
        const std::uint32_t step = world.worldTime();
        m_unbroken.eventQueue().clear();
        ASSERT_TRUE(Server::createRuntimeEvents(m_unbroken, world, Server::StoredEventCheck::Refuse));
        m_unbroken.eventQueue().postpone(Server::kWorldDailyTasks, step, GameDate::kStepsPerDay);
        m_unbroken.eventQueue().postpone(Server::kWorldStatistics, step, GameDate::kStepsPerDay);
        m_unbroken.seaMap().initialize(m_unbroken, &world);
        ASSERT_EQ(m_unbroken.translation().registerWorld(&world, true), Shared::Translation::AddResult::Ok);
        m_unbroken.random().seed(GetParam());
        m_loaded.random().seed(GetParam());
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
    const Database::RuleValues* m_previousRules = nullptr;
    Server::ServerData m_unbroken{*m_rules};
    Server::ServerData m_loaded{*m_rules};
    std::optional<Server::HeadlessGame> m_unbrokenGame;
    std::optional<Server::HeadlessGame> m_loadedGame;
};

TEST_P(LoadedGameTest, ALoadedGameWithCoinageTownsPlaysOnAsTheUnbrokenOne)
{
    ASSERT_TRUE(m_unbrokenGame->start(GetParam()));
    ASSERT_TRUE(m_unbrokenGame->runDays(kSaveDay));
    const auto& towns = m_unbroken.simulation().world()->towns();
    ASSERT_TRUE(std::any_of(towns.begin(), towns.end(),
                            [](const auto& town) { return town && (town->status.flagWord & kCoinageFlag) != 0; }))
        << "a town strikes its coins by day " << kSaveDay;

    loadTheSave();
    ASSERT_FALSE(HasFatalFailure());
    rebuildWhatALoadRebuilds();
    ASSERT_FALSE(HasFatalFailure());
    Database::World& unbroken = *m_unbroken.simulation().world();
    Database::World& loaded = *m_loaded.simulation().world();
    ASSERT_TRUE(sameRecords(unbroken, loaded)) << "at the load";
    for (std::uint32_t day = 1; day <= kPlayOnDays; ++day) {
        ASSERT_TRUE(m_unbrokenGame->runDays(1));
        ASSERT_TRUE(m_loadedGame->runDays(1));
        ASSERT_EQ(loaded.worldTime(), unbroken.worldTime());
        ASSERT_TRUE(sameRecords(unbroken, loaded)) << day << " days after the load";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LoadedGameTest, ::testing::Values(1u, 2u, 3u));

} // namespace
