#pragma once
// A player trader at home in a town of a small world, on a server over rule tables the test
// fills: for the rules of a trader's money, rank and day.
#include "core/MT19937.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/Trade/AutoTradeLogic.h"
#include "server/Engine/ServerMessages.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "ServerFixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace ServerTest {

class TraderFixture : public ServerFixture {
protected:
    TraderFixture()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_world.time(5000).town({.cell = Database::SeaMapCell{4, 4}}).trader({.home = 0, .player = true});
    }
    ~TraderFixture() override
    {
        flush();
        m_server.messages().dispatchAll();
        m_server.translation().clear();
        m_world.world().destroyContents();
    }

    Database::Trader& trader() { return m_world.traderAt(0); }
    Database::PlayerData& player() { return *trader().playerData; }
    Database::Town& home() { return m_world.townAt(0); }
    std::uint32_t traderId() { return m_server.translation().getId(trader()); }

    // The sea map's list the convoys and cart trains out in the world stand in.
    void placeOnMap(Database::SeaMapNode& node) { node.linkBefore(m_mapAnchor, 1); }

    // A cart train of the trader in the home town, with its carts and guards.
    Database::Trek& cartTrain(std::uint16_t carts, std::uint16_t guards)
    {
        auto train = Core::makeRef<Database::Trek>();
        train->initialize(&trader(), 2, &home(), Core::makeRef<Database::GoodsContainer>().get(), -1);
        train->setCounts(carts, guards, 0);
        return *train;
    }

    // The messages about traders with the code that the server queue delivers.
    std::vector<Database::Trader*> traderMessages(Server::MessageCode code)
    {
        Listener listener;
        const auto connection =
            m_server.messages().connect(Server::serverMessageId(code), &listener, &Listener::onMessage);
        m_server.messages().dispatchAll();
        return listener.traders;
    }

    // The first seed from 1 on whose generator the draws satisfy the test's wish.
    static std::uint32_t seedWhere(const std::function<bool(Core::MT19937&)>& wish)
    {
        for (std::uint32_t seed = 1;; ++seed) {
            Core::MT19937 generator(seed);
            if (wish(generator)) {
                return seed;
            }
        }
    }

    static bool endsWith(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& tail)
    {
        return stream.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), stream.rbegin());
    }

    TestSupport::FreshSingletons m_singletons;
    Database::SeaMapNode m_mapAnchor;
    TestSupport::TestWorld m_world;

private:
    struct Listener {
        void onMessage(const Core::Message& message)
        {
            traders.push_back(static_cast<const Server::ObjectMessage<Database::Trader>&>(message).record());
        }
        std::vector<Database::Trader*> traders;
    };
};

} // namespace ServerTest
