#pragma once
// What the pirate tests share: the data set's hideout places, a rule world without clans, a clan
// founded at a chosen place, and the pirate names of the data set.
#include "core/IniDocument.h"
#include "core/RefPtr.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Pirates/PirateRules.h"
#include "shared/Data/Files/HideoutSite.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/Names/NameMgr.h"
#include "support/DataSetTownMaps.h"
#include "support/TestWorld.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace PirateTest {

constexpr std::uint32_t kClanKind = Database::Trader::kFirstPirateKind;
constexpr std::uint32_t kRoamingKind = Database::Trader::kLastPirateKind;
constexpr std::size_t kClanList = 0;
constexpr std::size_t kRoamingList = 2;

// The hideout places of the bundled data set, as the rules read them.
inline const std::vector<Shared::HideoutSite>& dataSetPlaces()
{
    static const std::vector<Shared::HideoutSite> places = [] {
        const std::string text = TestSupport::readDataSetFile("hideout.ini");
        Core::IniDocument ini;
        ini.parse(text.size(), text.c_str());
        return Shared::HideoutSite::read(Shared::IniValues(ini));
    }();
    return places;
}

// The cell dx, dy away from the place.
inline Database::SeaMapCell nearPlace(std::size_t place, int dx, int dy)
{
    const Shared::HideoutSite& site = dataSetPlaces().at(place);
    return {static_cast<std::uint16_t>(site.mapX + dx), static_cast<std::uint16_t>(site.mapY + dy)};
}

// The rule world's pirate roams (kind 4) instead of leading a clan: the world starts without clans.
inline void withoutClans(TestSupport::TestWorld& plan)
{
    auto& lists = plan.world().pirates().traders;
    const Core::RefPtr<Database::Trader> pirate = lists[kClanList].at(0);
    lists[kClanList].clear();
    pirate->kind = kRoamingKind;
    lists[kRoamingList].push_back(pirate);
}

// A new clan in a new hideout at the place, with the points collected.
inline Database::Trader& foundClan(Server::ServerData& server, Database::World& world, std::uint32_t place,
                                   std::uint16_t points = 0)
{
    Database::Hideout* hideout = Server::DbAccess::createHideout(server, world, place);
    auto* create = new Shared::DbActionPirateCreate(static_cast<std::uint8_t>(kClanKind), points, hideout,
                                                    {8, 255, static_cast<std::uint8_t>(place)}, false);
    const Core::RefPtr<Shared::DbActionPirateCreate> hold(create);
    server.sendQueue().push(create);
    return *hold->trader();
}

// A new ship of the type laid up at the place for the owner.
inline Database::Ship* layUpShip(Server::ServerData& server, Database::Trader& owner, Database::Hideout& place,
                                 std::uint8_t type)
{
    auto* create = new Server::ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &owner, &place,
                                                                               type, false);
    const Core::RefPtr<Server::ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(create);
    Server::queueAction(server, create);
    return hold->ship();
}

// The names of the bundled English string table counted as the game counts them.
class DataSetNames {
public:
    DataSetNames()
    {
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        m_names->init([&keys](const char* key) { return keys.contains(key); });
    }

    std::uint32_t pirateNames() const { return m_names->pirateNameCount; }
    // The names a world's server and client apply their rules with.
    const Shared::NameMgr* manager() const { return m_names.get(); }

private:
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
};

} // namespace PirateTest
