#pragma once
// The plumbing of a test of the clients' requests, over the rule world (RuleWorld.h) on its
// server thread: the clients' seats and the traders they play, the network ids of the records a
// request names, requests sent as the host or as a peer, and the figures a test compares before
// and after a request.
//
// A request is sent as its payload (src/shared/Request) wherever the payload can carry it: a
// function makes the payload from the server's world on the server thread, and the payload is
// written there with the server's Translation, so its records go as their ids. Bytes no payload
// can carry (an id nobody mapped, a record of the wrong class, a stream cut short) are sent raw.
// Each send runs one pass of the server.
//
//     constexpr std::uint64_t kPeerGuid = 0xA0A0;
//
//     class ConvoyTradeTest : public ::testing::Test, protected TestSupport::RequestFixture {
//     protected:
//         ConvoyTradeTest() : RequestFixture([](TestSupport::TestWorld& plan) { plan.trader({.player = true}); })
//         {
//             seatHost();                        // slot 0, the host's own client, plays the world's player
//             seatPeer(kPeerGuid, lastTrader);   // slot 1 plays the trader the plan added
//         }
//     };
//
//     TEST_F(ConvoyTradeTest, AConvoySellsInItsTown)
//     {
//         const std::uint32_t town = id([](Database::World& w) { return &TestSupport::RuleWorld::town(w, 0); });
//         const std::uint32_t convoy = id([](Database::World& w) { return player(w)->convoys.at(0).get(); });
//         const Figures before = figures();
//         fromHost([](Database::World& w) {
//             return Shared::TradeRequest{.town = &TestSupport::RuleWorld::town(w, 0),
//                                         .convoy = player(w)->convoys.at(0), .good = 12, .amount = 10,
//                                         .sell = true};
//         });
//         const Figures after = figures();
//         EXPECT_EQ(after.goodsChanges(before, 12), (Figures::Changes{{town, 10}, {convoy, -10}}));
//         EXPECT_GT(after.moneyOf(id(player)), before.moneyOf(id(player)));
//         EXPECT_EQ(told(Shared::Sv2ClActionType::Sync, before).size(), 1u);
//         EXPECT_TRUE(clientAgrees());
//
//         sendRaw(kPeerGuid, TestSupport::Bytes().u8(83).u32(town));   // a stream cut short
//         EXPECT_EQ(harness().droppedPeers(), std::vector<std::uint64_t>{kPeerGuid});
//     }
//
// A payload is made and let go of on the server thread: the test thread never holds a record.
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Request/RequestAction.h"
#include "support/RuleWorld.h"
#include "support/ServerThreadHarness.h"

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace TestSupport {

// What makes a request's payload: the payload itself (one that names no record), or a function
// of the server's world (and, where it needs it, of the server) that makes it on the server thread.
template <class S>
concept RequestSource =
    Shared::NumberedPayload<std::remove_cvref_t<S>> ||
    requires(S& source, Database::World& world) {
        { source(world) } -> Shared::NumberedPayload;
    } || requires(S& source, Server::ServerData& server, Database::World& world) {
        { source(server, world) } -> Shared::NumberedPayload;
    };

class RequestFixture {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Who sends a request: none for the host's own client, else the peer's transport GUID.
    using Sender = std::optional<std::uint64_t>;
    using Pick = std::function<const Database::Data*(Database::World&)>;
    using TraderPick = std::function<Database::Trader*(Database::World&)>;
    using Rule = RuleWorld::Rule;

    static constexpr Sender kFromHost{};
    static constexpr std::uint64_t kHostGuid = 0x100;
    static constexpr std::uint8_t kHostSlot = ServerThreadHarness::kHostSlot;

    // The numbers a request test compares before and after a request: every trader's money, the
    // goods of every market, cargo and storage, how many actions the client had read, and the
    // server's world in its save form.
    struct Figures {
        std::map<std::uint32_t, std::int32_t> money; // by the trader's id
        // By the id of the town (its market), convoy or cart train (its cargo) or office (its
        // storage): the amount of each good.
        std::map<std::uint32_t, std::vector<std::uint32_t>> goods;
        std::size_t actionsRead = 0;
        Bytes saveForm;

        // The trader's money; the amount of the good the record holds (0 for a record that holds
        // none). A record the snapshot does not know fails the test.
        std::int32_t moneyOf(std::uint32_t trader) const;
        std::uint32_t goodsOf(std::uint32_t holder, std::uint32_t good) const;

        // What moved since the earlier snapshot, by id: the money of each trader whose money
        // changed, the amount of the good of each holder whose amount changed (a holder that came
        // or went counts as holding none then).
        using Changes = std::map<std::uint32_t, std::int64_t>;
        Changes moneyChanges(const Figures& before) const;
        Changes goodsChanges(const Figures& before, std::uint32_t good) const;

        // The numbers alike: money and goods (the save form is compared on its own).
        bool operator==(const Figures& other) const { return money == other.money && goods == other.goods; }
    };

    explicit RequestFixture(RuleWorld::Extend extend = {}, std::uint32_t runAhead = RuleWorld::kShortRunAhead,
                            HarnessMaps maps = {});
    ~RequestFixture() = default;
    RequestFixture(const RequestFixture&) = delete;
    RequestFixture& operator=(const RequestFixture&) = delete;

    // ---- seats ----

    // The host's own client in slot 0 under kHostGuid, playing the trader picked; the slot.
    std::uint8_t seatHost(const TraderPick& trader = player);
    // A peer's client in the first free slot under its GUID, playing the trader picked (none: a
    // seat that plays no trader yet); the slot.
    std::uint8_t seatPeer(std::uint64_t guid, const TraderPick& trader = {});
    // Links the seat to the trader picked; whether the client list did.
    bool link(std::uint8_t slot, const TraderPick& trader);

    // The world's human player and the trader the plan added last (a test's second player).
    static Database::Trader* player(Database::World& world);
    static Database::Trader* lastTrader(Database::World& world);

    // ---- records and the server ----

    // The network id of the record the pick names on the server thread; 0 for none.
    std::uint32_t id(const Pick& pick);
    // Runs the rule on the server thread; runs the reader there and answers what it read.
    void run(const Rule& rule) { m_world.run(rule); }
    template <class F>
    auto look(F&& read)
    {
        return m_world.look(std::forward<F>(read));
    }

    // ---- requests ----

    // The request as its bytes: the number byte and the fields, written on the server thread.
    template <RequestSource S>
    Bytes requestBytes(S&& source)
    {
        Bytes bytes;
        run([&](Server::ServerData& server, Database::World& world) {
            Shared::ActionWriter out(bytes);
            Shared::writeRequest(payloadOf(source, server, world), server.translation(), out);
        });
        return bytes;
    }

    // Sends the request (or the raw bytes) as the sender and runs one pass.
    template <RequestSource S>
    void send(const Sender& from, S&& source)
    {
        sendRaw(from, requestBytes(std::forward<S>(source)));
    }
    void sendRaw(const Sender& from, Bytes bytes);
    template <RequestSource S>
    void fromHost(S&& source)
    {
        send(std::nullopt, std::forward<S>(source));
    }
    template <RequestSource S>
    void fromPeer(std::uint64_t guid, S&& source)
    {
        send(guid, std::forward<S>(source));
    }

    // ---- what came of it ----

    Figures figures();
    // The fields of the actions of the number the client read after the snapshot was taken.
    std::vector<std::string> told(Shared::Sv2ClActionType type, const Figures& since);
    // The client's world is the server's (RuleWorld::clientAgrees).
    ::testing::AssertionResult clientAgrees() { return m_world.clientAgrees(); }

    void runPasses(int count) { harness().runPasses(count); }
    RuleWorld& world() { return m_world; }
    ServerThreadHarness& harness() { return m_world.harness(); }

private:
    template <class S>
    static decltype(auto) payloadOf(S& source, Server::ServerData& server, Database::World& world)
    {
        if constexpr (Shared::NumberedPayload<std::remove_cvref_t<S>>) {
            return static_cast<const std::remove_cvref_t<S>&>(source);
        } else if constexpr (std::invocable<S&, Server::ServerData&, Database::World&>) {
            return source(server, world);
        } else {
            return source(world);
        }
    }

    RuleWorld m_world;
};

// The fixture over a test's own view of the world's records: recordsOf(World&) makes a structure
// of the records the test names. Work over it on the server thread, the id of one of its records,
// and requests made from it.
template <auto recordsOf>
class RecordRequestFixture : public RequestFixture {
public:
    using Records = std::invoke_result_t<decltype(recordsOf), Database::World&>;
    using RequestFixture::RequestFixture;

    // Runs the function over the records on the server thread.
    template <class F>
    void withRecords(F&& f)
    {
        run([&](Server::ServerData& server, Database::World& w) {
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // The network id of the record.
    template <class R>
    std::uint32_t idOf(R* Records::*record)
    {
        return id([record](Database::World& w) { return recordsOf(w).*record; });
    }
    // Sends the request the function makes over the records, and runs a pass.
    template <class Make>
    void request(const Sender& from, Make make)
    {
        send(from, [&](Database::World& w) { return make(recordsOf(w)); });
    }
};

// The money and the goods held, for a failing comparison.
std::ostream& operator<<(std::ostream& out, const RequestFixture::Figures& figures);

} // namespace TestSupport
