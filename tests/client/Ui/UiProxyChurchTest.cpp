// The church and tavern proxies over a client in a small world: the prayer's timing, the prices
// that grow with the player's rank, the guard limit and the pirate list.
#include "TownBuildingFixture.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Ui/UiProxyChurch.h"
#include "client/Ui/UiProxyPub.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/Traders/PlayerData.h"

#include <gtest/gtest.h>

namespace {

using Client::UiProxyChurch;
using Client::UiProxyPub;

class ChurchProxyTest : public ClientTest::TownBuildingFixture {
protected:
    // Every player has the rank number.
    void rankNumber(std::int32_t rank) { rules->gameRules.standardPayments = {{0, rank}}; }

    // Takes all waiting signals and counts those that match the prayer signal in every field.
    // Taking them empties the queue, so each call covers only the time since the last one.
    std::size_t prayerSignals()
    {
        std::size_t count = 0;
        for (const auto& signal : takeSignals()) {
            count += signal == ClientTest::Signal{UiProxyChurch::kPrayerSignal, 3, -1, 0} ? 1 : 0;
        }
        return count;
    }

    UiProxyChurch& church() { return client.proxies.church(); }
    UiProxyPub& pub() { return client.proxies.pub(); }
};

TEST_F(ChurchProxyTest, APrayerEndsOnceFiveSecondsAfterTheLastOne)
{
    // The clock stands at 1 second, so the first prayer would end at 6. The second one at 3 moves
    // the end to 8, which is why 6.5 brings no signal.
    church().update(1.0f);
    church().pray();
    EXPECT_EQ(prayerSignals(), 1u) << "the prayer starts at once";
    church().update(3.0f);
    church().pray();
    EXPECT_EQ(prayerSignals(), 1u);
    EXPECT_FLOAT_EQ(church().prayerEnd(), 8.0f) << "the second prayer moves the end";
    church().update(6.5f);
    EXPECT_EQ(prayerSignals(), 0u) << "the first prayer's end has been moved on";
    // The end itself counts: a clock of exactly 8 is enough to finish the prayer.
    church().update(8.0f);
    EXPECT_EQ(prayerSignals(), 1u);
    church().update(9.0f);
    EXPECT_EQ(prayerSignals(), 0u) << "it ends once";
}

TEST_F(ChurchProxyTest, TheDonationAndTheIndulgenceArePricedByTheRank)
{
    rankNumber(4);
    // The price is a whole number: 4 x 37 = 148, and divided by 100 this is cut to 1.
    rules->gameRules.donationPay = 37;
    Client::ChurchDonationInfo donation = church().donationInfo();
    EXPECT_EQ(donation.price, 1) << "4 x 37 / 100";
    EXPECT_TRUE(donation.affordable);
    home->setByteB(rules->gameRules.donationMaxSteps);
    donation = church().donationInfo();
    EXPECT_EQ(donation.price, -1) << "the town takes no more donations";
    EXPECT_FALSE(donation.affordable);

    rankNumber(6);
    EXPECT_EQ(church().indulgenceInfo().price, 0) << "nothing to forgive";
    // A change of -250 shows up as a sum of -0.25, so the call takes thousandths.
    player->changeReputation(home, -250);
    const Client::ChurchIndulgenceInfo indulgence = church().indulgenceInfo();
    EXPECT_FLOAT_EQ(indulgence.sum, -0.25f);
    EXPECT_EQ(indulgence.price, 15);
    EXPECT_TRUE(indulgence.affordable);

    church().donate();
    // Both calls send the same kind of action. The payDebts flag alone tells the indulgence from
    // the donation.
    church().buyIndulgence();
    const auto sent = queued<Client::ActionPlayerTownDonate>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0]->payload().payDebts);
    EXPECT_TRUE(sent[1]->payload().payDebts);
}

TEST_F(ChurchProxyTest, ACartTrainTakesFiveGuardsACartUpToItsLimit)
{
    // Five guards a cart give 15 for 3 carts and 49995 for 9999. The limit of 50000 is reached at
    // 10000 carts and holds for larger trains.
    const struct {
        std::uint32_t carts;
        std::int32_t limit;
    } cases[] = {{0, 0}, {3, 15}, {9999, 49995}, {10000, 50000}, {60000, 50000}};
    for (const auto& c : cases) {
        EXPECT_EQ(UiProxyPub::guardLimit(c.carts), c.limit) << c.carts;
    }
}

TEST_F(ChurchProxyTest, TheActivePiratesComeBeforeTheSeenOnes)
{
    // Keeps the pirates alive past the clearing of the world's list, so that their contents can be
    // destroyed at the end.
    std::vector<Core::RefPtr<Database::Trader>> pirates;
    for (int i = 0; i < 2; ++i) {
        auto pirate = Core::makeRef<Database::Trader>();
        pirate->initializePirate(nullptr, 0, {}, Core::makeRef<Database::PirateInfo>().get());
        pirate->setId(static_cast<std::uint32_t>(50 + i));
        world->pirates().traders[0].push_back(pirate);
        pirates.push_back(pirate);
    }
    for (int i = 0; i < 3; ++i) {
        auto clan = Core::makeRef<Database::PirateInfo>();
        // The clans get the numbers 1 to 3, which the rows return as their link value.
        clan->found(static_cast<std::uint32_t>(i + 1), 0);
        world->pirates().clanHistory.push_back(clan);
    }
    pub().setOpen(true);
    state().processWindowRequests();
    EXPECT_EQ(pub().pirateCount(), 5u);
    Client::TavernPirateRow row;
    for (std::uint32_t n = 0; n < 5; ++n) {
        ASSERT_TRUE(pub().pirateRow(n, row)) << n;
        // Rows 0 and 1 are the two active pirates, and rows 2 to 4 are the clans from the history.
        EXPECT_EQ(row.active, n < 2) << n;
    }
    // The row still holds the result of the loop's last pass, n = 4, which is the third clan.
    EXPECT_EQ(row.linkValue, 3) << "the last seen clan";
    EXPECT_FALSE(pub().pirateRow(5, row));
    pub().setOpen(false);
    state().processWindowRequests();
    EXPECT_FALSE(pub().pirateRow(0, row)) << "a closed tavern lists nobody";
    // The world's lists are emptied first, so they no longer hold the pirates when their contents
    // are destroyed.
    world->pirates().traders[0].clear();
    world->pirates().clanHistory.clear();
    for (const auto& pirate : pirates) {
        pirate->destroyContents();
    }
}

} // namespace
