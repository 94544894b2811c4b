// Request streams come from peers. A server with a small world reads each one checked: a
// damaged stream, a number without a request class, the host's own developer command or a count
// beyond the bytes left refuses the stream whole (nothing queued, the Translation as it was, the
// peer dropped by its caller); an accepted one runs in the next frame. The peer plays the world's
// player, whose convoys, office and cart train lie in the town with a market, beside a computer
// merchant's convoy. Nothing may end the process or leak.
#include "FuzzCheck.h"
#include "TypeSetup.h"

#include "database/Fleet/Trek.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/BlankMaps.h"
#include "support/TestWorld.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

const Shared::DataMgr* g_rules = nullptr;
constexpr std::uint64_t kHost = 0x0FED'CBA9'8765'4321;
constexpr std::uint64_t kPeer = 0x1234'5678'9ABC'DEF0;


} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Database::registerDatabaseTypes(installTypeLibrary());
    g_rules = new Shared::DataMgr(); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TestSupport::BlankMaps maps;
    Server::ServerData server(*g_rules);
    server.setNavMap(maps.navMap.get());
    server.setNames(maps.names.get());
    server.initialize({0.0f, 0, 1000});
    server.simulation().setWorldCreator([](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) {
        TestSupport::TestWorld plan;
        plan.time(step)
            .town({.market = true})
            .town({.region = 1})
            .trader({.home = 0, .player = true, .money = 1000})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0, .money = 1000})
            .convoy({.owner = 0, .town = 1, .ships = 2, .captain = true})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1, .captain = true})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1})
            .convoy({.owner = 1, .town = 0, .cargo = true, .ships = 1})
            .office(0, 0);
        // Goods to trade and move: in the market, the convoys, the office and a cart train.
        plan.townAt(0).market()->setCountValue(800);
        plan.officeAt(0).storage = Core::makeRef<Database::LimitedContainer>();
        auto trekGoods = Core::makeRef<Database::GoodsContainer>();
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            plan.townAt(0).market()->setGoods(good, 100, 10.0f);
            plan.officeAt(0).storage->setGoods(good, 20, 9.0f);
            trekGoods->setGoods(good, 5, 8.0f);
            for (std::size_t c = 1; c < 4; ++c) {
                plan.convoyAt(c).cargo()->setGoods(good, 10, 11.0f);
            }
        }
        for (std::size_t c = 1; c < 4; ++c) {
            plan.convoyAt(c).cargo()->setCapacity(400);
        }
        trekGoods->setCapacity(200);
        Core::makeRef<Database::Trek>()->initialize(&plan.traderAt(0), 0, &plan.townAt(0), trekGoods.get(), 0);
        return plan.build();
    });
    server.simulation().createWorld(1000, {});
    fuzzCheck(server.translation().registerWorld(server.simulation().world(), true) ==
              Shared::Translation::AddResult::Ok);
    const std::size_t mapped = server.translation().size();
    // The host's own client holds slot 0; the peer plays the player, so that its requests may act
    // on the player's records.
    Shared::ClientInfo host;
    host.peerId = kHost;
    fuzzCheck(server.clients().add(host) == 0);
    Shared::ClientInfo peer;
    peer.peerId = kPeer;
    const std::uint8_t slot = server.clients().add(peer);
    fuzzCheck(server.clients().linkTrader(slot, server.simulation().world()->traders().at(0).get()));

    const auto result =
        server.receiveQueue().receiveFromPeer(std::span<const std::uint8_t>(data, size), server.translation(), kPeer);
    if (!result.ok()) {
        fuzzCheck(server.receiveQueue().empty());
        fuzzCheck(server.translation().size() == mapped);
    } else {
        std::vector<std::uint8_t> stream;
        server.update({0.1f, 100, 1000}, stream);
    }
    server.shutdown();
    return 0;
}
