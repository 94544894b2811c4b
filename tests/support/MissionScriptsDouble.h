#pragma once
// Mission scripts for the server's mission manager that record what they were asked and answer
// as the test sets them: the rules that start missions or ask for offers are seen through it.
#include "server/Missions/MissionManager.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

class MissionScriptsDouble : public Server::MissionScripts {
public:
    struct Created {
        Database::Trader* trader;
        Database::Town* town;
        std::uint32_t kindKey;
    };
    struct Offered {
        Database::Trader* trader;
        Database::Town* town;
        std::uint32_t category;
    };

    bool createMission(Server::ServerData&, Database::Trader& trader, Database::Town* town,
                       std::uint32_t kindKey) override
    {
        created.push_back({&trader, town, kindKey});
        return startsMissions;
    }
    void offerMissions(Server::ServerData&, Database::Trader& trader, Database::Town& town,
                       std::uint32_t category) override
    {
        offered.push_back({&trader, &town, category});
    }

    bool startsMissions = true; // what createMission answers
    std::vector<Created> created;
    std::vector<Offered> offered;
};

} // namespace TestSupport
