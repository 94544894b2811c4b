#pragma once
// A server over a small world of two towns (each with a market, guild, shipyard, construction
// site, town battle and a building; the first with a mayor balance), a player and a computer
// merchant with a convoy each (the player's lying in the first town), mapped by the server's
// Translation, every change bit clear, and the client list's sync set made.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Guild.h"
#include "server/Engine/ClientList.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "ServerFixture.h"

#include <algorithm>
#include <vector>

namespace ServerTest {

// Collection over a small world of two towns, a player and a computer merchant.
class SyncWorldTest : public ServerFixture {
protected:
    SyncWorldTest()
    {
        clients().createSyncSet();
        Database::registerDatabaseTypes(m_singletons.library());
        m_world.town({.market = true, .mayorBalance = true})
            .town({.market = true})
            .trader({.home = 0, .player = true})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1, .captain = true})
            .convoy({.owner = 1, .cell = {3, 4}, .cargo = true, .ships = 2});
        for (std::size_t t = 0; t < 2; ++t) {
            Database::Town& town = m_world.townAt(t);
            town.guild = Core::makeRef<Database::Guild>();
            town.shipYard = Core::makeRef<Database::ShipYard>();
            town.constructions.push_back(Core::makeRef<Database::BuildingConstruction>());
            town.townBattle = Core::makeRef<Database::TownBattle>();
            m_world.building({.town = t});
        }
        clearAllBits();
        EXPECT_EQ(m_server.translation().registerWorld(&m_world.world(), true), Shared::Translation::AddResult::Ok);
    }
    ~SyncWorldTest() override
    {
        set().clear();
        clients().clear();
        m_server.translation().clear();
        m_world.world().destroyContents();
    }

    Database::Town& town(std::size_t i) { return m_world.townAt(i); }
    Database::Convoy& convoy(std::size_t i) { return m_world.convoyAt(i); }

    void clearAllBits()
    {
        std::vector<Database::Data*> open{&m_world.world()};
        std::vector<Core::ReferencedObject*> held;
        for (std::size_t i = 0; i < open.size(); ++i) {
            open[i]->clearChangeBits();
            if (auto* market = dynamic_cast<Database::TradeContainer*>(open[i])) {
                market->clearSecondChangeBits();
            }
            held.clear();
            open[i]->collectReferences(held);
            for (Core::ReferencedObject* object : held) {
                auto* next = dynamic_cast<Database::Data*>(object);
                if (next != nullptr && std::find(open.begin(), open.end(), next) == open.end()) {
                    open.push_back(next);
                }
            }
        }
    }

    // Marks every town part that the open town alone sends.
    void markOpenTownParts(Database::Town& t)
    {
        t.shipYard->markChanged(1);
        t.buildings.front()->markChanged(1);
        t.constructions.front()->markChanged(1);
        t.townBattle->markChanged(1);
    }

    Server::ClientList& clients() { return m_server.clients(); }
    Server::SyncSet& set() { return *clients().syncSet(); }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_world;
};

} // namespace ServerTest
