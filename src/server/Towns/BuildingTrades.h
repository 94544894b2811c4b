#pragma once
// Buildings change hands: a player sells to the town's own trader or buys from another trader,
// and a new player takes over some of the town trader's businesses. The buildings move from the
// seller's office in the town to the buyer's; both offices and the town count again.
#include "server/Engine/ServerActionDbUpdate.h"
#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"

namespace Database {
class Building;
class Town;
class Trader;
} // namespace Database

namespace Server {

class ServerActionSv2ClPlayerTradeBuilding final : public ServerActionDbUpdate<Shared::DbActionPlayerTradeBuilding> {
public:
    // The most buildings one group brings along.
    static constexpr std::size_t kGroupLimit = 8;

    // An empty list; the town flag marks the starting buildings of a new player.
    ServerActionSv2ClPlayerTradeBuilding(ServerData& server, Database::Trader* seller, Database::Trader* buyer,
                                         Database::Town* town, bool townFlag);

    // Lists the building once, and only when its office belongs to the seller.
    void addBuilding(Database::Building* building);
    // Lists the building and those linked to it, breadth first over the three links, up to
    // kGroupLimit distinct buildings; each as addBuilding does.
    void addBuildingGroup(Database::Building* building);

    // The buildings listed, in order.
    const std::vector<Core::RefPtr<Database::Building>>& listed() const { return m_listed; }

    void execute(Shared::ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_seller;
    Core::RefPtr<Database::Trader> m_buyer;
    Core::RefPtr<Database::Town> m_town;
    std::vector<Core::RefPtr<Database::Building>> m_listed;
};

} // namespace Server
