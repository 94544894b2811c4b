#pragma once
// A rule world with its land routes open and one trek in town 0 to attack or to plunder: made
// for a trader of a role (or for nobody), with its carts, guards and goods set on the server.
#include "database/Fleet/Trek.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Trade/GoodsContainer.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/World/ServerSeaMap.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

namespace TrekTest {

using TestSupport::RuleWorld;

struct Load {
    std::uint32_t good = 0;
    std::uint32_t amount = 0;
};

class TrekWorld {
public:
    explicit TrekWorld(RuleWorld::Extend extend = {}) : m_world(std::move(extend))
    {
        m_world.run([](Server::ServerData& server, Database::World& w) {
            Database::TownSiteSet ways;
            for (std::size_t k = 0; k < server.rules().landRoutes.countryways.size(); ++k) {
                ways.set(static_cast<std::uint32_t>(k));
            }
            server.seaMap().landRoutes().attach(&w);
            server.seaMap().landRoutes().rebuild(ways);
        });
    }

    RuleWorld& world() { return m_world; }
    Database::Trek& trek() { return *m_trek; }

    // The new trek of the role's trader (none without a role) in town 0, with the carts, guards
    // and goods given.
    void createTrek(std::optional<RuleWorld::Role> role, std::uint16_t carts, std::uint16_t guards,
                    std::initializer_list<Load> goods)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Trader* owner = role ? &RuleWorld::trader(w, *role) : nullptr;
            auto* create = new Server::ServerActionSv2ClTrekCreate(server, &RuleWorld::town(w, 0), owner, carts);
            m_trek = create->trek();
            Server::queueAction(server, create);
            m_trek->setCounts(carts, guards, m_trek->battleCount());
            for (const Load& load : goods) {
                m_trek->cargo()->setGoods(load.good, load.amount, 10.0f);
            }
        });
    }

    // The trek sets out from town 0 toward town 1; the send applies with the next pass.
    void send()
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            ASSERT_TRUE(Server::DbAccess::sendTrekTo(*m_trek, server, &RuleWorld::town(w, 1)));
        });
        m_world.harness().runPasses(1);
    }

    std::uint32_t now()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) { return w.worldTime(); });
    }

    // One world step on the server, and the pass that sends what it did.
    void step()
    {
        m_world.run([](Server::ServerData& server, Database::World&) { server.simulation().step(); });
        m_world.harness().runPasses(1);
    }

private:
    RuleWorld m_world;
    Core::RefPtr<Database::Trek> m_trek;
};

} // namespace TrekTest
