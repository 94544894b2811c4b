// The save body of a trader, byte by byte, in its current layout and the two older ones, and a
// populated trader that round-trips and is taken apart by its own release of what it holds.
#include "DatabaseSamples.h"
#include "FleetSamples.h"
#include "Holder.h"
#include "LiveObjects.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Traders/Trader.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using Database::Trader;
using TestSupport::Bytes;
using TestSupport::hex;

// Compares a trader's saved bytes with a body written out by hand, then loads those bytes and
// checks the values and the bytes of a second save. The older layouts go through the same steps
// and have to come out in the current one. The last two tests use traders with many linked
// records, where saving must come before the release that takes the records apart. They count live
// objects after the loaded copies have gone, which shows whether records that refer to each other
// were let go.
constexpr std::uint32_t kNull = 0xFFFFFFFF;

std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

// A merchant without records around it: one reputation entry, without a town.
Bytes body(std::uint32_t version, std::uint8_t byteI = 0x49)
{
    Bytes b;
    // The number after the version identifies the object within the bytes. The trader is the
    // first, and its reputation entry further down has the next one.
    b.u32(Serialization::TypeLibrary::keyOf("Trader")).u8(static_cast<std::uint8_t>(version)).u32(0x31000001);
    b.u8(0).u32(10);    // body head
    b.u8(0).u32(kNull); // world
    b.u8(0).u32(0);     // convoys
    b.u8(0).u32(0);     // offices
    // The treks stand between the offices and the home town, so a reader that ignored the version
    // would take the town's bytes for a list.
    if (version >= 2) {
        b.u8(0).u32(0); // treks
    }
    b.u8(0).u32(kNull);                        // home town
    b.u8(0).u32(kNull);                        // hideout
    b.u8(0).u8(1).u8(17).u8(40);               // name bytes
    // Negative money is written as its two's complement bit pattern, which the unsigned cast
    // provides.
    b.u32(Trader::kComputerMerchant).u32(static_cast<std::uint32_t>(-125000)).u8(0x48); // kind, money, byte H
    if (version >= 1) {
        b.u8(byteI);
    }
    b.u8(0).u32(0); // guilds
    b.u8(0).u32(1); // reputations: per entry its reference, version byte, town, value, word, factor
    b.u32(0x31000002).u8(0).u8(0).u32(kNull).u32(static_cast<std::uint32_t>(-1000)).u32(7).u32(f32(-0.5f));
    b.u32(f32(2.5f)).u32(f32(0.625f)); // value J, standing
    b.u8(0).u32(kNull);                // player data
    b.u8(0).u32(kNull);                // pirate info
    return b;
}

class TraderBodyTest : public RecordTest::DatabaseFixture {
protected:
    static Core::RefPtr<Trader> loadChecked(const std::vector<std::uint8_t>& bytes)
    {
        Core::RefPtr<Trader> trader;
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), trader);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here and the callers have to check the trader before using it.
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return trader;
    }
};

TEST_F(TraderBodyTest, CurrentBodyIsWrittenAsTheTableSaysAndReadBack)
{
    auto trader = Core::makeRef<Trader>();
    trader->setId(10);
    trader->initialize(nullptr, Trader::kComputerMerchant, {1, 17, 40}, nullptr);
    trader->addMoney(-125000, 0);
    trader->setRank(0x48);
    trader->setByteI(0x49);
    // The three calls with a null town share one reputation entry, which is why the body holds a
    // single one. The value asked for is -2000, but -1000 is what gets stored.
    trader->setReputation(nullptr, -2000);
    trader->setReputationFactor(nullptr, -0.5f);
    trader->setOfficeStanding(nullptr, 7);
    trader->setOverallReputation(2.5f);
    trader->changeStanding(0.625f);
    const Bytes expected = body(Trader::kTypeVersion);
    EXPECT_EQ(hex(save(*trader)), hex(expected));

    Core::RefPtr<Trader> loaded = loadChecked(expected);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(hex(save(*loaded)), hex(expected));
    EXPECT_EQ(loaded->id(), 10u);
    EXPECT_EQ(loaded->nameBytes, (Database::NameBytes{1, 17, 40}));
    EXPECT_EQ(loaded->kind, Trader::kComputerMerchant);
    EXPECT_EQ(loaded->money(), -125000);
    EXPECT_EQ(loaded->rank(), 0x48);
    EXPECT_EQ(loaded->byteI(), 0x49);
    ASSERT_EQ(loaded->reputations().size(), 1u);
    const Database::ReputationEntry& entry = *loaded->reputations()[0];
    EXPECT_FALSE(entry.town);
    EXPECT_EQ(entry.value, -1000);
    EXPECT_EQ(entry.officeStanding, 7u);
    EXPECT_EQ(entry.factor, -0.5f);
    EXPECT_EQ(loaded->overallReputation(), 2.5f);
    EXPECT_EQ(loaded->standing(), 0.625f);
    // Loading fills the fields without marking them as changed.
    EXPECT_EQ(loaded->changeBits(), 0u);
}

TEST_F(TraderBodyTest, OlderLayoutsLackTheTreksAndByteI)
{
    struct Case {
        std::uint32_t version;
        std::uint8_t byteI;
    };
    // A version 0 body has no byte I, and the trader then gets 1. The pair {1, 0} shows that a
    // stored 0 is kept and not replaced by that default.
    for (const Case& c : std::vector<Case>{{0, 1}, {1, 0x49}, {1, 0}, {2, 0x49}}) {
        SCOPED_TRACE(c.version);
        Core::RefPtr<Trader> trader = loadChecked(body(c.version, c.byteI));
        ASSERT_TRUE(trader);
        EXPECT_TRUE(trader->treks.empty());
        EXPECT_EQ(trader->byteI(), c.byteI);
        EXPECT_EQ(trader->money(), -125000);
        EXPECT_EQ(trader->reputations().size(), 1u);
        EXPECT_EQ(trader->standing(), 0.625f);
        // The version 0 trader now writes its default 1, and an empty list of treks appears in the
        // bytes of both older layouts.
        EXPECT_EQ(hex(save(*trader)), hex(body(Trader::kTypeVersion, c.byteI))) << "saved in the current layout";
    }
}

TEST_F(TraderBodyTest, APopulatedTraderRoundTripsSharesItsTownsAndIsFreedByItsRelease)
{
    std::vector<std::uint8_t> bytes;
    {
        Core::RefPtr<Trader> trader = DatabaseSamples::trader();
        bytes = save(*trader);
        // Records of the trader can refer back to it, so its contents are released by hand before
        // the last local reference goes.
        trader->destroyContents();
    }
    // Set up after the first trader's scope has closed, so that the count at the end is about the
    // loaded records.
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Trader> loaded = loadChecked(bytes);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(save(*loaded), bytes);

        ASSERT_TRUE(loaded->homeTown);
        EXPECT_EQ(loaded->homeTown->id(), 20u);
        EXPECT_EQ(loaded->getHomeRegion(), 2);
        ASSERT_EQ(loaded->offices.size(), 2u);
        // The office is looked up by the town's address, so this holds only if loading made one
        // town object for both references.
        EXPECT_EQ(loaded->findOffice(loaded->homeTown.get()), loaded->offices[0].get()) << "one home town for all";
        ASSERT_NE(loaded->findReputationEntry(loaded->homeTown.get()), nullptr);
        EXPECT_EQ(loaded->findReputationEntry(loaded->homeTown.get())->value, 250);
        ASSERT_NE(loaded->findReputationEntry(loaded->offices[1]->town.get()), nullptr);
        EXPECT_EQ(loaded->findReputationEntry(loaded->offices[1]->town.get())->factor, -0.5f);
        EXPECT_EQ(loaded->getNegativeReputationTotal(), -1.0f);
        EXPECT_EQ(loaded->convoys.size(), 2u);
        EXPECT_EQ(loaded->treks.size(), 1u);
        EXPECT_EQ(loaded->guilds.size(), 2u);
        ASSERT_TRUE(loaded->playerData);
        EXPECT_EQ(loaded->playerData->firstName().view(), u"Hinrich");

        loaded->destroyContents();
        // The local reference is the one left; a released record that still held the trader would
        // make this larger.
        EXPECT_EQ(loaded->referenceCount(), 1u);
    }
    EXPECT_EQ(live.count(), 0) << "a record of the trader outlived it";
}

// The events around a trader: an expedition of its convoy and an attack on its trek.
struct TraderEvents {
    Core::RefPtr<Database::EventWorldExpedition> expedition;
    Core::RefPtr<Database::EventWorldTrekAttack> attack;

    // One list of fields serves saving and loading, so its order is the order in the bytes.
    // Changing it would make existing bytes unreadable.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.expedition, self.attack);
    }
};
using EventsHolder = RecordTest::Holder<TraderEvents, "TraderEvents">;

TEST_F(TraderBodyTest, ATradersFleetTreksAndEventsRoundTripAndAreFreedByTheirReleases)
{
    using namespace Database;
    registerHolders<EventsHolder>();
    std::vector<std::uint8_t> bytes;
    // The trader is reached through the expedition, so its contents are released before the
    // expedition lets go of its own records.
    auto release = [](EventsHolder& holder) {
        holder.held.expedition->trader()->destroyContents();
        holder.held.expedition->releaseHeldRecords();
        holder.held.attack->releaseHeldRecords();
    };
    {
        Core::RefPtr<Trader> trader = DatabaseSamples::trader();
        trader->convoys.clear();
        trader->treks.clear();
        auto convoy = Core::makeRef<Convoy>();
        convoy->setId(60);
        convoy->initialize(trader.get(), DatabaseSamples::cargo().get(), 2);
        // The convoy already names the trader as its owner, but the trader's list is filled
        // separately.
        trader->convoys.emplace_back(convoy.get());
        for (std::uint32_t id : {61u, 62u}) {
            auto ship = Core::makeRef<Ship>();
            ship->setId(id);
            ship->setOwner(trader.get());
            FleetSamples::enlist(*convoy, *ship);
        }
        auto captain = Core::makeRef<Captain>();
        captain->setId(63);
        // Captain and convoy refer to each other, and the two sides of the link are set by
        // separate calls.
        captain->assignCommand(convoy.get());
        convoy->setCaptain(captain.get());
        convoy->setAutoTradeLogic(FleetSamples::logic().get());
        auto trek = Core::makeRef<Trek>();
        trek->setId(64);
        trek->initialize(trader.get(), 1, nullptr, DatabaseSamples::cargo().get(), 3);
        auto holder = Core::makeRef<EventsHolder>();
        holder->held.attack = Core::makeRef<EventWorldTrekAttack>();
        // This trek is not entered in the trader's list, so the attack is what brings it into the
        // saved bytes.
        holder->held.attack->trek = trek;
        holder->held.expedition = Core::makeRef<EventWorldExpedition>();
        holder->held.expedition->start(trader.get(), convoy.get(), {1, 2}, {1, 2, 3}, 0, 0, 0, 0);
        // The name is taken from the convoy given to start(), so the copy has to come after that
        // call.
        holder->held.expedition->copyConvoyName();
        EXPECT_EQ(holder->held.expedition->convoyName().view(), u"Wappen von Hamburg");
        bytes = save(*holder);
        release(*holder);
    }
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<EventsHolder> loaded;
        ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).ok());
        EXPECT_EQ(save(*loaded), bytes);
        // The same release is applied to the loaded copy; without it, records that hold each other
        // would stay alive past the end of this scope.
        release(*loaded);
    }
    EXPECT_EQ(live.count(), 0) << "a record outlived the releases";
}

} // namespace
