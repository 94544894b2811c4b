// Player actions through the whole road: buildings changing hands, a new home, the day's
// statistics, the logbook, the family and the convoy shortcuts; and the counts and indexes a
// peer's stream may not carry.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/Events/EventTownElection.h"
#include "database/Fleet/Convoy.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"
#include "shared/DbAction/Player/DbActionPlayerFamilyDeath.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"
#include "shared/DbAction/Player/DbActionPlayerStatistics.h"
#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"
#include "shared/DbAction/Player/DbActionPlayerWedding.h"

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// Works on two towns and two traders whose order of creation matters: the player is trader 0 and
// the merchant trader 1, home is town 0 and away is town 1, and the checks on the client's copy
// look them up by these positions. Tests put their own offices, guilds or convoys in place first,
// then call begin(), push actions and run the loopback.
class PlayerActionsTest : public SharedTest::ActionWorldFixture {
protected:
    void SetUp() override
    {
        // Has to come first: it makes the root and the world that addTown and addTrader put their
        // records into.
        ActionWorldFixture::SetUp();
        home = addTown(0, 1);
        away = addTown(1, 1);
        player = addTrader(home, Database::Trader::kHumanPlayer);
        // Set by hand before begin(), because clientPlayer() follows this reference in the
        // client's copy without a check.
        player->playerData = Core::makeRef<Database::PlayerData>();
        merchant = addTrader(home, Database::Trader::kComputerMerchant);
        // This time comes back as the stamp of what the actions record: the step of a logbook
        // entry, the family value after a wedding and the values of the children.
        world().setWorldTime(40000);
    }

    TestSupport::ActionLoopback& begin() { return start(); }

    // Enters the office with its trader and with its town, as initialize is followed by both
    // push_backs here. The two lists hold the references, so the returned pointer is only
    // borrowed.
    Database::Office* openOffice(Database::Trader* trader, Database::Town* town)
    {
        auto office = Core::makeRef<Database::Office>();
        office->initialize(trader, town, nullptr, nullptr);
        trader->offices.push_back(office);
        town->offices.push_back(office);
        return office.get();
    }

    // The office must already have its town, since the building goes into that town's list as
    // well. That list keeps its reference when a sale moves the building from one office to
    // another.
    Database::Building* building(Database::Office* office)
    {
        auto building = Core::makeRef<Database::Building>();
        building->moveToOffice(office);
        office->town->buildings.push_back(building);
        return building.get();
    }

    Database::PlayerData& clientPlayer() const { return *client().traders.at(0)->playerData; }

    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* player = nullptr;
    Database::Trader* merchant = nullptr;
};

// Two sales are queued and run together. The first moves both buildings out of the merchant's
// office at home; the second names a town where the buyer has no office, so the building there
// stays with its seller.
TEST_F(PlayerActionsTest, BuildingsPassBetweenOfficesInTheTown)
{
    Database::Office* selling = openOffice(merchant, home);
    Database::Office* buying = openOffice(player, home);
    Database::Building* first = building(selling);
    Database::Building* second = building(selling);
    Database::Office* elsewhere = openOffice(merchant, away);
    Database::Building* far = building(elsewhere);
    auto& l = begin();

    auto* sale = new ServerDbUpdate<DbActionPlayerTradeBuilding>(merchant, player, home, true);
    sale->addBuilding(first);
    // An empty entry between two real ones may neither stop the sale nor count as a building: the
    // buying office ends with 2, not 1 or 3.
    sale->addBuilding(nullptr);
    sale->addBuilding(second);
    l.push(sale);
    // The player has no office there: nothing changes.
    auto* nowhere = new ServerDbUpdate<DbActionPlayerTradeBuilding>(merchant, player, away, false);
    nowhere->addBuilding(far);
    l.push(nowhere);
    l.run();
    EXPECT_EQ(buying->buildings.size(), 2u);
    EXPECT_TRUE(selling->buildings.empty());
    EXPECT_EQ(elsewhere->buildings.size(), 1u);
    const Database::Office& clientBuying = *client().traders.at(0)->offices.at(0);
    ASSERT_EQ(clientBuying.buildings.size(), 2u);
    // The moved building must point at the client's own office record, so the addresses compared
    // are both from the client's copy.
    EXPECT_EQ(clientBuying.buildings[0]->office.get(), &clientBuying);
    EXPECT_TRUE(l.sameSaveForms());
}

// The two moves differ in one condition. The player leaves a town that has an election event and
// loses the residence there; the merchant is resident of a town without one and keeps it.
TEST_F(PlayerActionsTest, ANewHomeKeepsTheExpeditionPrivilegeAndGivesUpTheOldMayoralty)
{
    auto oldGuild = Core::makeRef<Database::Guild>();
    home->guild = oldGuild;
    oldGuild->getOrAddMember(player);
    // Privilege 3 is kept as a bit, so the mask expected later is 1 << 3 = 8. The test sets it in
    // the old guild only; finding it in the new guild shows that the move carried it over.
    oldGuild->setMemberPrivilege(player, 3);
    auto newGuild = Core::makeRef<Database::Guild>();
    away->guild = newGuild;
    newGuild->getOrAddMember(player);
    home->setResidentTrader(player, 0);
    away->setResidentTrader(merchant, 0);
    // Must be in place before the relocation is pushed, as the election in the town being left
    // decides whether its resident is given up.
    home->dataPart->events.push_back(Core::RefPtr<Database::Event>(Core::makeRef<Database::EventTownElection>().get()));
    // Both towns are entered as candidacies, and the move must leave exactly one of the two.
    player->playerData->addTown(home);
    player->playerData->addTown(away);
    auto& l = begin();

    l.push(new ServerDbUpdate<DbActionPlayerRelocation>(player, away));
    l.run();
    EXPECT_EQ(player->homeTown.get(), away);
    EXPECT_EQ(home->getResidentTrader(), nullptr);
    EXPECT_EQ(newGuild->findMember(player)->privileges, 1u << 3);
    EXPECT_EQ(player->playerData->candidacies().size(), 1u);
    EXPECT_EQ(client().traders.at(0)->homeTown.get(), &clientTown(1));
    EXPECT_TRUE(l.sameSaveForms());

    // Without an election the mayor keeps his residence.
    l.push(new ServerDbUpdate<DbActionPlayerRelocation>(merchant, home));
    l.run();
    EXPECT_EQ(away->getResidentTrader(), merchant);
    EXPECT_EQ(client().traders.at(1)->homeTown.get(), &clientTown(0));
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(PlayerActionsTest, StatisticsAndLogbookTravelWhole)
{
    player->playerData->statistics().reset(0);
    auto& l = begin();
    Database::PlayerSample sample;
    // Needs more than 32 bits: cut to a 32-bit field, 0x100000002 would arrive as 2.
    sample.value = 0x1'0000'0002ull;
    sample.words = {1, 2, 3, 4, 5, 6};
    Database::PlayerDayValues day;
    for (std::size_t i = 0; i < day.words.size(); ++i) {
        // Gives each word its own value (0, 7, 14 and so on), so that a swapped or dropped word
        // changes the result.
        day.words[i] = static_cast<std::uint32_t>(i * 7);
    }
    l.push(new ServerDbUpdate<DbActionPlayerStatistics>(player, sample, day));
    for (std::uint32_t kind : {4u, 5u, 6u}) {
        auto* add = new ServerDbUpdate<DbActionPlayerLogbookAdd>(player);
        add->setEntry(kind, kind * 10, static_cast<std::uint8_t>(kind));
        // The step is already filled in before the push, from the world time and not from an
        // argument of setEntry.
        EXPECT_EQ(add->entry().step, 40000u);
        l.push(add);
    }
    // Removal goes by position. The three adds leave kinds 4, 5 and 6 at positions 0, 1 and 2, so
    // index 1 takes out kind 5 and kind 6 moves down to position 1.
    l.push(new ServerDbUpdate<DbActionPlayerLogbookRemove>(player, 1));
    // An index past the end removes nothing. A negative index is another matter: the reader
    // refuses it as Malformed, as the last test here shows.
    l.push(new ServerDbUpdate<DbActionPlayerLogbookRemove>(player, 7));
    l.run();
    const auto& entries = clientPlayer().logbook().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], (Database::LogbookEntry{40000, 60, 0, 6, 6}));
    EXPECT_EQ(clientPlayer().statistics().sums, player->playerData->statistics().sums);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(PlayerActionsTest, TheFamilyGrowsAndShrinks)
{
    auto& l = begin();
    l.push(new ServerDbUpdate<DbActionPlayerWedding>(player, Database::ByteTriple{{1, 2, 3}}, 1));
    // A second wedding must change nothing while the first one stands: the triple stays 1, 2, 3
    // and the further value stays 1.
    l.push(new ServerDbUpdate<DbActionPlayerWedding>(player, Database::ByteTriple{{7, 7, 7}}, 0));
    // Sends one child more than the four slots hold. The odd children 1 and 3 carry the flag,
    // which gives bits 1 and 3, or 0b1010.
    for (std::uint8_t child = 0; child < 5; ++child) {
        l.push(new ServerDbUpdate<DbActionPlayerNewChild>(player, Database::ByteTriple{{child, child, child}},
                                                           child % 2 == 1));
    }
    l.run();
    const Database::FamilyBlock& family = clientPlayer().family();
    EXPECT_EQ(family.value, 40000u);
    EXPECT_EQ(family.triple.bytes, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(family.further, 1);
    // The fifth child is not stored, but the family value still becomes 0.
    EXPECT_EQ(family.lastValue, 0u);
    EXPECT_EQ(family.childAttributes[3].bytes[0], 3);
    EXPECT_EQ(family.childFlags, 0b1010);
    EXPECT_TRUE(l.sameSaveForms());

    // Closes the gap left by child 2: child 3 moves down to slot 2 with its attributes and its
    // flag, so 0b1010 becomes 0b110 in the lower three bits, and slot 3 is free again.
    l.push(new ServerDbUpdate<DbActionPlayerFamilyDeath>(player, 2));
    l.run();
    EXPECT_EQ(family.childAttributes[2].bytes[0], 3);
    EXPECT_EQ(family.childFlags & 0b0111, 0b0110);
    EXPECT_EQ(family.childValues[3], 0u);
    EXPECT_EQ(clientPlayer().firstFreeChildSlot(), 3u);
    // Index 4, one past the child slots 0 to 3, stands for the spouse. The wedding's values go
    // back to 0 while the children keep theirs.
    l.push(new ServerDbUpdate<DbActionPlayerFamilyDeath>(player, 4));
    l.run();
    EXPECT_EQ(family.value, 0u);
    EXPECT_EQ(family.further, 0);
    EXPECT_EQ(family.childValues[0], 40000u);
    EXPECT_TRUE(l.sameSaveForms());
}

// One convoy may hold several slots at once, as taking slot 2 does not empty slot 9. Pushing a
// null convoy is the way to clear a slot.
TEST_F(PlayerActionsTest, ConvoyShortcuts)
{
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(player, nullptr, 0);
    player->convoys.push_back(convoy);
    auto& l = begin();
    l.push(new ServerDbUpdate<DbActionPlayerConvoyToSlot>(player, convoy.get(), 9));
    l.push(new ServerDbUpdate<DbActionPlayerConvoyToSlot>(player, convoy.get(), 2));
    l.push(new ServerDbUpdate<DbActionPlayerConvoyToSlot>(player, convoy.get(), 10));
    l.run();
    const auto* clientConvoy = client().traders.at(0)->convoys.at(0).get();
    EXPECT_EQ(clientPlayer().convoyInSlot(9), clientConvoy);
    EXPECT_EQ(clientPlayer().convoyInSlot(2), clientConvoy);
    l.push(new ServerDbUpdate<DbActionPlayerConvoyToSlot>(player, nullptr, 9));
    l.run();
    EXPECT_EQ(clientPlayer().convoyInSlot(9), nullptr);
    EXPECT_TRUE(l.sameSaveForms());
}

// Feeds hand-written streams to the client's queue. Each must be refused as a whole, leaving no
// queued action and no new id in the translation.
TEST_F(PlayerActionsTest, APeerMayNotOverstateCountsOrIndexes)
{
    auto& l = begin();
    const std::uint32_t playerId = client().traders.at(0)->id();
    // Carries the expected error too, so a stream refused for some other reason than the one under
    // test still fails the check.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
        ActionStreamError error;
    };
    auto stream = [](auto&& fill) {
        std::vector<std::uint8_t> bytes;
        ActionWriter out(bytes);
        fill(out);
        return bytes;
    };
    const Case cases[] = {
        {"building count",
         stream([&](ActionWriter& out) {
             out.u8(static_cast<std::uint8_t>(DbActionPlayerTradeBuilding::kType));
             out.u32(playerId);
             out.u32(playerId);
             out.u32(0);
             // Announces 0x40000000 buildings with only five bytes to follow. At four bytes an id
             // that makes 0x100000000 bytes, which wraps to 0 in 32-bit arithmetic, so a check on
             // the product alone would miss it.
             out.u32(0x40000000);
             out.u32(0);
             out.u8(0);
         }),
         ActionStreamError::CountTooLarge},
        {"logbook index", stream([&](ActionWriter& out) {
             out.u8(static_cast<std::uint8_t>(DbActionPlayerLogbookRemove::kType));
             out.u32(playerId);
             out.s32(-1);
         }),
         ActionStreamError::Malformed},
        {"statistics cut", stream([&](ActionWriter& out) {
             out.u8(static_cast<std::uint8_t>(DbActionPlayerStatistics::kType));
             out.u32(playerId);
             out.u8(1);
             out.u32(5);
         }),
         ActionStreamError::ShortRead},
        {"logbook entry cut", stream([&](ActionWriter& out) {
             out.u8(static_cast<std::uint8_t>(DbActionPlayerLogbookAdd::kType));
             out.u32(playerId);
             out.u8(0);
             out.u32(0);
             out.u32(0);
         }),
         ActionStreamError::ShortRead},
    };
    const std::size_t mapped = l.clientTranslation().size();
    // The cases share one queue and one translation, so anything a refused stream left behind
    // would show up at once.
    for (const Case& c : cases) {
        const ActionStreamResult result = l.receiveQueue().deserializePeer(c.stream, l.clientTranslation());
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_TRUE(l.receiveQueue().empty()) << c.what;
        EXPECT_EQ(l.clientTranslation().size(), mapped) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
    }
    EXPECT_TRUE(l.sameSaveForms());
}

} // namespace
