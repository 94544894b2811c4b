// A trade route replaced as a whole: a cart train's route keeps the stops its land routes reach
// from its town, and the client ends with the same route.
#include "database/Fleet/Trek.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "server/Trade/RouteSendActions.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TestSupport::RuleWorld;

// The towns of the route's stops, by index.
std::vector<std::uint8_t> stopTowns(const Database::AutoTradeLogic& route)
{
    std::vector<std::uint8_t> towns;
    for (std::size_t i = 0; i < route.stopCount(); ++i) {
        towns.push_back(route.stop(i)->town()->index);
    }
    return towns;
}

class RouteSendActionsTest : public ::testing::Test {
protected:
    RouteSendActionsTest()
    {
        m_world.run([this](Server::ServerData& server, Database::World& w) {
            auto* create = new Shared::DbActionTrekCreate(&RuleWorld::trader(w, RuleWorld::Role::Player),
                                                          &RuleWorld::town(w, 0), 1);
            m_trek = create->trek();
            Server::queueAction(server, create);
            auto* logic = new Shared::DbActionAutoTradeCreate(m_trek.get(), 0);
            Server::queueAction(server, logic);
            m_route = logic->route();
        });
    }
    ~RouteSendActionsTest() override
    {
        m_trek.reset();
        m_route.reset();
    }

    // The world's land routes over every countryway of the rules, or over none.
    void openCountryways(bool open)
    {
        m_world.run([open](Server::ServerData& server, Database::World& w) {
            Database::TownSiteSet ways;
            for (std::size_t k = 0; open && k < server.rules().landRoutes.countryways.size(); ++k) {
                ways.set(static_cast<std::uint32_t>(k));
            }
            server.seaMap().landRoutes().attach(&w);
            server.seaMap().landRoutes().rebuild(ways);
        });
    }

    // Gives the cart train a route through every town of the world, in the world's order, and
    // answers the towns its land routes reach from its own (and its own).
    std::vector<std::uint8_t> replaceRoute()
    {
        std::vector<std::uint8_t> reached;
        m_world.run([this, &reached](Server::ServerData& server, Database::World& w) {
            const auto content = Core::makeRef<Database::AutoTradeRoute>();
            const Database::Town& home = RuleWorld::town(w, 0);
            for (const auto& town : w.towns()) {
                content->addStop(town.get());
                if (town.get() == &home || server.seaMap().landRoutes().link(home.index, town->index) >= 0) {
                    reached.push_back(town->index);
                }
            }
            Server::queueAction(server,
                                new Server::ServerActionSv2ClAutoTradeRoute(server, m_trek.get(), m_route.get(), *content));
        });
        // The new route reaches the client with this pass, the stops it gives up with the next.
        m_world.clientAgrees();
        return reached;
    }

    // How many stop changes the client read.
    std::size_t stopChangesRead()
    {
        std::size_t count = 0;
        for (const auto& action : m_world.harness().client().actionsRead()) {
            count += action.type == static_cast<std::uint8_t>(Shared::Sv2ClActionType::AutoTradeChange) ? 1 : 0;
        }
        return count;
    }

    RuleWorld m_world;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
};

TEST_F(RouteSendActionsTest, StopsTheLandRoutesReachAreKept)
{
    openCountryways(true);
    const std::vector<std::uint8_t> reached = replaceRoute();
    ASSERT_EQ(reached.size(), RuleWorld::kTowns) << "the data set joins the first towns by land";
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(stopTowns(*m_route), reached) << "every stop linked: every stop kept";
    EXPECT_EQ(stopChangesRead(), 0u);
}

TEST_F(RouteSendActionsTest, WithEveryCountrywayClosedOnlyTheCartTrainsOwnTownIsKept)
{
    openCountryways(false);
    const std::vector<std::uint8_t> reached = replaceRoute();
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(stopTowns(*m_route), reached);
    EXPECT_EQ(stopChangesRead(), 2u) << "the two other towns' stops, one change each";
}

} // namespace
