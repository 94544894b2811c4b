// A player's merchant house made on both sides, the world's statistics of a day, and the counts
// a peer's stream may not overstate for them.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Player/DbActionPlayerCreate.h"
#include "shared/DbAction/World/DbActionWorldStatistics.h"

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// Adds no records of its own, because one test needs a world without traders to see the new one
// appear. Each test builds its town or statistics before begin().
class PlayerCreateTest : public SharedTest::ActionWorldFixture {
protected:
    TestSupport::ActionLoopback& begin() { return start(); }
    Database::World& clientWorld() const { return *client().world; }
};

// Covers all that the one action has to set up: the trader and its player data, the reputation
// entry for the home town, the guild membership and the place in the world's list of traders.
TEST_F(PlayerCreateTest, AMerchantHouseJoinsItsHomeTownAndTheWorld)
{
    // The 2 is the town's own index; clientTown(0) below goes by its position in the list, where
    // it is the first.
    Database::Town* home = addTown(2, 1);
    home->guild = Core::makeRef<Database::Guild>();
    // 3 * 256 = 768 must come back as the start step of the new player's statistics.
    world().setWorldTime(3 * 256);
    auto& l = begin();
    PlayerProfile profile;
    profile.firstName.assignUtf8("Hinrik");
    profile.familyName.assignUtf8("Vos");
    profile.choices = {7, 2, 5, 6};
    auto* create = new ServerDbUpdate<DbActionPlayerCreate>();
    create->set(home, 1, 25000, profile);
    l.push(create);
    // The server applies the action on push, before any bytes are exchanged, so its world has the
    // trader while the client still waits for run().
    EXPECT_EQ(world().traders().size(), 1u) << "executed when pushed";
    l.run();

    ASSERT_EQ(clientWorld().traders().size(), 1u);
    const Database::Trader& player = *clientWorld().traders()[0];
    EXPECT_EQ(player.kind, Database::Trader::kHumanPlayer);
    EXPECT_EQ(player.homeTown.get(), &clientTown(0));
    EXPECT_EQ(player.money(), 25000);
    ASSERT_NE(player.playerData, nullptr);
    EXPECT_EQ(player.playerData->firstName().toUtf8Buffer(), "Hinrik");
    EXPECT_EQ(player.playerData->secondName().toUtf8Buffer(), "Vos");
    // The third of the profile's choices ends up in byteA and the first in byteF, so the order of
    // the list above matters.
    EXPECT_EQ(player.playerData->byteA(), 5);
    EXPECT_EQ(player.playerData->byteF(), 7);
    EXPECT_EQ(player.playerData->statistics().startStep, 3u * 256);
    ASSERT_NE(player.findReputationEntry(&clientTown(0)), nullptr);
    EXPECT_EQ(clientTown(0).guild->findMember(&player)->privileges, 1u);
    EXPECT_EQ(player.guilds.size(), 1u);
    // The records are created separately on each side, and later actions name them by id, so both
    // sides must have given them the same ids.
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(PlayerCreateTest, TheDaysSamplesGoIntoTheWorldStatistics)
{
    // Done before begin(), so that the client's copy starts with the same periods as the server.
    world().statistics().reset(3, 0);
    auto& l = begin();
    auto* day = new ServerDbUpdate<DbActionWorldStatistics>(root->world.get());
    Database::StatisticsSample sample;
    sample.value = 100;
    sample.byte = 4;
    sample.goods.fill(90);
    day->addSample(0, sample);
    // Reusing the sample relies on addSample having taken its own copy: the total below is 100 +
    // 300 = 400, where a shared sample would give 600.
    sample.value = 300;
    day->addSample(2, sample);
    l.push(day);
    l.run();
    EXPECT_EQ(clientWorld().statistics().periods[2].sums.sum, 300u);
    // The last period holds the total over the others, while period 2 has only its own 300.
    EXPECT_EQ(clientWorld().statistics().periods.back().sums.sum, 400u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(PlayerCreateTest, APeerMayNotOverstateNamesOrSamples)
{
    addTown(0, 0);
    auto& l = begin();
    // The create streams enter two new records, under this id and the one after it, so their ids
    // are in order and the name length is left as the reason to refuse.
    const std::uint32_t next = l.clientTranslation().nextId();
    auto stream = [](auto&& fill) {
        std::vector<std::uint8_t> bytes;
        ActionWriter out(bytes);
        fill(out);
        return bytes;
    };
    const std::vector<std::uint8_t> cases[] = {
        stream([&](ActionWriter& out) {
            out.u8(static_cast<std::uint8_t>(DbActionPlayerCreate::kType));
            out.u32(0);
            out.u32(next);
            out.u32(next + 1);
            out.s32(0);
            out.u8(0);
            out.zeroByte();
            out.zeroByte();
            // Promises 0x7FFFFFFF characters and delivers one. At two bytes each the size is
            // 0xFFFFFFFE, which no longer fits a signed 32-bit number.
            out.s32(0x7FFFFFFF);
            out.u16('A');
        }),
        stream([&](ActionWriter& out) {
            out.u8(static_cast<std::uint8_t>(DbActionPlayerCreate::kType));
            out.u32(0);
            out.u32(next);
            out.u32(next + 1);
            out.s32(0);
            out.u8(0);
            out.zeroByte();
            out.zeroByte();
            // A negative length must be refused as well, and not be taken for a huge unsigned one.
            out.s32(-2);
        }),
        stream([&](ActionWriter& out) {
            out.u8(static_cast<std::uint8_t>(DbActionWorldStatistics::kType));
            out.id(&clientWorld());
            // Announces two samples, but the stream ends inside the first.
            out.u32(2);
            out.u8(0);
            out.s32(1);
        }),
        stream([&](ActionWriter& out) {
            out.u8(static_cast<std::uint8_t>(DbActionWorldStatistics::kType));
            out.id(&clientWorld());
            // Has only the top bit set: negative if read as signed, and 0 once doubled in 32 bits.
            out.u32(0x80000000);
        }),
    };
    const std::size_t mapped = l.clientTranslation().size();
    for (const auto& bytes : cases) {
        const ActionStreamResult result = l.receiveQueue().deserializePeer(bytes, l.clientTranslation());
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(l.receiveQueue().empty());
        // A create stream names its new ids before the faulty length, so this also shows that none
        // of them stays behind after the refusal.
        EXPECT_EQ(l.clientTranslation().size(), mapped);
    }
    EXPECT_TRUE(clientWorld().traders().empty());
}

} // namespace
