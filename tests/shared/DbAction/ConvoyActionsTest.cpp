// Convoy actions through the loopback: both databases equal by their save form and both sea-map
// indexes alike after each.
#include "SeaMapActionFixture.h"
#include "database/Captain.h"
#include "database/HideoutData.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"
#include "shared/Map/SeaMapIndex.h"

#include <gtest/gtest.h>

namespace {

using Database::Convoy;
using TestSupport::ServerDbUpdate;

class ConvoyActionsTest : public SharedTest::SeaMapActionFixture {};

TEST_F(ConvoyActionsTest, AMoveFromATownTakesTheCachedTownRouteAndFromSeaTheNavigationMap)
{
    Convoy& docked = convoy(*player, a);
    Convoy& atSea = convoy(*player, nullptr, {30, 12});
    auto& l = start();
    l.addClient<Shared::DbActionConvoyMove>();
    EXPECT_TRUE(bothAlike());

    l.push(new ServerDbUpdate<Shared::DbActionConvoyMove>(&docked, b, Database::SeaMapCell{}, &l.server));
    l.push(new ServerDbUpdate<Shared::DbActionConvoyMove>(&atSea, b, Database::SeaMapCell{}, &l.server));
    l.run();
    EXPECT_TRUE(bothAlike());
    for (Shared::SeaMap* side : {static_cast<Shared::SeaMap*>(&l.server), static_cast<Shared::SeaMap*>(&l.client)}) {
        const bool server = side == &l.server;
        Convoy& moved = server ? docked : onClient(docked);
        Convoy& sailing = server ? atSea : onClient(atSea);
        EXPECT_EQ(moved.mode(), 7u);
        EXPECT_EQ(moved.location(), nullptr);
        EXPECT_EQ(moved.mover().listId(), 1) << "after the convoy already at sea";
        const Shared::RouteMgr::CachedRoute* cached = side->index()->routeCache().entry(0, 1);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(moved.mover().route(), cached->route.get()) << "the town route";
        ASSERT_NE(sailing.mover().route(), nullptr);
        EXPECT_EQ(sailing.mover().route()->points().front(), (Database::SeaMapCell{30, 12}));
        EXPECT_EQ(sailing.targetTown()->index, b->index);
    }
    EXPECT_EQ(l.client.calls, (std::vector<std::string>{"leavePort"}));
}

} // namespace
