// Guilds with their members and privileges, sovereigns with their mood, town entries and
// battle, and the bodies of both.
#include "Holder.h"
#include "LiveObjects.h"
#include "RecordThenMark.h"
#include "TownRecordSamples.h"
#include "database/Battles/TownBattle.h"
#include "database/Towns/Sovereign.h"
#include "database/Traders/Guild.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Database::Guild;
using Database::GuildMember;
using Database::Sovereign;
using Database::Trader;
using Serialization::LoadError;
using TestSupport::Bytes;
using TestSupport::hex;

constexpr std::uint32_t kNull = 0xFFFFFFFF;

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(GuildTest, AMemberIsListedOnce)
{
    auto guild = Core::makeRef<Guild>();
    EXPECT_EQ(guild->town(), nullptr);
    EXPECT_TRUE(guild->members().empty());
    Core::RefPtr<Trader> trader = TownRecordSamples::trader(1, 5);
    EXPECT_EQ(guild->findMember(trader.get()), nullptr);

    GuildMember& first = guild->getOrAddMember(trader.get());
    GuildMember& again = guild->getOrAddMember(trader.get());
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(guild->members().size(), 1u);
    EXPECT_EQ(first.trader.get(), trader.get());
    EXPECT_EQ(first.privileges, 0u);
    EXPECT_EQ(guild->findMember(trader.get()), &first);
    // One reference is the local variable's, the other the member entry's; asking for the member
    // twice adds no third.
    EXPECT_EQ(trader->referenceCount(), 2u);
    EXPECT_EQ(guild->changeBits(), 0u);
    guild->dropReferences();
}

TEST(GuildTest, PrivilegesAreGrantedToMembersOnly)
{
    auto guild = Core::makeRef<Guild>();
    Core::RefPtr<Trader> member = TownRecordSamples::trader(1, 5);
    Core::RefPtr<Trader> stranger = TownRecordSamples::trader(2, 1);
    // Written straight into the entry, past setMemberPrivilege, so the change bits are still 0 for
    // the check on the stranger.
    guild->getOrAddMember(member.get()).privileges = 1;

    guild->setMemberPrivilege(stranger.get(), Guild::kPrivilegeOffice);
    EXPECT_EQ(guild->changeBits(), 0u);
    EXPECT_EQ(guild->findMember(stranger.get()), nullptr);

    // A privilege is a bit number: 9 is the 1 already there plus 1 << 3.
    guild->setMemberPrivilege(member.get(), Guild::kPrivilegeExpedition);
    EXPECT_EQ(guild->findMember(member.get())->privileges, 9u);
    EXPECT_EQ(guild->changeBits(), Guild::kChangePrivileges);
    // The number counts modulo 32, so 32 more names the same bit: 9 plus 1 << 1 gives 11.
    guild->setMemberPrivilege(member.get(), 32 + Guild::kPrivilegeBaseProduction);
    EXPECT_EQ(guild->findMember(member.get())->privileges, 11u);
    guild->dropReferences();
}

TEST(GuildTest, ReleasingTheReferencesFreesTheMembersAndLeavesNothingAlive)
{
    RecordTest::LiveObjects live;
    // Watches the entry without keeping it alive, so its expiry means that nothing but the guild
    // still owned it.
    std::weak_ptr<GuildMember> entry;
    {
        Core::RefPtr<Guild> guild = TownRecordSamples::guild();
        entry = guild->members().front();
        guild->dropReferences();
        EXPECT_TRUE(guild->members().empty());
        EXPECT_EQ(guild->town(), nullptr);
        EXPECT_TRUE(entry.expired());
    }
    EXPECT_EQ(live.count(), 0);
}

TEST(SovereignTest, InitializeTakesTheTownsOfTheRegionInTheWorldsOrder)
{
    auto world = Core::makeRef<Database::World>();
    // The arguments are id, index and region: entries of the sovereign carry the index, here 5,
    // not the id.
    world->towns().push_back(TownRecordSamples::town(1, 5, 2));
    world->towns().push_back(TownRecordSamples::town(2, 6, 1));
    world->towns().push_back(nullptr);
    world->towns().push_back(TownRecordSamples::town(3, 0, 2));
    auto sovereign = Core::makeRef<Sovereign>();
    EXPECT_EQ(sovereign->townBattle(), nullptr);
    EXPECT_TRUE(sovereign->towns().empty());
    // A battle and step are set first, so the checks below show that initialize clears them and
    // doesn't merely find them empty.
    sovereign->setTownBattle(TownRecordSamples::townBattle().get(), 99);

    sovereign->initialize(3, world.get(), 2);
    EXPECT_EQ(sovereign->region(), 2);
    EXPECT_EQ(sovereign->kind(), 3);
    EXPECT_EQ(sovereign->ratio(), 1.0f);
    EXPECT_EQ(sovereign->townBattle(), nullptr);
    EXPECT_EQ(sovereign->battleStep(), 0u);
    EXPECT_EQ(sovereign->towns(), (std::vector<Sovereign::TownEntry>{{0, 0, 5}, {0, 0, 0}}));
    // Takes a town's index and gives the position in the list, so index 0 is found at position 1.
    EXPECT_EQ(sovereign->findEntry(0), 1);
    EXPECT_EQ(sovereign->findEntry(6), Sovereign::kNoEntry) << "a town of another region";
    EXPECT_TRUE(sovereign->hasTown(world->towns()[0].get()));
    EXPECT_FALSE(sovereign->hasTown(world->towns()[1].get()));
    EXPECT_FALSE(sovereign->hasTown(nullptr));

    // addTown doesn't ask for the region: the town of region 1 goes in once, at position 2, while
    // the repeat, the town already listed and null add nothing.
    sovereign->addTown(world->towns()[1].get());
    sovereign->addTown(world->towns()[1].get());
    sovereign->addTown(world->towns()[0].get());
    sovereign->addTown(nullptr);
    EXPECT_EQ(sovereign->towns().size(), 3u);
    EXPECT_EQ(sovereign->findEntry(6), 2);
}

TEST(SovereignTest, TheRatioStaysWithin0And1)
{
    struct Case {
        float start;
        const char* change;
        float by;
        float ratio;
        float previous;
    };
    const Case cases[] = {
        {0.5f, "set", 1.5f, 1.0f, 0.25f},
        {0.5f, "set", -0.2f, 0.0f, 0.25f},
        {0.5f, "set", 0.75f, 0.75f, 0.25f},
        {0.5f, "set keeping the previous", 0.75f, 0.75f, 0.5f},
        {0.9f, "add", 0.3f, 1.0f, 0.9f},
        {0.1f, "add", -0.3f, 0.0f, 0.1f},
        {0.5f, "add", 0.25f, 0.75f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.change << " " << c.by << " on " << c.start);
        Sovereign sovereign;
        // setRatioKeepPrevious moves the current ratio into the previous one, and so does
        // addRatio, while setRatio leaves the previous one alone. After these two calls the
        // previous ratio is 0.25 and the current one c.start; a further set to 1.5 gives 1 and
        // still 0.25, while adding 0.3 to 0.9 gives 1 and 0.9.
        sovereign.setRatio(0.25f);
        sovereign.setRatioKeepPrevious(c.start);
        sovereign.clearChangeBits();
        if (std::string(c.change) == "set") {
            sovereign.setRatio(c.by);
        } else if (std::string(c.change) == "add") {
            sovereign.addRatio(c.by);
        } else {
            sovereign.setRatioKeepPrevious(c.by);
        }
        EXPECT_EQ(sovereign.ratio(), c.ratio);
        EXPECT_EQ(sovereign.previousRatio(), c.previous);
        EXPECT_EQ(sovereign.changeBits(), Sovereign::kChangeRatio);
    }
}

TEST(SovereignTest, ANewValueMovesTheTargetByTheMood)
{
    struct Case {
        float ratio;
        float target;
        float value;
        float after;
    };
    // The figures follow five bands of the ratio. Below 0.2 the target rises by 2 percent of the
    // value and from 0.2 by 1 percent, in both only while the value is above the target; at 0.5 it
    // stays; at 0.7 it falls by 1 percent and from 0.8 by 2 percent. No result goes below 1. At
    // ratio 0.7 a value of 50 takes 10 to 9.5.
    const Case cases[] = {
        {0.1f, 1.0f, 50.0f, 2.0f},
        {0.1f, 60.0f, 50.0f, 60.0f}, // not above the target
        {0.3f, 1.0f, 50.0f, 1.5f},
        {0.3f, 50.0f, 50.0f, 50.0f},
        {0.5f, 10.0f, 50.0f, 10.0f},
        {0.5f, 0.5f, 50.0f, 1.0f}, // only the floor
        {0.7f, 10.0f, 50.0f, 9.5f},
        {0.9f, 1.0f, 50.0f, 1.0f}, // 0, then the floor
        {0.9f, 10.0f, 50.0f, 9.0f},
        {0.2f, 1.0f, 100.0f, 2.0f}, // 0.2 is in the second band
        {0.8f, 10.0f, 100.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", target " << c.target << ", value " << c.value);
        auto world = Core::makeRef<Database::World>();
        world->towns().push_back(TownRecordSamples::town(1, 7, 0));
        Sovereign sovereign;
        sovereign.initialize(0, world.get(), 0);
        sovereign.setRatio(c.ratio);
        sovereign.setEntryTarget(0, c.target);
        sovereign.clearChangeBits();
        sovereign.setEntryValue(0, 7, c.value);
        EXPECT_EQ(sovereign.getEntryValue(0), c.value);
        EXPECT_EQ(sovereign.getEntryTarget(0), c.after);
        // The bit is set even in the rows where the target ends where it began, such as 60.
        EXPECT_EQ(sovereign.changeBits(), Sovereign::kChangeEntryTarget);
    }
}

TEST(SovereignTest, EntriesOutsideOrOfAnotherTownChangeNothing)
{
    auto world = Core::makeRef<Database::World>();
    world->towns().push_back(TownRecordSamples::town(1, 7, 0));
    Sovereign sovereign;
    sovereign.initialize(0, world.get(), 0);
    sovereign.clearChangeBits();
    // Position 0 holds the town with index 7, so 8 doesn't match and the value is dropped;
    // position 1 is past the only entry.
    sovereign.setEntryValue(0, 8, 50.0f);
    sovereign.setEntryValue(1, 7, 50.0f);
    sovereign.setEntryTarget(1, 5.0f);
    EXPECT_EQ(sovereign.changeBits(), 0u);
    EXPECT_EQ(sovereign.getEntryValue(0), 0.0f);
    EXPECT_EQ(sovereign.getEntryTarget(0), 0.0f);
    EXPECT_EQ(sovereign.getEntryValue(1), 0.0f);
    EXPECT_EQ(sovereign.getEntryTarget(1), 0.0f);
    sovereign.setEntryTarget(0, 5.0f);
    EXPECT_EQ(sovereign.getEntryTarget(0), 5.0f);
    EXPECT_EQ(sovereign.changeBits(), Sovereign::kChangeEntryTarget);
}

TEST(SovereignTest, TheSovereignTakesItsBattleApartWhenItGoes)
{
    RecordTest::LiveObjects live;
    {
        // Held outside the inner block, so the battle is still there to be looked at once its
        // sovereign is gone.
        Core::RefPtr<Database::TownBattle> battle;
        {
            Core::RefPtr<Sovereign> sovereign = TownRecordSamples::sovereign();
            battle = sovereign->townBattle();
            EXPECT_EQ(sovereign->battleStep(), 0x5000u);
            ASSERT_NE(battle->town(), nullptr);
        }
        // This reference keeps the battle alive, but the sovereign's end has emptied it: no town,
        // no defenders, and this variable as the last holder.
        EXPECT_EQ(battle->town(), nullptr);
        EXPECT_TRUE(battle->defenders().empty());
        EXPECT_EQ(battle->referenceCount(), 1u);
    }
    EXPECT_EQ(live.count(), 0);
}

// ------------------------------------------------------------------------------------------
// Bodies.

class GuildSovereignBodyTest : public RecordTest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        Serialization::TypeLibrary::instance()->registerType<Trader>();
    }
};

// A record's reference form with its body, as the record writes it, under another object
// reference (the record holds no other record).
std::vector<std::uint8_t> referenceForm(const Core::ReferencedObject& record, std::uint32_t object)
{
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, &record);
    // Bytes 0 to 3 are the type key and byte 4 the version; the object reference follows with its
    // low byte first, so 0x31000003 becomes 03 00 00 31.
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[5 + i] = static_cast<std::uint8_t>(object >> (8 * i));
    }
    return bytes;
}

TEST_F(GuildSovereignBodyTest, GuildBodies)
{
    auto guild = Core::makeRef<Guild>();
    guild->setId(95);
    Bytes empty;
    empty.u32(keyOf("Guild")).u8(0).u32(0x31000001).u8(0).u32(95).u8(0).u32(kNull).u8(0).u32(0);
    EXPECT_EQ(hex(save(*guild)), hex(empty));
    Core::RefPtr<Guild> loadedEmpty = loadChecked<Guild>(empty);
    ASSERT_TRUE(loadedEmpty);
    EXPECT_TRUE(loadedEmpty->members().empty());

    Core::RefPtr<Trader> trader = TownRecordSamples::trader(97, 5);
    guild->getOrAddMember(trader.get());
    guild->setMemberPrivilege(trader.get(), 2);
    // A null trader gets an entry of its own, saved as a null reference with privileges 0.
    guild->getOrAddMember(nullptr);
    Bytes members;
    members.u32(keyOf("Guild")).u8(0).u32(0x31000001).u8(0).u32(95).u8(0).u32(kNull).u8(0).u32(2);
    // Objects are numbered as they are written: the guild is 1, its first member 2, that member's
    // trader 3 and the second member 4. Saved by itself the trader would carry another number,
    // hence referenceForm. Privilege number 2 is stored as 1 << 2 = 4.
    members.u32(0x31000002).u8(0).u8(0).append(referenceForm(*trader, 0x31000003)).u32(4);
    members.u32(0x31000004).u8(0).u8(0).u32(kNull).u32(0);
    const std::vector<std::uint8_t> bytes = save(*guild);
    EXPECT_EQ(hex(bytes), hex(members));
    Core::RefPtr<Guild> loaded = loadChecked<Guild>(bytes);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->members().size(), 2u);
    EXPECT_EQ(loaded->members()[0]->trader->id(), 97u);
    EXPECT_EQ(loaded->members()[0]->privileges, 4u);
    EXPECT_EQ(loaded->members()[1]->trader, nullptr);
    EXPECT_EQ(loaded->changeBits(), 0u);
    loaded->dropReferences();
    guild->dropReferences();
}

Bytes sovereignBytes(std::uint8_t version)
{
    Bytes b;
    b.u32(Serialization::TypeLibrary::keyOf("Sovereign")).u8(version).u32(0x31000001).u8(0).u32(100);
    b.u32(bits(0.75f)).u32(bits(1.0f));
    // Layout 0 has no battle step here; apart from the version byte, the rest is the same in both
    // layouts.
    if (version >= 1) {
        b.u32(0x5000);
    }
    b.u8(1).u8(4).u8(0).u32(kNull);
    b.u8(0).u32(2);
    // Each entry holds its value, its target and the town's index in one byte.
    b.u8(0).u32(bits(0.0f)).u32(bits(3.0f)).u8(0);
    return b.u8(0).u32(bits(80.0f)).u32(bits(1.0f)).u8(2);
}

TEST_F(GuildSovereignBodyTest, SovereignBodiesAndTheBattleStepOfLayout0)
{
    auto world = Core::makeRef<Database::World>();
    world->towns().push_back(TownRecordSamples::town(1, 0, 1));
    world->towns().push_back(TownRecordSamples::town(2, 2, 1));
    auto sovereign = Core::makeRef<Sovereign>();
    sovereign->setId(100);
    sovereign->initialize(4, world.get(), 1);
    // initialize leaves the ratio at 1, so this gives 0.75 with 1 as the previous ratio.
    sovereign->addRatio(-0.25f);
    sovereign->setEntryTarget(0, 3.0f);
    // At ratio 0.75 the target would fall from 0 by 1 percent of 80 to -0.8, and the floor makes
    // it 1.
    sovereign->setEntryValue(1, 2, 80.0f);
    sovereign->setTownBattle(nullptr, 0x5000);
    EXPECT_EQ(hex(save(*sovereign)), hex(sovereignBytes(1)));

    for (const std::uint8_t version : {0, 1}) {
        SCOPED_TRACE(int(version));
        Core::RefPtr<Sovereign> loaded = loadChecked<Sovereign>(sovereignBytes(version));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->battleStep(), version == 0 ? 0u : 0x5000u);
        EXPECT_EQ(loaded->ratio(), 0.75f);
        EXPECT_EQ(loaded->previousRatio(), 1.0f);
        EXPECT_EQ(loaded->towns(), sovereign->towns());
        EXPECT_EQ(loaded->region(), 1);
        EXPECT_EQ(loaded->kind(), 4);
    }
}

} // namespace
