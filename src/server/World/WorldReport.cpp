/*
 * Composes a localised text report on the world as it concerns one trader: first the towns with
 * their markets and buildings, then the trader's offices, convoys and running trade routes. The
 * section helpers append to one shared Report buffer, so the order of the calls is the order of
 * the text. A section starts by ending a line, which sets it off with an empty one. The game data
 * is only read; where an optional part such as a market or a cargo hold is absent, its value
 * prints as 0 or its line is left out.
 */
#include "server/World/WorldReport.h"

#include "core/Report.h"
#include "core/TextPlaceholders.h"
#include "core/WideFormat.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "server/Engine/ServerData.h"
#include "server/Trade/TradeRoutes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/Names/NameMgr.h"
#include "shared/Truncate.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace Server::DbAccess {

using Database::kGoodCount;
namespace BuildingType = Database::BuildingType;

namespace {

// Indexed by the good's number, it gives the number used in the good's text key; the two part from
// good 8 on. Good 8 reads ID_GUI_GOOD_09 and good 13 reads ID_GUI_GOOD_08, so a key must not be
// built from the good's number directly.
constexpr std::array<std::uint8_t, kGoodCount> kGoodTextNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10,
                                                               12, 14, 16, 8, 15, 17, 18, 19, 13, 11};
constexpr std::uint32_t kCoinageFlag = 0x10;   // the town's status flag word
constexpr std::uint8_t kMaxCount = 255;

// A house's class from its size: 7-9 class 0, 4-6 class 1, 1-3 class 2; others none.
constexpr std::array<std::uint8_t, 10> kHouseClass = {3, 2, 2, 2, 1, 1, 1, 0, 0, 0};

// The format must hold exactly one integer conversion. "ID_GUI_TOWN_%02d" with 3 gives
// "ID_GUI_TOWN_03"; a result of more than 63 characters would be cut to fit the buffer.
std::string key(const char* format, unsigned value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The report text as it grows.
class Report {
public:
    // The localised text of a key; nothing for a key without text.
    void text(const std::string& id)
    {
        if (!id.empty()) {
            m_out += Core::fromTextId(id.c_str()).view();
        }
    }
    void raw(std::u16string_view text) { m_out += text; }
    // The arguments must match the conversions, as the compiler does not check them here. Names go
    // through raw instead, so that a percent sign in one is not read as a conversion.
    void format(const char16_t* format, ...)
    {
        va_list args;
        va_start(args, format);
        m_out += Core::wideFormatV(format, args);
        va_end(args);
    }
    void end() { m_out += u"\r\n"; }
    // A localised text with its "%1" replaced by the number.
    void textWithNumber(const char* id, std::uint32_t number)
    {
        Core::WideString label = Core::fromTextId(id);
        Core::textReplaceArg(label, Core::wideFormat(u"%d", static_cast<int>(number)));
        m_out += label.view();
    }

    // Moves the text out, so it has to be the last call on the report.
    std::u16string take() { return std::move(m_out); }

private:
    std::u16string m_out;
};

// The %d conversions read a signed int from the variable arguments, so unsigned counts are
// converted before they are passed.
int asInt(std::uint32_t value) { return static_cast<int>(value); }

std::string townKey(const Database::Town& town) { return key("ID_GUI_TOWN_%02d", town.index); }
std::string goodKey(std::uint32_t good) { return key("ID_GUI_GOOD_%02d", goodTextNumber(good)); }

// The last number is signed and its meaning depends on the caller: the unit price in a town's
// market, or the price kept in an office's storage.
void goodsLine(Report& r, std::uint32_t good, std::uint32_t a, std::int32_t b)
{
    r.text(goodKey(good));
    r.format(u" %d,  %d", asInt(a), b);
    r.end();
}

// The rules' type of the town's site, 0 for a site the rules do not know.
std::uint32_t townType(const Shared::DataMgr& rules, const Database::Town& town)
{
    return town.index < rules.towns.size() ? rules.towns[town.index].townType : 0;
}

struct BuildingCounts {
    std::array<std::uint32_t, BuildingType::kProductionCount> production = {};
    std::array<std::uint32_t, 3> houses = {}; // by class
    std::uint32_t amenities = 0;               // chapels, fountains, hospitals
    std::uint32_t coinages = 0;
    // Borrowed from the town's building list, so the counts must not outlive the town or a change
    // to that list.
    const Database::Building* church = nullptr; // the last in the list
};

// Sorts the buildings in one pass. Production types come first in the numbering, so a type below
// kProductionCount serves directly as the index of its counter.
BuildingCounts countBuildings(const Database::Town& town)
{
    BuildingCounts counts;
    for (const auto& building : town.buildings) {
        if (!building) {
            continue;
        }
        const std::uint8_t type = building->type;
        if (type < BuildingType::kProductionCount) {
            ++counts.production[type];
        } else if (type == BuildingType::kTraderHousing) {
            const std::uint8_t size = Shared::DbAccess::TownValues::level(*building);
            // Size 5 falls in class 1. Size 0, or a size of 10 and above, gives 3, which lies past
            // the three counters, so such a house is not counted.
            const std::uint8_t houseClass = size < kHouseClass.size() ? kHouseClass[size] : 3;
            if (houseClass < counts.houses.size()) {
                ++counts.houses[houseClass];
            }
        } else if (type == BuildingType::kTownChapel || type == BuildingType::kTownFountainSmall ||
                   type == BuildingType::kTownFountainBig || type == BuildingType::kTownHospital) {
            ++counts.amenities;
        } else if (type == BuildingType::kTownChurch) {
            counts.church = building.get();
        }
        // Stands apart from the chain above because it has further conditions: a coinage counts
        // only once finished, while the other kinds count in any state. The count stops at 255.
        if (type == BuildingType::kTownCoinage && Shared::DbAccess::TownValues::finished(*building) &&
            counts.coinages < kMaxCount) {
            ++counts.coinages;
        }
    }
    return counts;
}

// The mayor's first and family name: a player's own names, else the generated names of the
// mayor's name bytes or, without a mayor, those of the town's notable who holds the residence.
void mayorNames(Report& r, const Shared::NameMgr& names, const Database::Town& town)
{
    const Database::Trader* mayor = town.getResidentTrader();
    // Only a mayor with player data has names of his own; any other goes on to the seed, from
    // which the name keys are made.
    if (mayor != nullptr && mayor->playerData) {
        r.raw(u" ");
        r.raw(mayor->playerData->firstName().view());
        r.raw(u" ");
        r.raw(mayor->playerData->secondName().view());
        return;
    }
    Shared::NameMgr::Seed seed = {};
    if (mayor != nullptr) {
        seed = {mayor->nameBytes.firstName, mayor->nameBytes.familyName, mayor->nameBytes.region};
    } else {
        seed = town.getElectionCandidate(town.getElectionMayorId()).nameBytes;
    }
    r.raw(u" ");
    r.text(names.firstNameKey(seed));
    r.raw(u" ");
    r.text(names.surnameKey(seed));
}

void townSection(Report& r, const Shared::DataMgr& rules, const Shared::NameMgr& names, const Database::World& world,
                 const Database::Town& town, const Database::Trader& trader)
{
    // May be null. The section keeps its shape then: the totals, stocks and prices print as 0.
    const Database::TradeContainer* market = town.market();
    r.end();
    r.text(townKey(town));
    r.raw(u" ");
    r.text(key("ID_GUI_TOWN_TYPE_%02d", townType(rules, town)));
    r.format(u" %d, %d, %d, %d", asInt(market ? market->countValue() : 0), asInt(market ? market->threeValue(0) : 0),
             asInt(market ? market->threeValue(1) : 0), asInt(market ? market->threeValue(2) : 0));
    r.end();

    const BuildingCounts counts = countBuildings(town);
    r.text("ID_GUI_BUILDING_29");
    r.format(u" %d, %d, %d", asInt(counts.houses[0]), asInt(counts.houses[1]), asInt(counts.houses[2]));
    r.end();
    for (std::uint8_t type = 0; type < BuildingType::kProductionCount; ++type) {
        if (counts.production[type] > 0) {
            // A production building's type is also the number of a good, so the line carries the
            // good's name and not a building's.
            r.text(goodKey(type));
            r.format(u" %d", asInt(counts.production[type]));
            r.end();
        }
    }
    // Goods out of stock are listed too, unlike in the office section, so each town has the same
    // number of goods lines.
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        const std::uint32_t stock = market ? market->amount(good) : 0;
        const std::int32_t highest = market ? Shared::DbAccess::unitPrice(rules, 0, *market, good, world) : 0;
        goodsLine(r, good, stock, highest);
    }
    r.text("ID_GUI_TOWN_WEALTH_05");
    // Narrowed to a byte first, so the printed number lies between 0 and 255.
    r.format(u" %d", static_cast<int>(static_cast<std::uint8_t>(town.wealth())));
    r.end();
    // The line appears only when the trader has an entry for this very town; the lookup goes by
    // the town's address.
    if (const Database::ReputationEntry* entry = trader.findReputationEntry(&town)) {
        r.text("ID_GUI_REPUTATION");
        r.format(u" %.2f", static_cast<double>(entry->factor));
        r.end();
    }
    r.text("ID_GUI_BUILD_TYPE_MAYOR");
    mayorNames(r, names, town);
    r.end();
    if (counts.amenities > 0) {
        r.text("ID_GUI_BUILDING_33");
        r.format(u" %d", asInt(counts.amenities));
        r.end();
    }
    // This line follows the town's status flag alone and is independent of the coinages counted
    // among the buildings, which print further down.
    if ((town.status.flagWord & kCoinageFlag) != 0) {
        r.text("ID_GUI_BUILDING_41");
        r.end();
    }
    if (counts.church != nullptr) {
        r.text("ID_GUI_BUILDING_21");
        // Levels count from 0 but are shown from 1, so a church of level 0 prints 1.
        r.format(u" %d", Shared::DbAccess::TownValues::level(*counts.church) + 1);
        r.end();
    }
    if (town.shipYard) {
        r.text("ID_GUI_BUILDING_24");
        // The yard has two printed grades: 2 when its byte is set to anything but 0, else 1.
        r.format(u" %d", town.shipYard->byteB() != 0 ? 2 : 1);
        r.end();
    }
    if (counts.coinages != 0) {
        r.text("ID_GUI_BUILDING_40");
        r.format(u" %d", asInt(counts.coinages));
        r.end();
    }
}

void officeSection(Report& r, const Shared::DataMgr& rules, const Database::Office& office)
{
    r.end();
    r.text("ID_GUI_KONTOR");
    if (office.town) {
        r.raw(u" ");
        r.text(townKey(*office.town));
    }
    r.end();
    const Database::OfficeSettings& settings = office.settings;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const std::uint8_t type = settings.slotGood[slot];
        const std::uint32_t capacity = settings.workerMax[slot];
        // The good is checked before it is used as an index into the rules.
        if (type >= kGoodCount || capacity == 0) { // a slot without a good holds no business
            continue;
        }
        const std::uint32_t unit =
            type < rules.tradeSystem.workersPerBuilding.size() ? rules.tradeSystem.workersPerBuilding[type] : 0;
        // Guards the division below. The slot is reported and skipped, and the rest of the office
        // still prints.
        if (unit == 0) {
            CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::composeWorldReport",
                        "The workers per business of type %u are 0 in the rules: its count is left out", unsigned{type});
            continue;
        }
        r.text(key("ID_GUI_BUILDING_%02d", type));
        // The number of businesses follows from the places for workers: a maximum of 90 at 30 per
        // business prints 3, and a remainder is dropped.
        r.format(u" %d", asInt(capacity / unit));
        r.end();
    }
    const std::uint32_t houses = Shared::DbAccess::TownValues::housingCounters(office);
    if (houses > 0) {
        r.text("ID_GUI_BUILDING_29");
        r.format(u" %d", asInt(houses));
        r.end();
    }
    // The world is reached through the town, so an office without a town prints no depot line.
    const Database::World* world = office.town ? office.town->getWorld() : nullptr;
    if (office.storage && world != nullptr) {
        const std::uint32_t unit = world->research().valueA;
        const std::uint32_t depots = unit != 0 ? office.storage->capacity() / unit : 0;
        // The first unit of capacity is not counted as a depot: room for three units prints 2, and
        // room for one prints no line. A unit of 0 gives no depots instead of a division by zero.
        if (depots > 1) {
            r.text("ID_GUI_BUILDING_30");
            r.format(u" %d", asInt(depots - 1));
            r.end();
        }
    }
    if (office.storage) {
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            const std::uint32_t amount = office.storage->amount(good);
            if (amount != 0) {
                goodsLine(r, good, amount, Shared::truncateToInt(office.storage->price(good)));
            }
        }
    }
}

void convoyLine(Report& r, const Database::Convoy& convoy)
{
    r.text("ID_GUI_KONVOI");
    const Database::Trader* owner = convoy.owner();
    // A negative name value means there is no custom name. It must be ruled out before the cast,
    // which would turn it into a huge index.
    if (owner != nullptr && owner->playerData && convoy.nameValue() >= 0) {
        const Core::WideString* name = owner->playerData->customName(static_cast<std::size_t>(convoy.nameValue()));
        if (name != nullptr && !name->view().empty()) {
            r.raw(u" ");
            r.raw(name->view());
        }
    }
    r.end();
}

void convoySection(Report& r, const Database::Convoy& convoy)
{
    r.end();
    convoyLine(r, convoy);
    r.textWithNumber("ID_GUI_X_SHIPNUMBER", static_cast<std::uint32_t>(convoy.ships().size()));
    r.end();
    r.text("ID_GUI_TTD_BARRELS_SHIP");
    // A convoy without a cargo hold prints 0, so the line is there for each convoy.
    r.format(u" %d", asInt(convoy.cargo() ? convoy.cargo()->capacity() : 0));
    r.end();
    const Shared::DbAccess::ConvoyGunsAndCrew arms = Shared::DbAccess::convoyGunsAndCrew(convoy);
    r.textWithNumber("ID_GUI_X_GUNSS", arms.guns);
    r.end();
    r.textWithNumber("ID_GUI_X_SAILORS", arms.crew);
    r.end();
    r.text("ID_GUI_SHIPYARD_REPAIR_ACTUAL_STATE");
    r.format(u" %d%%", static_cast<int>(convoy.condition()));
    r.end();
}

void routeSection(Report& r, const Database::Convoy& convoy, const Database::AutoTradeLogic& route)
{
    r.end();
    convoyLine(r, convoy);
    for (std::size_t i = 0; i < route.stopCount(); ++i) {
        // The separator is written before the stop is looked up, so a stop without a town still
        // keeps its place between the commas.
        if (i > 0) {
            r.raw(u", ");
        }
        const Database::AutoTradeStop* stop = route.stop(i);
        if (stop != nullptr && stop->town() != nullptr) {
            r.text(townKey(*stop->town()));
        }
    }
    r.end();
}

} // namespace

// A number out of range, such as kNoGood, gives 0, which is also the text number of good 0;
// callers who need to tell them apart must check first.
std::uint8_t goodTextNumber(std::uint32_t good) { return good < kGoodCount ? kGoodTextNumbers[good] : 0; }

std::u16string composeWorldReport(const Shared::DataMgr& rules, const Shared::NameMgr& names,
                                  const Database::World& world, const Database::Trader& trader)
{
    Report r;
    for (const auto& town : world.towns()) {
        if (town) {
            townSection(r, rules, names, world, *town, trader);
        }
    }
    for (const auto& office : trader.offices) {
        if (office) {
            officeSection(r, rules, *office);
        }
    }
    for (const auto& convoy : trader.convoys) {
        if (convoy) {
            convoySection(r, *convoy);
        }
    }
    // A second pass, so that the routes follow after all the convoy sections. Having a route is
    // not enough: the convoy's state must be the trade route order, and one that has stops but is
    // doing something else is left out.
    for (const auto& convoy : trader.convoys) {
        const Database::AutoTradeLogic* route = convoy ? convoy->autoTradeLogic() : nullptr;
        if (route != nullptr && convoy->state() == kOrderTradeRoute) {
            routeSection(r, *convoy, *route);
        }
    }
    return r.take();
}

} // namespace Server::DbAccess
