// The store-keeper actions through the loopback, and the checked reading of their goods and
// places.
#include "ActionWorld.h"

#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCopy.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCreate.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperLock.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperPriority.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperRemove.h"
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperUpdate.h"

#include <array>

namespace {

using namespace Shared;
using TestSupport::ServerDbUpdate;

// Marks a priority place that holds no good. Goods run from 0 to 19, so the marker can never be
// mistaken for one.
constexpr std::uint32_t kEmpty = Database::StoreKeeper::kEmptyPlace;

// Adds one office to the base's world, listed with both its player and its town, so that each test
// only has to hire a store keeper into it.
class StoreKeeperActionsTest : public SharedTest::ActionWorld {
protected:
    void SetUp() override
    {
        // Has to come first: the player and the town used below are not set here.
        ActionWorld::SetUp();
        // The first factor differs for each good, so defaults taken from the wrong good would
        // show. Good 3 gets 0.5 + 3 / 100 = 0.53, which the first test expects back as -0.53; the
        // second factor is 1.5 for all goods.
        for (std::uint32_t good = 0; good < 20; ++good) {
            player->playerData->setPriceFactor(0, good, 0.5f + static_cast<float>(good) / 100.0f);
            player->playerData->setPriceFactor(1, good, 1.5f);
        }
        office = Core::makeRef<Database::Office>();
        office->initialize(player.get(), lubeck.get(), nullptr, nullptr);
        // The office goes into both lists before a test starts the loopback, because the tests
        // look up its counterpart on the client.
        player->offices.push_back(office);
        lubeck->addOffice(office.get());
    }

    TestSupport::ActionLoopback& startKeepers() { return start(); }

    // Sends the create action and runs it at once, so the result is the server's own record,
    // already known to the client. The office must have no keeper before the call. The reference
    // is good only while the office holds the keeper, so not after a removal.
    Database::StoreKeeper& hire(TestSupport::ActionLoopback& l)
    {
        l.push(new ServerDbUpdate<DbActionStoreKeeperCreate>(office.get()));
        l.run();
        return *office->storeKeeper;
    }

    // Four places are enough to see the end of the list, as the tests leave at most three goods in
    // it.
    static std::array<std::uint32_t, 4> firstPlaces(const Database::StoreKeeper& keeper)
    {
        return {keeper.priority()[0], keeper.priority()[1], keeper.priority()[2], keeper.priority()[3]};
    }

    Core::RefPtr<Database::Office> office;
};

TEST_F(StoreKeeperActionsTest, ANewStoreKeeperHoldsTheNegatedDefaults)
{
    auto& l = startKeepers();
    Database::StoreKeeper& keeper = hire(l);
    Database::StoreKeeper* copy = client(&keeper);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(client(office.get())->storeKeeper.get(), copy);
    EXPECT_EQ(copy->office(), client(office.get()));
    // The defaults are the player's price factors for the good with the sign turned. A negative
    // price means a setting not in use, so a new keeper starts with prices at hand, no amounts and
    // an empty priority list.
    EXPECT_FLOAT_EQ(copy->order(3).price0, -0.53f);
    EXPECT_FLOAT_EQ(copy->order(3).price1, -1.5f);
    EXPECT_EQ(copy->order(3).amount0, 0);
    EXPECT_EQ(copy->keepMaskA(), 0u);
    EXPECT_EQ(copy->keepMaskB(), 0u);
    EXPECT_EQ(copy->priority()[0], kEmpty);
    EXPECT_TRUE(l.sameSaveForms());

    // An office with a store keeper gets no second one.
    auto second = Core::makeRef<DbActionStoreKeeperCreate>(office.get());
    EXPECT_EQ(second->storeKeeper(), nullptr);
    // Running the refused creation as well shows that it changes neither side: the first keeper
    // stays, and no id is used up on one side alone.
    l.push(new ServerDbUpdate<DbActionStoreKeeperCreate>(office.get()));
    l.run();
    EXPECT_EQ(office->storeKeeper.get(), &keeper);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

TEST_F(StoreKeeperActionsTest, SettingZeroInUseDecidesThePriorityOrder)
{
    auto& l = startKeepers();
    Database::StoreKeeper& keeper = hire(l);
    // The arguments are keeper, good, setting (false for 0, true for 1), amount and price. Goods
    // 4, 7 and 9 join in the order of their updates. Good 7 has a price of 0.0 and still joins,
    // since only a negative price puts a setting out of use.
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(&keeper, 4, false, 30, 1.1f));
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(&keeper, 7, false, 10, 0.0f));
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(&keeper, 9, false, 10, 0.8f));
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(&keeper, 2, true, 50, 2.0f));
    l.run();
    Database::StoreKeeper* copy = client(&keeper);
    EXPECT_EQ(firstPlaces(*copy), (std::array<std::uint32_t, 4>{4, 7, 9, kEmpty})) << "setting 1 never joins";
    EXPECT_EQ(copy->order(2).amount1, 50);

    // Either condition alone takes a good off the list: good 4 goes for its amount of 0, good 9
    // for its negative price. Good 7 moves up, and the priority action then puts good 2 before it,
    // although its setting 0 was never in use. The list is 2, 7.
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(&keeper, 4, false, 0, 1.1f));
    l.push(new ServerDbUpdate<DbActionStoreKeeperUpdate>(&keeper, 9, false, 10, -0.8f));
    l.push(new ServerDbUpdate<DbActionStoreKeeperPriority>(&keeper, 2, 0));
    l.run();
    EXPECT_EQ(firstPlaces(*copy), (std::array<std::uint32_t, 4>{2, 7, kEmpty, kEmpty}));
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(StoreKeeperActionsTest, LocksCopiesAndRemoval)
{
    auto& l = startKeepers();
    Database::StoreKeeper& keeper = hire(l);
    // The first flag picks the mask, true for B and false for A, and the second sets or clears the
    // good's bit. Good 3 gives B = 1 << 3 = 0x8. In A, good 5 is set and cleared again, good 20
    // leaves no bit, and good 6 leaves 1 << 6 = 0x40.
    l.push(new ServerDbUpdate<DbActionStoreKeeperLock>(&keeper, 3, true, true));
    l.push(new ServerDbUpdate<DbActionStoreKeeperLock>(&keeper, 5, false, true));
    l.push(new ServerDbUpdate<DbActionStoreKeeperLock>(&keeper, 20, false, true));
    l.push(new ServerDbUpdate<DbActionStoreKeeperLock>(&keeper, 5, false, false));
    l.push(new ServerDbUpdate<DbActionStoreKeeperLock>(&keeper, 6, false, true));
    l.run();
    EXPECT_EQ(client(&keeper)->keepMaskB(), 0x8u);
    EXPECT_EQ(client(&keeper)->keepMaskA(), 0x40u);

    // The source is a plain local record that is never created through an action, so its contents
    // have to travel, not a reference to it.
    Database::StoreKeeper source;
    source.addToPriority(11);
    source.addToPriority(1);
    source.order(11) = {1.25f, -2.0f, 40, 7};
    // The copy replaces the masks and does not merge them: 0x801 (goods 0 and 11) and 0x2 (good 1)
    // must come out without the 0x40 and 0x8 left by the locks above.
    source.setKeepMasks(0x801, 0x2);
    l.push(new ServerDbUpdate<DbActionStoreKeeperCopy>(&keeper, source));
    l.run();
    Database::StoreKeeper* copy = client(&keeper);
    EXPECT_EQ(firstPlaces(*copy), (std::array<std::uint32_t, 4>{11, 1, kEmpty, kEmpty}));
    EXPECT_EQ(copy->order(11).amount1, 7);
    EXPECT_EQ(copy->keepMaskA(), 0x801u);
    EXPECT_EQ(copy->keepMaskB(), 0x2u);
    EXPECT_TRUE(l.sameSaveForms());

    // Read now because the office gives up the keeper in the next run, after which the reference
    // must not be used.
    const std::uint32_t id = keeper.id();
    l.push(new ServerDbUpdate<DbActionStoreKeeperRemove>(office.get()));
    l.run();
    EXPECT_EQ(office->storeKeeper, nullptr);
    EXPECT_EQ(client(office.get())->storeKeeper, nullptr);
    EXPECT_EQ(l.clientTranslation().find(id), nullptr);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());
}

TEST_F(StoreKeeperActionsTest, APeersGoodOrPlaceBeyondTheListIsRefused)
{
    // One action and whether the client's checked reading accepts it. The action is made only
    // inside the loop because the keeper does not exist until it is hired.
    struct Case {
        const char* what;
        std::function<Sv2ClAction*(Database::StoreKeeper*)> make;
        bool taken;
    };
    // Declared outside the table because the last case captures it by reference and uses it when
    // the loop calls make.
    Database::StoreKeeper empty;
    // The limits are tried from both sides: good 19 is the last one taken and good 20 the first
    // refused, and a priority place of 20 is refused likewise. A lock of good 20 is still read
    // whole, as it sets no bit, and a copy may carry the empty marker in its places.
    const Case cases[] = {
        {"update of good 19", [](auto* k) { return new DbActionStoreKeeperUpdate(k, 19, false, 1, 1.0f); }, true},
        {"update of good 20", [](auto* k) { return new DbActionStoreKeeperUpdate(k, 20, false, 1, 1.0f); }, false},
        {"priority place 20", [](auto* k) { return new DbActionStoreKeeperPriority(k, 3, 20); }, false},
        {"priority good 25", [](auto* k) { return new DbActionStoreKeeperPriority(k, 25, 1); }, false},
        {"lock of good 20", [](auto* k) { return new DbActionStoreKeeperLock(k, 20, true, true); }, true},
        {"copy with empty places", [&empty](auto* k) { return new DbActionStoreKeeperCopy(k, empty); }, true},
    };
    auto& l = startKeepers();
    Database::StoreKeeper& keeper = hire(l);
    for (const Case& c : cases) {
        l.push(c.make(&keeper));
        const ActionStreamResult result = l.runFromPeer();
        EXPECT_EQ(result.ok(), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(result.error(), ActionStreamError::Malformed) << c.what;
        }
    }
}

TEST_F(StoreKeeperActionsTest, AStoreKeeperWithoutIdTravelsAsMinusOneAndReadsAsNone)
{
    auto& l = startKeepers();
    Database::StoreKeeper& keeper = hire(l);
    // Never sent through a create action, so it has no id. The wire must tell it (0xFFFFFFFF) from
    // a null keeper (0), though neither gives the client a keeper.
    const auto unmapped = Core::makeRef<Database::StoreKeeper>();
    struct Case {
        const char* what;
        Database::StoreKeeper* keeper;
        std::uint32_t wire;
    };
    const Case cases[] = {{"mapped", &keeper, keeper.id()}, {"unmapped", unmapped.get(), 0xFFFFFFFF}, {"none", nullptr, 0}};
    for (const Case& c : cases) {
        l.push(new DbActionStoreKeeperLock(c.keeper, 1, true, true));
        const std::vector<std::uint8_t> stream = l.run();
        // One type byte, four for the keeper's id, then one each for the good and the two flags.
        ASSERT_EQ(stream.size(), 1u + 4 + 3) << c.what;
        // Puts the id together from its lowest byte up. The top byte is widened to unsigned before
        // the shift, since a byte promotes to int and 0xFF << 24 does not fit into one.
        EXPECT_EQ(stream[1] | stream[2] << 8 | stream[3] << 16 | static_cast<std::uint32_t>(stream[4]) << 24, c.wire)
            << c.what;
    }
    EXPECT_EQ(client(&keeper)->keepMaskB(), 0x2u);

    // A copy's place may be empty (20), never beyond.
    for (const std::uint8_t place : {std::uint8_t{20}, std::uint8_t{21}}) {
        // A copy action written by hand: the type byte 88, the keeper's id from its lowest byte
        // up, then for each of the 20 goods a place byte and 16 bytes of order, and last 8 bytes
        // for the two masks.
        std::vector<std::uint8_t> stream = {88};
        for (int i = 0; i < 4; ++i) {
            stream.push_back(static_cast<std::uint8_t>(keeper.id() >> (8 * i)));
        }
        for (int good = 0; good < 20; ++good) {
            stream.push_back(place);
            stream.insert(stream.end(), 16, 0);
        }
        stream.insert(stream.end(), 8, 0);
        const ActionStreamResult result = l.receiveQueue().deserializePeer(stream, l.clientTranslation());
        EXPECT_EQ(result.ok(), place == 20) << int{place};
        // Empties the queue, so that the next round starts from nothing.
        l.receiveQueue().executeAll(l.clientContext());
    }
}

} // namespace
