#pragma once
// The server's and the client's sea maps as test doubles: each operation calls the shared base
// and notes its name, where the real classes add the server's and the client's bookkeeping.
#include "shared/Map/SeaMap.h"

#include <string>
#include <vector>

namespace TestSupport {

class NotingSeaMap : public Shared::SeaMap {
public:
    using SeaMap::SeaMap;

    void addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading) override
    {
        SeaMap::addConvoy(convoy, cell, heading);
        calls.emplace_back("addConvoy");
    }
    void leavePort(Database::Convoy* convoy) override
    {
        SeaMap::leavePort(convoy);
        calls.emplace_back("leavePort");
    }
    void addConvoyAtBattle(Database::Convoy* convoy, Database::SeaBattle* battle) override
    {
        SeaMap::addConvoyAtBattle(convoy, battle);
        calls.emplace_back("addConvoyAtBattle");
    }
    void removeConvoy(Database::Convoy* convoy) override
    {
        SeaMap::removeConvoy(convoy);
        calls.emplace_back("removeConvoy");
    }
    void addObject(Database::Trek* trek, Database::SeaMapCell cell, float heading) override
    {
        SeaMap::addObject(trek, cell, heading);
        calls.emplace_back("addObject");
    }
    void removeObject(Database::Trek* trek) override
    {
        SeaMap::removeObject(trek);
        calls.emplace_back("removeObject");
    }
    void routeFinished(Database::Convoy* convoy) override
    {
        SeaMap::routeFinished(convoy);
        calls.emplace_back("routeFinished");
    }

    std::vector<std::string> calls;
};

// Stand-ins for Server::ServerSeaMap and Client::ClientSeaMap until the server and the client
// core are built.
class ServerSeaMapDouble final : public NotingSeaMap {
public:
    using NotingSeaMap::NotingSeaMap;
};
class ClientSeaMapDouble final : public NotingSeaMap {
public:
    using NotingSeaMap::NotingSeaMap;
};

} // namespace TestSupport
