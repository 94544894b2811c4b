#pragma once
// The upgrades paid by a player: a donation to a town's project, a tower's next step and a
// building's upgrade.
#include "client/Action/Send/SendRequest.h"
#include "shared/Request/UpgradeRequests.h"

#include <cstdint>

namespace Client {

// value: the kind of the town's project.
class ActionUpgradeDonation final : public SendRequest<Shared::UpgradeDonationRequest> {
public:
    ActionUpgradeDonation(Database::Trader* player, Database::Town* town, std::int32_t amount, std::uint8_t value)
        : SendRequest({.trader = player, .town = town, .amount = amount, .projectKind = value})
    {
    }
};

class ActionUpgradeTower final : public SendRequest<Shared::UpgradeTowerRequest> {
public:
    ActionUpgradeTower(Database::Building* tower, Database::Trader* player, std::uint8_t step)
        : SendRequest({.tower = tower, .trader = player, .level = step})
    {
    }
};

// value: the building's new level.
class ActionUpgradeBuilding final : public SendRequest<Shared::UpgradeBuildingRequest> {
public:
    ActionUpgradeBuilding(Database::Building* building, Database::Trader* player, std::int32_t cost, std::uint8_t value)
        : SendRequest({.building = building, .trader = player, .cost = cost, .level = value})
    {
    }
};

} // namespace Client
