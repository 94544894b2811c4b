/*
 * Builds the list of ship types from the numbered ini sections. readShipTypes() decides which
 * sections count and hands each to readType(), which takes the plain values and then calls
 * readSection() for each upgrade level and readGunGroup() for each gun group. The largest gun
 * count travels by reference through all the readType() calls and is written to the sea-battle
 * data at the end. Lists of open length, guns and sails, stop at their first unusable entry, so
 * later entries are not read.
 */
#include "shared/Data/Files/ShipTypeReader.h"

#include "database/GameNumbers.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/IniValues.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Shared {

namespace {

constexpr std::size_t kGoodsListValues = 16; // eight pairs of good and amount
// Its low byte is 255, which is not below kSailKinds, so a missing sail kind still ends the sail
// list after the narrowing to a byte.
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

// The cache keeps no empty name (one reads back as the member's default): an empty asset name
// is no asset, in the tables built from the file as in those loaded from the cache.
std::string assetName(const IniValues& ini, const char* s, const char* key)
{
    std::string name = ini.text(s, key, ShipTypeData::kNoAsset);
    return name.empty() ? std::string(ShipTypeData::kNoAsset) : name;
}

ShipSection readSection(const IniValues& ini, const char* s, std::uint32_t level)
{
    ShipSection section;
    ini.reals(s, IniValues::name("Hull%uLength", level).c_str(), section.hullLength, 0.0f);
    ini.reals(s, IniValues::name("Hull%uWidth", level).c_str(), section.hullWidth, 0.0f);
    section.hullHeight = ini.realValue(s, IniValues::name("Hull%uHeight", level).c_str(), 0.0f);
    ini.reals(s, IniValues::name("Sail%uOffset", level).c_str(), section.sailOffset, 0.0f);
    ini.reals(s, IniValues::name("Sail%uLength", level).c_str(), section.sailLength, 0.0f);
    section.sailHeight = ini.realValue(s, IniValues::name("Sail%uHeight", level).c_str(), 0.0f);
    // Read as 32-bit values and then narrowed; the fallback 255 fits a byte and survives as
    // kNoSailKind.
    std::array<std::uint32_t, 3> kinds{};
    ini.uints(s, IniValues::name("Sail%uType", level).c_str(), kinds, ShipSection::kNoSailKind);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        section.sailKinds[i] = static_cast<std::uint8_t>(kinds[i]);
    }
    return section;
}

// The positions of one gun group up to its first slot without a positive height; the number of
// positions when that slot ends the group, none when all slots are taken.
std::optional<std::uint32_t> readGunGroup(const IniValues& ini, const char* s, std::uint32_t group, ShipTypeData& type)
{
    for (std::uint32_t slot = 0; slot < ShipTypeData::kGunSlots; ++slot) {
        std::array<float, 3> position{};
        ini.reals(s, IniValues::name("Gun%uPos%u", group, slot).c_str(), position, -1.0f);
        // The fallback of -1 makes a missing slot end the group, and the negated test also stops
        // at a height that is not a number. With slots 0 to 5 filled, slot 6 returns 6.
        if (!(position[1] > 0.0f)) {
            return slot;
        }
        type.gunPositions.push_back({position[0], position[1], position[2], static_cast<float>(group)});
    }
    return std::nullopt;
}

ShipTypeData readType(const IniValues& ini, const char* s, std::uint8_t riverValue, std::uint32_t& mostGuns)
{
    ShipTypeData type;
    type.riverValue = riverValue;
    type.costs = ini.uintValue(s, "Costs", 10000);
    type.totalCosts = type.costs + ini.uintValue(s, "MatCosts", 10000);
    type.capacity = static_cast<std::int16_t>(ini.uintValue(s, "Capacity", 100));
    type.maxHp = ini.uintValue(s, "MaxHp", 0);
    type.maxSailHp = ini.uintValue(s, "MaxSailHp", 0);
    type.speedMin = static_cast<std::uint8_t>(ini.uintValue(s, "Vmin", 20));
    type.speedMax = static_cast<std::uint8_t>(ini.uintValue(s, "Vmax", 28));
    type.manoeuvrability = static_cast<std::uint8_t>(ini.uintValue(s, "Wendig", 60));
    // The level count drives both loops below: 2 gives three sections and two capacity losses.
    type.upgradeLevels = static_cast<std::uint8_t>(ini.uintValue(s, "Ausbau", 255));
    type.battleAsset = assetName(ini, s, "BattleAsset");
    type.seaMapAsset = assetName(ini, s, "SeaMapAsset");

    std::array<std::int32_t, kGoodsListValues> goods{};
    ini.ints(s, "Goods", goods, -1);
    std::size_t filled = 0;
    for (std::size_t pair = 0; pair < ShipTypeData::kMaterials; ++pair) {
        // The fallback -1 turns into 4294967295 as unsigned, so one comparison rejects both
        // negative and too large goods.
        const auto good = static_cast<std::uint32_t>(goods[pair * 2]);
        const std::int32_t amount = goods[pair * 2 + 1];
        if (good < Database::kGoodCount && amount > 0) {
            // Valid pairs move to the front: if only pairs 0 and 2 are valid, they fill entries 0
            // and 1, and the rest keep kNoGood and amount 0.
            type.materialGoods[filled] = static_cast<std::uint8_t>(good);
            type.materialAmounts[filled] = static_cast<std::int16_t>(amount);
            ++filled;
        }
    }

    // The counter is wider than upgradeLevels; a byte would wrap from 255 to 0 and the loop would
    // never end.
    for (std::uint32_t level = 0; level <= type.upgradeLevels; ++level) {
        type.sections.push_back(readSection(ini, s, level));
    }
    for (std::uint32_t level = 1; level <= type.upgradeLevels; ++level) {
        type.capacityLosses.push_back(
            static_cast<std::int16_t>(ini.uintValue(s, IniValues::name("CapacityLoss%u", level).c_str(), 0)));
    }
    for (std::uint32_t group = 0; group < ShipTypeData::kGunGroups; ++group) {
        if (const std::optional<std::uint32_t> count = readGunGroup(ini, s, group, type)) {
            mostGuns = std::max(mostGuns, *count);
        }
    }
    // Kind and texture are pushed together, so both lists stay equally long and share an index. A
    // sail needs its texture key and a kind below 5.
    for (std::uint32_t sail = 0;; ++sail) {
        const std::string textureKey = IniValues::name("SailTrans%u", sail);
        const std::string kindKey = IniValues::name("SailType%u", sail);
        const auto kind = static_cast<std::uint8_t>(ini.uintValue(s, kindKey.c_str(), kNoEntry));
        if (!ini.has(s, textureKey.c_str()) || kind >= ShipTypeData::kSailKinds) {
            break;
        }
        type.sailTypes.push_back(kind);
        type.sailTextures.push_back(ini.text(s, textureKey.c_str(), ""));
    }
    type.initialShip = static_cast<std::uint8_t>(ini.uintValue(s, "Initial", 0));
    type.dailyCosts = static_cast<std::int16_t>(ini.uintValue(s, "DailyCosts", 0));
    return type;
}

} // namespace

void ShipTypeReader::readShipTypes(DataMgr& data, const IniValues& ini)
{
    // Emptied first, so a second read replaces the types instead of appending to them.
    data.shipTypes.clear();
    std::uint32_t mostGuns = 0;
    for (std::uint32_t number = 0; number < kMaxTypes; ++number) {
        const std::string section = IniValues::name("Ship%02u", number);
        const char* s = section.c_str();
        const auto riverValue = static_cast<std::uint8_t>(ini.uintValue(s, "Fluss", 0));
        // Skipped sections leave no gap: with only "Ship00" and "Ship02" defined, the latter lands
        // at index 1, so an index is not a section number. A value of 256 has a low byte of 0 and
        // is skipped too.
        if (!ini.has(s, "Fluss") || riverValue == 0) {
            continue;
        }
        data.shipTypes.push_back(readType(ini, s, riverValue, mostGuns));
    }
    data.seaBattle.maxGunPositions = static_cast<std::uint8_t>(mostGuns);
}

} // namespace Shared
