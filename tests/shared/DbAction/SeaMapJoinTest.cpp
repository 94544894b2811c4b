// A client that joins a game under way indexes the copy of the world it is sent on its own: the
// copy keeps every saved member as the server has it, and what its index orders differently
// from the server's (nodes of one column, the convoys' places in the index) is in nothing saved
// and in nothing the client works out from it.
#include "SeaMapActionFixture.h"

#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "shared/Map/SeaMapIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Database::Convoy;

// The nodes of an index as a sorted list of cells, kinds and ids (a convoy's kind is "convoy",
// whatever its place), then its convoys and treks by id, sorted: what does not depend on the
// order in which the index met its nodes.
std::string indexContents(const Shared::SeaMap& seaMap)
{
    const Shared::SeaMapIndex& index = *seaMap.index();
    std::vector<std::string> nodes;
    for (const Database::SeaMapNode* node = index.head(); node != nullptr; node = node->next()) {
        std::ostringstream text;
        text << node->cell().x << "," << node->cell().y << " ";
        if (node->listId() >= 0) {
            text << "convoy";
        } else {
            text << node->listId();
        }
        text << " " << (node->owner() != nullptr ? node->owner()->id() : 0);
        nodes.push_back(text.str());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::uint32_t> convoys;
    for (const auto& convoy : index.convoys()) {
        convoys.push_back(convoy->id());
    }
    std::sort(convoys.begin(), convoys.end());
    std::vector<std::uint32_t> treks;
    for (const auto& trek : index.objects()) {
        treks.push_back(trek->id());
    }
    std::sort(treks.begin(), treks.end());
    std::ostringstream text;
    for (const std::string& node : nodes) {
        text << "(" << node << ")";
    }
    text << " convoys";
    for (const std::uint32_t id : convoys) {
        text << " " << id;
    }
    text << " treks";
    for (const std::uint32_t id : treks) {
        text << " " << id;
    }
    return text.str();
}

// One step of a side's own clock on its sea map: storms, then the convoys of its index from the
// last, each a step along its route, stopped at the route's end.
void stepSeaMap(Shared::SeaMap& seaMap, Database::World&) { seaMap.stepCopy(); }

// The ids of the convoys in sight of each convoy at sea, each list sorted.
std::vector<std::vector<std::uint32_t>> convoysInSight(const Shared::SeaMap& seaMap)
{
    std::vector<std::vector<std::uint32_t>> sights;
    for (const auto& convoy : seaMap.index()->convoys()) {
        std::vector<Convoy*> near;
        seaMap.collectConvoysInSight(near, convoy->mover());
        std::vector<std::uint32_t> ids;
        for (const Convoy* other : near) {
            ids.push_back(other->id());
        }
        std::sort(ids.begin(), ids.end());
        sights.push_back(std::move(ids));
    }
    std::sort(sights.begin(), sights.end());
    return sights;
}

class SeaMapJoin : public SharedTest::SeaMapActionFixture {};

TEST_F(SeaMapJoin, AJoiningClientsCopyIsSavedAsTheServersAndStaysSo)
{
    Convoy& leaving = convoy(*player, a);
    Convoy& later = convoy(*player, c);
    Convoy& atSea = convoy(*player, nullptr, {20, 20});
    Convoy& pirateShip = convoy(*pirate, nullptr, {40, 25});
    for (Convoy* each : {&later, &atSea, &pirateShip}) {
        each->mover().setSpeed(1.3f);
    }
    leaving.mover().setSpeed(10.0f); // a cell a step: it reaches its town while both sides go on
    auto storm = Core::makeRef<Database::Storm>();
    storm->attach(world->world.get(), 0.7f, 5);
    storm->mover().setPosition(30, 5, {30, 5});
    auto stormRoute = Core::makeRef<Database::Route>();
    stormRoute->points() = {{30, 5}, {52, 21}};

    auto& l = start();
    Shared::SeaMap& server = l.server;
    Database::World& serverWorld = *world->world;
    // The game goes on for a while on the server: a convoy leaves port beside its town, storm
    // and convoys move off their cells, a second convoy leaves port.
    leaving.setMode(7);
    server.leavePort(&leaving);
    server.routeConvoyBetweenTowns(a, &leaving, b);
    server.routeConvoyTo(&atSea, {45, 30});
    server.routeConvoyTo(&pirateShip, {5, 35});
    storm->mover().setRoute(stormRoute.get(), false);
    for (int step = 0; step < 7; ++step) {
        stepSeaMap(server, serverWorld);
    }
    later.setMode(7);
    server.leavePort(&later);
    ASSERT_NE(storm->mover().heading(), 0.0f);
    ASSERT_NE(atSea.mover().x(), static_cast<float>(atSea.mover().cell().x));

    l.join();
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_EQ(indexContents(l.server), indexContents(l.client));
    // The convoy that just left port stands beside its town on both sides, in another order:
    // the server linked it before the town, the client's index met the town first.
    EXPECT_FALSE(l.sameIndexes());

    for (int step = 0; step < 40; ++step) {
        stepSeaMap(l.server, serverWorld);
        stepSeaMap(l.client, l.clientWorld());
        ASSERT_TRUE(l.sameSaveForms()) << "step " << step;
        ASSERT_EQ(indexContents(l.server), indexContents(l.client)) << "step " << step;
        ASSERT_EQ(convoysInSight(l.server), convoysInSight(l.client)) << "step " << step;
    }
    EXPECT_EQ(leaving.mover().cell(), b->mapNode.cell());
    EXPECT_EQ(leaving.mover().route(), nullptr);
}

} // namespace
