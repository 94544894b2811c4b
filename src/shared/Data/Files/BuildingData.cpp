/*
 * Fills the building table from its ini file and answers lookups by type, region and variant
 * number. Reading first builds the common list, type after type, and notes in variantStart where
 * each type begins; the region lists are then copies with single entries replaced. Since all lists
 * share these positions, one set of starts serves every lookup. The lookups expect read, or a load
 * through the field list, to have filled the record.
 */
#include "shared/Data/Files/BuildingData.h"

#include "core/StringDatabase.h"
#include "shared/Data/Files/IniValues.h"

#include <cstring>
#include <string_view>

namespace Shared {

// The position is the type number, and the text is also the stem of the ini keys, such as
// "BLD_PROD_WOOD_0". Too few entries would still compile and leave null pointers at the end.
const std::array<const char*, BuildingData::kTypes> BuildingData::kBuildingKeys = {
    "BLD_PROD_WOOD",
    "BLD_PROD_BRICKS",
    "BLD_PROD_GRAIN",
    "BLD_PROD_HEMP",
    "BLD_PROD_WOOL",
    "BLD_PROD_ORE",
    "BLD_PROD_HONEY",
    "BLD_PROD_SALT",
    "BLD_PROD_METAL",
    "BLD_PROD_MEAD",
    "BLD_PROD_CLOTH",
    "BLD_PROD_ALE",
    "BLD_PROD_STOCKFISH",
    "BLD_PROD_CLOTHES",
    "BLD_PROD_CHEESE",
    "BLD_PROD_PITCH",
    "BLD_PROD_PELTS",
    "BLD_PROD_MEAT",
    "BLD_PROD_WINE",
    "BLD_TOWN_MARKETSTAND",
    "BLD_TOWN_CRANE",
    "BLD_TOWN_PIER",
    "BLD_TOWN_PREDEF_SITE",
    "BLD_TOWN_TOWNHALL",
    "BLD_TOWN_CHURCH",
    "BLD_TOWN_SHIPYARD",
    "BLD_TOWN_TAVERN",
    "BLD_TOWN_GUILD",
    "BLD_TOWN_MARKETHALL",
    "BLD_TOWN_BUILDER",
    "BLD_TOWN_MONUMENT",
    "BLD_TOWN_TREK_SQUARE",
    "BLD_TOWN_CART_SQUARE",
    "BLD_TOWN_CART_DEPOT",
    "BLD_TOWN_CHAPEL",
    "BLD_TOWN_FOUNTAIN_SMALL",
    "BLD_TOWN_FOUNTAIN_BIG",
    "BLD_TOWN_SQUARE",
    "BLD_TOWN_HOSPITAL",
    "BLD_TOWN_SCHOOL",
    "BLD_TOWN_COINAGE",
    "BLD_DEFENSE_GATE",
    "BLD_DEFENSE_SENTRY_TOWER",
    "BLD_DEFENSE_SENTRY_TOWER_WALL",
    "BLD_DEFENSE_FORTIFIED_TOWER",
    "BLD_DEFENSE_FORTIFIED_TOWER_WALL",
    "BLD_DEFENSE_WALL",
    "BLD_TRADER_OFFICE",
    "BLD_TRADER_DEPOT",
    "BLD_TRADER_HOUSING",
    "DECO",
};

// The position is the index in siteAsset. The field list picks entries by number and stores 2, 3
// and 4 ("SiteGate", "SiteWall", "Site2x2") only from layout version 1, so a new order would
// change what stored data means.
const std::array<const char*, BuildingData::kSites> BuildingData::kSiteKeys = {
    "Site", "SiteChurch", "SiteGate", "SiteWall", "Site2x2", "Site4x4", "Site6x6", "Site6x4",
};

namespace {

// Splits the text at each bar and joins the bits: "BP_PURE_DECO|BP_VEGETATION" gives 0x1 | 0x4 =
// 5. Parts must match exactly, blanks included; unknown ones add nothing.
std::uint32_t placementFlags(std::string_view text)
{
    std::uint32_t flags = 0;
    while (!text.empty()) {
        const std::size_t bar = text.find('|');
        const std::string_view part = text.substr(0, bar);
        if (part == "BP_PURE_DECO") {
            flags |= BuildingVariant::kPureDeco;
        } else if (part == "BP_ICE_FLOE") {
            flags |= BuildingVariant::kIceFloe;
        } else if (part == "BP_VEGETATION") {
            flags |= BuildingVariant::kVegetation;
        }
        // The last part has no bar, and npos + 1 would wrap to 0 and take the same text again
        // without end.
        text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
    }
    return flags;
}

// The variant of a key's line: asset, flags, and the third and fourth values as its size.
BuildingVariant readVariant(const IniValues& ini, const char* section, const char* key)
{
    const std::vector<std::string> texts = ini.texts(section, key, 2);
    std::array<float, 4> values{};
    // All four positions are read as numbers so that the size stays at indices 2 and 3; the first
    // two results are ignored, as those values were read as text above.
    ini.reals(section, key, values, BuildingVariant::kDefaultSize);
    BuildingVariant variant;
    variant.asset = Core::StringDatabase::instance()->intern(texts[0].c_str());
    variant.flags = placementFlags(texts[1]);
    variant.size = {values[2], values[3]};
    return variant;
}

} // namespace

void BuildingData::read(const IniValues& ini)
{
    std::vector<BuildingVariant>& common = variants[0];
    common.clear();
    for (std::size_t type = 0; type < kTypes; ++type) {
        const char* key = kBuildingKeys[type];
        // The variants of a type run from its start up to the next type's start: three for wood
        // and two for bricks give the starts 0, 3 and 5. The total must fit in 16 bits.
        variantStart[type] = static_cast<std::uint16_t>(common.size());
        // townType has one entry fewer than the types, because the decorations have none.
        if (type < townType.size()) {
            townType[type] = static_cast<std::uint8_t>(ini.uintValue("TownType", key, kNoTownType));
        }
        // Numbering ends at the first gap: with _0, _1 and _3 present, _3 is not read.
        for (std::uint32_t n = 0;; ++n) {
            const std::string line = IniValues::name("%s_%u", key, n);
            if (!ini.has("Buildings", line.c_str())) {
                break;
            }
            common.push_back(readVariant(ini, "Buildings", line.c_str()));
        }
    }
    variantStart[kTypes] = static_cast<std::uint16_t>(common.size());

    for (std::size_t region = 1; region < kLists; ++region) {
        const std::string section = IniValues::name("region%zu", region);
        // Starting from a copy keeps the positions equal in all lists. A region can replace a
        // variant but not add one.
        variants[region] = common;
        std::size_t type = 0;
        for (std::size_t i = 0; i < common.size(); ++i) {
            // Finds the type that owns position i. With starts 0, 3 and 5, position 4 belongs to
            // type 1 and is its variant 1, so the key is "BLD_PROD_BRICKS_1". A loop is needed
            // because types without variants share a start with the next type.
            while (type + 1 < kTypes && variantStart[type + 1] <= i) {
                ++type;
            }
            const std::string line = IniValues::name("%s_%zu", kBuildingKeys[type], i - variantStart[type]);
            if (ini.has(section.c_str(), line.c_str())) {
                variants[region][i] = readVariant(ini, section.c_str(), line.c_str());
            }
        }
    }

    // A missing key repeats the one before it.
    std::string site;
    for (std::size_t i = 0; i < kSites; ++i) {
        site = ini.text("Construction", kSiteKeys[i], site.c_str());
        siteAsset[i] = site;
    }

    // The default is the index itself, so without their keys renters[2] and rent[2] are both 2.
    // The casts keep only eight bits: 300 would become 44.
    for (std::size_t size = 0; size < renters.size(); ++size) {
        renters[size] = static_cast<std::uint8_t>(
            ini.uintValue("Residential", IniValues::name("Size_%zu_Renter", size).c_str(), static_cast<std::uint32_t>(size)));
        rent[size] = static_cast<std::uint8_t>(
            ini.uintValue("Residential", IniValues::name("Rent%zu", size).c_str(), static_cast<std::uint32_t>(size)));
    }
    fillRate = static_cast<std::uint8_t>(ini.uintValue("Residential", "FillRate", 65));
    for (std::size_t i = 0; i < upkeep.size(); ++i) {
        upkeep[i] = static_cast<std::uint8_t>(ini.uintValue("Residential", IniValues::name("Unterhalt%zu", i).c_str(), 10));
    }
    spaceFactor = ini.realValue("Production", "SpaceFactor", 0.18f);
}

const char* BuildingData::variantAsset(std::uint32_t buildingType, std::uint32_t region, std::int32_t variant) const
{
    const char* invalid = Core::StringDatabase::instance()->intern("invalid");
    if (buildingType >= kTypes || region >= kLists) {
        return invalid;
    }
    // Added in 64 bits so that a large variant number cannot overflow. With starts 0, 3 and 5,
    // variant 7 of type 1 gives 10, which is cut to 4, the last of that type.
    std::int64_t index = std::int64_t{variantStart[buildingType]} + variant;
    const std::int64_t next = variantStart[buildingType + 1];
    if (index >= next) {
        index = next - 1;
    }
    const std::vector<BuildingVariant>& list = variants[region];
    // An unfilled record has only zero starts and empty lists; the cut then gives -1 for variant
    // 0, which ends here.
    if (index < 0 || index >= static_cast<std::int64_t>(list.size())) {
        return invalid;
    }
    return list[static_cast<std::size_t>(index)].asset;
}

std::uint32_t BuildingData::decoFlags(std::uint32_t decoration, std::uint32_t region) const
{
    if (region >= kLists) {
        return 0;
    }
    std::uint64_t index = std::uint64_t{variantStart[kDecoration]} + decoration;
    const std::uint64_t total = variantStart[kTypes];
    if (index >= total) {
        // With a total of 0 this wraps to the largest value, which is why the return tests the
        // total before using the index.
        index = total - 1;
    }
    const std::vector<BuildingVariant>& list = variants[region];
    return total != 0 && index < list.size() ? list[static_cast<std::size_t>(index)].flags : 0;
}

std::uint32_t BuildingData::buildingTypeByName(const char* text)
{
    if (text == nullptr) {
        return kDecoration;
    }
    // Stops short of the decorations: "DECO" matches nothing here and gets the same 50 as an
    // unknown text.
    for (std::uint32_t type = 0; type < kDecoration; ++type) {
        if (std::strcmp(kBuildingKeys[type], text) == 0) {
            return type;
        }
    }
    return kDecoration;
}

} // namespace Shared
