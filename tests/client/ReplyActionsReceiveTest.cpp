// The client's replies: the cargo totals its convoy and cart-train lists asked for, and the
// world information text, which goes to a file of its own in the user folder.
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionReplyConvoyContent.h"
#include "client/Action/Receive/ActionReplyTrekContent.h"
#include "client/Action/Receive/ActionReplyWorldinfo.h"
#include "client/Action/Receive/ActionSyncWorld.h"
#include "client/Action/Receive/ActionSyncWorldCitizen.h"
#include "client/Action/Receive/ActionSyncWorldProduction.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/GoodsContainer.h"
#include "services/integration/Platform_Win32.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyState.h"
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"
#include "support/StartedCore.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using ClientTest::Signal;

// Drives server replies through the client's receive queue and looks at what they leave behind.
// The table test only makes actions from their numbers and compares classes. The cargo tests
// change goods in the server's world, push a reply made there, let run() carry it over and read
// the client's own copies, which mine() finds from the server's objects. The world information
// tests write the reply's bytes by hand and judge the outcome by the file on disk.
TEST(ReplyActionsTableTest, TheNumbersMakeTheClientsReplyAndWorldClasses)
{
    ClientTest::ClientDataDouble client;
    Client::ReceiveActionQueue queue;
    queue.setOwner(&client);
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {120, typeid(Client::ActionReplyConvoyContent)}, {121, typeid(Client::ActionReplyTrekContent)},
        {124, typeid(Client::ActionReplyWorldinfo)},     {125, typeid(Client::ActionSyncWorld)},
        {126, typeid(Client::ActionSyncWorldCitizen)},   {127, typeid(Client::ActionSyncWorldProduction)},
    };
    for (const auto& [number, type] : rows) {
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(queue.create(number));
        ASSERT_NE(action, nullptr) << number;
        // typeid of the dereferenced action names its dynamic class, so a base class or a further
        // derived one made for the number fails too.
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
    }
    // The other replies have no class of the client's own: the shared classes as they are.
    const std::pair<std::uint32_t, std::type_index> shared[] = {
        {122, typeid(Shared::DbActionReplyConvoySpeed)},
        {123, typeid(Shared::DbActionReplyConvoyState)},
    };
    for (const auto& [number, type] : shared) {
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(queue.create(number));
        ASSERT_NE(action, nullptr) << number;
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
    }
}

class ContentRepliesTest : public ClientTest::ReactionFixture {
protected:
    void SetUp() override
    {
        // One town, the local player with convoys 0 and 1, and a second trader with convoy 2, so
        // that a reply can be aimed at the wrong player. The pointers taken from plan are the
        // server's objects and are used long after this local builder is gone.
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        plan.convoy({.owner = 0, .town = 0, .cargo = true})
            .convoy({.owner = 0, .town = 0, .cargo = true})
            .convoy({.owner = 1, .town = 0, .cargo = true});
        home = &plan.townAt(0);
        local = &plan.traderAt(0);
        other = &plan.traderAt(1);
        ownConvoys = {&plan.convoyAt(0), &plan.convoyAt(1)};
        otherConvoy = &plan.convoyAt(2);
        world = plan.build();
        start();
        setLocalPlayer(local);
    }
    // The server's cargo changes, so the reply carries its total.
    static void load(const Database::Convoy* convoy, std::uint32_t amount) { convoy->cargo()->addGoods(3, amount); }
    // Looks up the client's copy of the server's convoy and reads the total it was last told,
    // which stays 0 until a reply is applied.
    std::uint32_t clientTotal(const Database::Convoy* server) const { return mine(server)->cargo()->synchronisedTotal(); }

    Database::Town* home = nullptr;
    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
    std::vector<Database::Convoy*> ownConvoys;
    Database::Convoy* otherConvoy = nullptr;
};

TEST_F(ContentRepliesTest, TheLocalPlayersConvoysTakeTheirTotalsAndTheWaitingListHearsOfIt)
{
    load(ownConvoys[0], 40);
    load(ownConvoys[1], 7);
    openFleetList();
    client.proxies.convoy().setWaitsForContent(true);
    auto* reply = new Shared::DbActionReplyConvoyContent(local);
    reply->addAll();
    pushMade(reply);
    run();

    EXPECT_EQ(clientTotal(ownConvoys[0]), 40u);
    EXPECT_EQ(clientTotal(ownConvoys[1]), 7u);
    std::vector<std::pair<std::int32_t, std::int32_t>> marks;
    for (const auto& row : client.proxies.convoy().fleetRows()) {
        marks.emplace_back(row.id, row.cargoMark);
    }
    EXPECT_EQ(marks, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                         {static_cast<std::int32_t>(ownConvoys[0]->id()), 40},
                         {static_cast<std::int32_t>(ownConvoys[1]->id()), 7}}))
        << "the rows of the fleet list take the totals";
    EXPECT_FALSE(client.proxies.convoy().waitsForContent());
    EXPECT_EQ(takeSignals(17), (std::vector<Signal>{{17, 0, -1, 0}}));

    // A list that does not wait hears nothing more.
    clearOutputs();
    // One more unit makes 40 + 1 = 41. The reply carries the whole total and not the change, so a
    // client that added what it receives would show 81.
    load(ownConvoys[0], 1);
    reply = new Shared::DbActionReplyConvoyContent(local);
    reply->addAll();
    pushMade(reply);
    run();
    EXPECT_EQ(clientTotal(ownConvoys[0]), 41u);
    // The first reply cleared the waiting flag, so this one still updates the total but signals
    // nothing.
    EXPECT_TRUE(takeSignals(17).empty());
}

TEST_F(ContentRepliesTest, RepliesForAnotherPlayerOrWithUnevenListsAreIgnored)
{
    load(otherConvoy, 12);
    client.proxies.convoy().setWaitsForContent(true);
    auto* reply = new Shared::DbActionReplyConvoyContent(other);
    reply->addAll();
    pushMade(reply);
    run();
    EXPECT_EQ(clientTotal(otherConvoy), 0u);
    EXPECT_TRUE(client.proxies.convoy().waitsForContent());
    EXPECT_TRUE(takeSignals(17).empty());

    // Lists the stream cannot carry, made by hand: one more total than convoys, and the reverse.
    Shared::ContentList uneven;
    uneven.trader = mine(local);
    uneven.records = {mine(ownConvoys[0]), mine(ownConvoys[1])};
    // Two records against one value through the convoy reply, then against three through the
    // cart-train reply. Both are refused before a first pair is stored, as the total of 0 for the
    // first convoy shows below.
    uneven.values = {5};
    EXPECT_FALSE(Client::ActionReplyConvoyContent::apply(&client, uneven));
    uneven.values = {5, 6, 7};
    EXPECT_FALSE(Client::ActionReplyTrekContent::apply(&client, uneven));
    EXPECT_EQ(clientTotal(ownConvoys[0]), 0u);
    EXPECT_TRUE(services.matching("UiProxy").empty());
    EXPECT_TRUE(client.proxies.convoy().waitsForContent());

    // With the counts level, the same list is refused only for want of a client and then accepted,
    // so the refusals above came from the counts. Records and values pair by position: the second
    // convoy gets 6.
    uneven.values = {5, 6};
    EXPECT_FALSE(Client::ActionReplyConvoyContent::apply(nullptr, uneven)) << "no client";
    EXPECT_TRUE(Client::ActionReplyConvoyContent::apply(&client, uneven));
    EXPECT_EQ(clientTotal(ownConvoys[1]), 6u);
}

TEST_F(ContentRepliesTest, CartTrainsTakeTheirTotalsInTheCartTrainList)
{
    // The cart train is created by an action, so run() gives the client a copy of its own; mine()
    // needs that copy once the reply has come.
    const Core::RefPtr<Database::Trek> trek = push<Shared::DbActionTrekCreate>(local, home, std::uint16_t{2})->trek();
    run();
    trek->cargo()->addGoods(1, 25);
    openTrekList();
    client.proxies.trekList().setWaitsForContent(true);
    clearOutputs();
    auto* reply = new Shared::DbActionReplyTrekContent(local);
    reply->addAll();
    pushMade(reply);
    run();

    EXPECT_EQ(mine(trek.get())->cargo()->synchronisedTotal(), 25u);
    ASSERT_EQ(client.proxies.trekList().rows().size(), 1u);
    EXPECT_EQ(client.proxies.trekList().rows().front().load, 25) << "the row filled again";
    EXPECT_FALSE(client.proxies.trekList().waitsForContent());
    EXPECT_EQ(takeSignals(17), (std::vector<Signal>{{17, 1, -1, 0}}));
}

// The world information reply over a user folder of the test's own.
class WorldinfoReplyTest : public ::testing::Test {
protected:
    WorldinfoReplyTest()
    {
        client.platform = platform.get();
        platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature);
        queue.setOwner(&client);
    }
    ~WorldinfoReplyTest() override
    {
        // Goes through the fixture's own reference, since a test may have set client.platform to
        // null. After a test that unmounted the folder itself, this is a second call.
        platform->unmountUserFolder();
        client.platform = nullptr;
    }

    // The reply's stream: u32 count of units without the terminator, the units, the terminator.
    void receive(const std::u16string& text, std::vector<std::uint8_t> extra = {})
    {
        std::vector<std::uint8_t> stream{124};
        const auto count = static_cast<std::uint32_t>(text.size());
        // Low byte first, whatever the machine's byte order: a text of 2 units gives 02 00 00 00.
        for (int i = 0; i < 4; ++i) {
            stream.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
        }
        for (const char16_t unit : text) {
            stream.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            stream.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        stream.push_back(0);
        stream.push_back(0);
        stream.insert(stream.end(), extra.begin(), extra.end());
        queue.deserialize(stream, translation);
        queue.execute(context);
    }
    bool fileExists() const { return std::filesystem::exists(core.folder() / ".user" / "worldinfo.txt"); }

    // Declared ahead of platform, which is built from core.core(); members are destroyed in
    // reverse order, so the core outlives the platform.
    TestSupport::StartedCore core{{{".user/keep", "x"}}};
    Core::RefPtr<Integration::Platform_Win32> platform = Core::makeRef<Integration::Platform_Win32>(
        core.core(), Integration::Platform_Win32::kClientProductFolder, Integration::Platform_Win32::kClientPublisherFolder);
    ClientTest::ClientDataDouble client;
    Shared::Translation translation;
    Shared::ActionContext context{nullptr, &translation};
    Client::ReceiveActionQueue queue;
};

TEST_F(WorldinfoReplyTest, ATextOfTwoOrMoreCharactersIsWrittenAsLittleEndianUnitsWithoutTerminator)
{
    ASSERT_TRUE(core.started());
    // The short texts come first, while no file exists; after a written report fileExists() could
    // not tell a refusal from a write.
    receive(u"");
    receive(u"L");
    EXPECT_FALSE(fileExists()) << "one character writes no file";

    receive(u"L\u00FC");
    ASSERT_TRUE(fileExists());
    // The length 4 is given because the text holds zero bytes; without it the string would end
    // after the L.
    EXPECT_EQ(core.read(".user/worldinfo.txt"), std::string("L\0\xFC\0", 4));

    const std::u16string report = u"Lübeck: 4200 Bürger\r\nVisby: \u20AC";
    receive(report);
    const std::string written = core.read(".user/worldinfo.txt");
    // The report has 29 units, so 58 bytes. Appending to the 4 bytes of the earlier text would
    // leave 62.
    ASSERT_EQ(written.size(), report.size() * 2) << "replaced, never appended to";
    // The euro sign is the last unit, index 28, so it starts at byte 56, low byte first. The casts
    // matter where char is signed, as 0xAC would then read as a negative number.
    const std::size_t euro = 2 * (report.size() - 1);
    EXPECT_EQ(static_cast<std::uint8_t>(written[euro]), 0xAC);
    EXPECT_EQ(static_cast<std::uint8_t>(written[euro + 1]), 0x20);
    EXPECT_FALSE(std::filesystem::exists(core.folder() / ".user" / ".worldinfo.txt.part"));
}

TEST_F(WorldinfoReplyTest, WithoutAUserFolderNothingIsWritten)
{
    platform->unmountUserFolder();
    receive(u"Hanse");
    EXPECT_FALSE(fileExists());
    client.platform = nullptr;
    receive(u"Hanse");
    EXPECT_FALSE(fileExists());
}

TEST_F(WorldinfoReplyTest, APeersTextIsBoundedByTheBytesLeft)
{
    // A count far beyond the stream: refused whole, nothing written.
    const std::vector<std::uint8_t> stream{124, 0xFF, 0xFF, 0xFF, 0x7F, 'A', 0, 'B', 0, 0, 0};
    // The count bytes FF FF FF 7F claim 2147483647 units, while 6 bytes follow, room for 3. The
    // error comes back in the result, and execute() is still called to show that no shortened text
    // was queued.
    const Shared::ActionStreamResult result = queue.deserializePeer(stream, translation);
    EXPECT_EQ(result.error(), Shared::ActionStreamError::CountTooLarge);
    queue.execute(context);
    EXPECT_FALSE(fileExists());
}

} // namespace
