#pragma once
#include "database/GameNumbers.h"
#include "shared/Data/Files/CartData.h"
#include "shared/Data/Files/CostRecord.h"

#include <array>
#include <cstdint>

namespace Shared {

class IniValues;

// The goods and the economy built on them: goods classes, needs, raw materials, production,
// construction costs of businesses, town buildings and town upgrades, wages, stock and time
// constants, carts and the regional good of each region. Goods are 0 to 19, 20 is no good.
struct TradeSystemData {
    static constexpr std::uint32_t kLayoutVersion = 3;

    // The cost records: one per business (production building type), then one per town building.
    static constexpr std::size_t kBusinesses = Database::BuildingType::kProductionCount;
    static constexpr std::size_t kTownBuildings = Database::BuildingType::kCount - kBusinesses;
    static constexpr std::size_t kUpgrades = 8;
    static constexpr std::size_t kRawSlots = 4;
    static constexpr std::size_t kRegions = Database::kRegionCount;

    static constexpr std::uint8_t kGoodFarm = 0x01;
    static constexpr std::uint8_t kGoodRegional = 0x02;
    static constexpr std::uint8_t kGoodRefined = 0x04;
    static constexpr std::uint8_t kGoodImport = 0x10;

    // The keys of the town buildings (building types 19 to 49) and of the town upgrades.
    static const std::array<const char*, kTownBuildings> kBuildingKeys;
    static const std::array<const char*, kUpgrades> kUpgradeKeys;

    TradeSystemData();

    // Fills the record from "/ini/tradesystem.ini".
    void read(const IniValues& ini);

    // The raw good in a slot of a good's recipe; 20 beyond slot 3.
    std::uint8_t rawGood(std::uint32_t slot, std::uint32_t good) const;
    // The raw material a slot needs for amount units (stored amounts are in 64ths); 0 beyond slot 3.
    std::uint32_t rawAmount(std::uint32_t slot, std::uint32_t good, std::uint32_t amount) const;
    // The cost record of a building type 0 to 49 (businesses, then town buildings), none beyond.
    const CostRecord* constructionCost(std::uint32_t buildingType) const;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.consumption, self.productionPerWorker, self.basicNeedNormal, self.basicNeedShipyard,
                self.workersPerBuilding, self.minimumAmount, self.rawGoods, self.rawAmounts, self.businessCosts,
                self.buildingCosts, self.upgradeCosts, self.buildQuotientMod, self.storageRent, self.factor,
                self.barrelSize, self.startFactories, self.tenants, self.baseCosts, self.wage, self.guardWage,
                self.administratorWage, self.stockDays, self.convoyStaticTrader, self.convoyDynamicTrader,
                self.saleTime, self.purchaseTime, self.portTime, self.aiConvoySizeInterval, self.goodsFlags,
                self.minAreaFactor, self.regionalGood, self.basicCapacity, self.newBuildValue);
        if (version >= 3) {
            v.field(self.cart);
        } else if (version == 2) {
            v.field(self.cart.capacity);
        } else {
            v.onLoad(self, [](auto& data) { data.cart.capacity = 100; });
        }
        if (version == 0) {
            // Stored in tenths.
            v.onLoad(self, [](auto& data) {
                for (auto& value : data.consumption) {
                    value = static_cast<std::uint16_t>(value * 10);
                }
            });
        }
    }

    std::array<std::uint8_t, Database::kGoodCount> goodsFlags = {};
    std::array<std::int32_t, 3> newBuildValue = {};
    std::array<std::uint16_t, Database::kGoodCount> consumption = {};
    std::array<std::uint16_t, Database::kGoodCount> productionPerWorker = {};
    std::array<std::uint16_t, Database::kGoodCount> basicNeedNormal = {};
    std::array<std::uint16_t, Database::kGoodCount> basicNeedShipyard = {};
    std::array<std::uint8_t, Database::kGoodCount> workersPerBuilding = {};
    std::array<std::uint8_t, Database::kGoodCount> minimumAmount = {};
    std::array<std::array<std::uint8_t, kRawSlots>, Database::kGoodCount> rawGoods;
    std::array<std::array<std::uint8_t, kRawSlots>, Database::kGoodCount> rawAmounts = {}; // 64ths
    std::array<CostRecord, kBusinesses> businessCosts;
    std::array<CostRecord, kTownBuildings> buildingCosts;
    std::array<CostRecord, kUpgrades> upgradeCosts;
    std::array<float, Database::kGoodCount> buildQuotientMod = {};
    std::array<float, 3> storageRent = {};
    float factor = 1.0f;
    std::uint16_t barrelSize = 0;
    std::uint16_t startFactories = 0;
    std::uint8_t tenants = 0;
    std::uint8_t baseCosts = 0;
    std::uint8_t wage = 0;
    std::uint8_t guardWage = 0;
    std::uint8_t administratorWage = 0;
    std::uint8_t stockDays = 0;
    std::uint8_t convoyStaticTrader = 0;
    std::uint8_t convoyDynamicTrader = 0;
    std::uint16_t saleTime = 64;
    std::uint16_t purchaseTime = 64;
    std::uint16_t portTime = 128;
    std::uint16_t aiConvoySizeInterval = 7680;
    std::uint16_t minAreaFactor = 0;
    std::uint16_t basicCapacity = 0;
    CartData cart;
    std::array<std::int32_t, kRegions> regionalGood = {};
};

} // namespace Shared
