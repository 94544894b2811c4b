// The client's network-session actions: the player list and the local slot, the chat lines,
// the removal of players, and the session list of network games.
#include "client/PostedMessages.h"
#include "ReactionFixture.h"

#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "support/ServerAccessDouble.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ClientTest::Signal;

// The double reports kOwnGuid as the client's own id, so an entry or removal that carries it
// concerns the client itself; the other two ids stand for other players.
constexpr std::uint64_t kOwnGuid = 0x1122334455667788;
constexpr std::uint64_t kHostGuid = 0x0101;
constexpr std::uint64_t kThirdGuid = 0x0303;

class NetActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    void SetUp() override
    {
        world = TestSupport::TestWorld().town().build();
        start();
        game.ownGuid = kOwnGuid;
        client.serverAccess = &game;
    }
    static Shared::ClientInfo player(std::uint64_t guid, std::u16string_view name)
    {
        Shared::ClientInfo info;
        info.peerId = guid;
        info.name = Core::WideString(name);
        return info;
    }
    Client::UiProxyNet& net() { return client.proxies.net(); }
    // The host in slot 0, the client in 1, a third player in 3 (2 empty), as the host sends them.
    void joinFourSlots()
    {
        // Each entry repeats the full count of 4, so slot 2, for which nothing is sent, stays a
        // null entry. The own entry sets the local slot to 1. The outputs are cleared after the
        // run so that a test sees only the signals of its own actions.
        push<Shared::DbActionNetClient>(player(kHostGuid, u"Hanna"), std::uint8_t{0}, std::uint8_t{4});
        push<Shared::DbActionNetClient>(player(kOwnGuid, u"Jens"), std::uint8_t{1}, std::uint8_t{4});
        push<Shared::DbActionNetClient>(player(kThirdGuid, u"Wibke"), std::uint8_t{3}, std::uint8_t{4});
        run();
        clearOutputs();
    }
    std::u16string name(std::size_t slot) { return std::u16string(net().playerEntry(slot)->info.name.view()); }

    TestSupport::ServerAccessDouble game;
};

TEST_F(NetActionsReceiveTest, PlayerEntriesFillTheListAndTheOwnEntryGivesTheLocalSlot)
{
    push<Shared::DbActionNetClient>(player(kHostGuid, u"Hanna"), std::uint8_t{0}, std::uint8_t{2});
    run();
    EXPECT_EQ(net().playerCount(), 2u);
    ASSERT_NE(net().playerEntry(0), nullptr);
    EXPECT_EQ(name(0), u"Hanna");
    EXPECT_EQ(net().playerEntry(1), nullptr) << "an empty place";
    EXPECT_EQ(observation().localPlayerSlot(), Client::Observation::kNoPlayerSlot) << "another player's entry";
    // Each entry signals 83 twice, first with its slot and then with -1.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{83, 0, 0, 0}, {83, 0, -1, 0}}));

    push<Shared::DbActionNetClient>(player(kOwnGuid, u"Jens"), std::uint8_t{2}, std::uint8_t{3});
    run();
    EXPECT_EQ(net().playerCount(), 3u);
    EXPECT_EQ(name(2), u"Jens");
    EXPECT_EQ(observation().localPlayerSlot(), 2);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{83, 0, 2, 0}, {83, 0, -1, 0}}));

    // A smaller count drops entries from the end; the slot's entry is updated in place.
    push<Shared::DbActionNetClient>(player(kHostGuid, u"Hanna Rike"), std::uint8_t{0}, std::uint8_t{1});
    // Count 1 cuts the list from three places to one, which also drops the client's own entry in
    // slot 2.
    run();
    EXPECT_EQ(net().playerCount(), 1u);
    EXPECT_EQ(name(0), u"Hanna Rike");
}

TEST_F(NetActionsReceiveTest, AnEntryForASlotBeyondTheCountIsNotTaken)
{
    // Count and slot are handled apart: the list takes size 2 and the entry for slot 5 is dropped,
    // yet the signal and the local slot both carry 5. A local slot alone therefore does not prove
    // that the list holds an entry for it.
    push<Shared::DbActionNetClient>(player(kOwnGuid, u"Jens"), std::uint8_t{5}, std::uint8_t{2});
    run();
    EXPECT_EQ(net().playerCount(), 2u);
    EXPECT_EQ(net().playerEntry(0), nullptr);
    EXPECT_EQ(net().playerEntry(1), nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{83, 0, 5, 0}, {83, 0, -1, 0}}));
    EXPECT_EQ(observation().localPlayerSlot(), 5) << "the slot the host gave the client";
}

TEST_F(NetActionsReceiveTest, ChatLinesOfPlayersStandNewestFirstAndTheListKeeps128)
{
    joinFourSlots();
    // With four places, slot 2 is empty, 4 is the first index past the end and 200 lies far
    // beyond; a line from any of them is dropped without a signal.
    for (const std::uint8_t slot : {2, 4, 200}) {
        push<Shared::DbActionNetChat>(slot, Core::WideString(u"lost"));
    }
    run();
    EXPECT_TRUE(net().chatLines().empty()) << "an empty place, slots beyond the list";
    EXPECT_TRUE(takeSignals().empty());

    for (int i = 0; i < 130; ++i) {
        const std::u16string text = u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        push<Shared::DbActionNetChat>(std::uint8_t(i % 2 == 0 ? 0 : 3), Core::WideString(text));
    }
    run();
    ASSERT_EQ(net().chatLines().size(), 128u);
    EXPECT_EQ(net().visibleChatLines(), 130) << "counted until the next update";
    EXPECT_EQ(net().chatLines().front().slot, 3) << "the last line (129) in front";
    EXPECT_EQ(std::u16string(net().chatLines().front().text.view()), u"line Z");
    EXPECT_EQ(std::u16string(net().chatLines().back().text.view()), u"line C") << "lines 0 and 1 went";
    EXPECT_EQ(takeSignals(84).size(), 130u);
}

TEST_F(NetActionsReceiveTest, TheOwnRemovalShowsTheOutcomeOfItsReason)
{
    client.proxies.game().setClient(&client);
    joinFourSlots();
    // The outcome (1 kicked, 2 timed out, 3 the host's end, 0 left) shows its dialog.
    struct Case {
        std::uint8_t reason;
        std::vector<std::int32_t> dialogs;
    };
    // The dialog numbers do not follow the reasons: 1 opens 69 and 2 opens 68. Reasons 3 and 7
    // open none, but the running game must end in every case.
    const Case cases[] = {{0, {67}}, {1, {69}}, {2, {68}}, {3, {}}, {7, {}}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.reason);
        clearOutputs();
        Client::UiDialogList& dialogs = client.proxies.dialogList();
        // Dialogs left by the case before would be counted in this one. Removing one shortens the
        // list, so the last entry is fetched afresh on each pass.
        while (!dialogs.entries().empty()) {
            dialogs.remove(dialogs.entries().back().get());
        }
        // The removal resets both values, so they are set again for each case; otherwise the
        // checks after the first case would pass even if the action did nothing.
        client.proxies.net().setGameRunning(Client::UiProxyNet::kOverlayGame);
        client.proxies.mission().setGameShown(true);
        services.clear();
        push<Shared::DbActionNetKick>(kOwnGuid, test.reason);
        run();
        EXPECT_EQ(client.proxies.net().gameRunning(), Client::UiProxyNet::kOverlayNone) << "the connection's end";
        EXPECT_FALSE(client.proxies.mission().gameShown());
        std::vector<std::int32_t> kinds;
        for (const auto& entry : dialogs.entries()) {
            kinds.push_back(entry->kind);
        }
        EXPECT_EQ(kinds, test.dialogs);
    }
    EXPECT_EQ(std::u16string(net().kickName().view()), u"Hanna") << "the host's name, from reason 0";
}

TEST_F(NetActionsReceiveTest, TheHostRemovedFromItsOwnSlotKeepsNoName)
{
    joinFourSlots();
    // joinFourSlots left the local slot at 1. Moving it to 0 puts the client in the host's place
    // although the entry there still holds kHostGuid: the slot, not the entry's id, decides that
    // no name is kept.
    observation().setLocalPlayerSlot(0);
    push<Shared::DbActionNetKick>(kOwnGuid, std::uint8_t{0});
    run();
    EXPECT_TRUE(net().kickName().view().empty());
}

TEST_F(NetActionsReceiveTest, AnotherPlayerRemovedByTheHostIsAnnouncedWithHisName)
{
    joinFourSlots();
    // Reasons 1 and 2 open a dialog when the client itself is removed, but for another player they
    // make no service call; reason 0 below is the one that is announced.
    push<Shared::DbActionNetKick>(kThirdGuid, std::uint8_t{1});
    push<Shared::DbActionNetKick>(kThirdGuid, std::uint8_t{2});
    run();
    EXPECT_TRUE(services.calls().empty()) << "other reasons for other players";

    push<Shared::DbActionNetKick>(kThirdGuid, std::uint8_t{0});
    run();
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages()),
              (std::vector<std::string>{"UiProxyMessages::playSignal(47, 0, 0, 0)"}));
    EXPECT_EQ(std::u16string(net().kickName().view()), u"Wibke");

    clearOutputs();
    push<Shared::DbActionNetKick>(std::uint64_t{0x0404}, std::uint8_t{0});
    run();
    EXPECT_TRUE(ClientTest::takePostedMessages(client.proxies.messages()).empty()) << "a player the list does not hold";

    clearOutputs();
    client.serverAccess = nullptr;
    push<Shared::DbActionNetKick>(kOwnGuid, std::uint8_t{0});
    run();
    EXPECT_TRUE(services.calls().empty()) << "without the game's network access";
}

TEST_F(NetActionsReceiveTest, SessionEntriesFillTheListAndInformationGoesToEveryEntryOfItsKey)
{
    // The arguments are place, count, key, peer id, text and flag. The places arrive as 1, 2, 0,
    // so their order does not matter; place 5 in a list of 3 is not stored but still signals.
    push<Shared::DbActionNetServer>(1u, 3u, 40, std::uint64_t{0xAB}, std::string("10.0.0.7"), true);
    push<Shared::DbActionNetServer>(2u, 3u, 41, std::uint64_t{0xAC}, std::string("10.0.0.8"), false);
    push<Shared::DbActionNetServer>(0u, 3u, 41, std::uint64_t{0xAD}, std::string("10.0.0.9"), false);
    push<Shared::DbActionNetServer>(5u, 3u, 99, std::uint64_t{0xAE}, std::string("beyond"), false);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{82, 0, 1, 0}, {82, 0, 2, 0}, {82, 0, 0, 0}, {82, 0, 5, 0}}));
    const auto& sessions = net().games();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[1].id, 40);
    EXPECT_EQ(sessions[1].peerId, 0xABu);
    EXPECT_EQ(sessions[1].text, "10.0.0.7");
    EXPECT_TRUE(sessions[1].flag);
    EXPECT_EQ(sessions[0].text, "10.0.0.9");

    // Key 41 belongs to entries 2 and 0, so both take the name, while entry 1 with key 40 keeps
    // its empty one. A single signal with -1 covers both updates.
    push<Shared::DbActionNetServerInfo>(41u, static_cast<const Shared::ServerWorldFigures*>(nullptr),
                                        Core::WideString(u"Hanse"), std::uint8_t{2}, std::uint8_t{4}, true,
                                        std::uint8_t{3});
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{82, 1, -1, 0}}));
    EXPECT_EQ(std::u16string(sessions[0].info.name.view()), u"Hanse");
    EXPECT_EQ(std::u16string(sessions[2].info.name.view()), u"Hanse");
    EXPECT_EQ(sessions[2].info.players, 2);
    EXPECT_TRUE(sessions[1].info.name.view().empty()) << "another key";

    // A count beyond any list of games is not taken.
    push<Shared::DbActionNetServer>(0u, 0xFFFFFFF0u, 7, std::uint64_t{1}, std::string("x"), false);
    // The refused count leaves the three entries standing, yet the action still signals its place
    // 0.
    run();
    EXPECT_EQ(net().games().size(), 3u);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{82, 0, 0, 0}}));
}

} // namespace
