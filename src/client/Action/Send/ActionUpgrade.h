#pragma once
// The upgrades paid by a player: a donation to a town's project, a tower's next step and a
// building's upgrade.
#include "client/Action/Send/SendAction.h"
#include "database/Towns/Town.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"

#include <cstdint>

namespace Client {

class ActionUpgradeDonation final : public SendAction<ActionUpgradeDonation> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::UpgradeDonation;

    ActionUpgradeDonation(Database::Trader* player, Database::Town* town, std::int32_t amount, std::uint8_t value)
        : m_player(player), m_town(town), m_amount(amount), m_value(value)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_player);
        mappedId(v, self.m_town);
        v.field(self.m_amount, self.m_value);
    }

private:
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_amount;
    std::uint8_t m_value;
};

class ActionUpgradeTower final : public SendAction<ActionUpgradeTower> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::UpgradeTower;

    ActionUpgradeTower(Database::Building* tower, Database::Trader* player, std::uint8_t step)
        : m_tower(tower), m_player(player), m_step(step)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_tower);
        mappedId(v, self.m_player);
        v.field(self.m_step);
    }

private:
    Core::RefPtr<Database::Building> m_tower;
    Core::RefPtr<Database::Trader> m_player;
    std::uint8_t m_step;
};

class ActionUpgradeBuilding final : public SendAction<ActionUpgradeBuilding> {
public:
    static constexpr Shared::Cl2SvActionType kType = Shared::Cl2SvActionType::UpgradeBuilding;

    ActionUpgradeBuilding(Database::Building* building, Database::Trader* player, std::int32_t cost, std::uint8_t value)
        : m_building(building), m_player(player), m_cost(cost), m_value(value)
    {
    }

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        mappedId(v, self.m_building);
        mappedId(v, self.m_player);
        v.field(self.m_cost, self.m_value);
    }

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Trader> m_player;
    std::int32_t m_cost;
    std::uint8_t m_value;
};

} // namespace Client
