/*
 * Works out a town's offices day by day: what their slots make from workers and raw goods, what
 * that costs, and which warnings their balances show. Production runs differently by owner: a
 * computer merchant's office makes whole units and reports shortages to the town, while a human
 * player's office also pays wages and carries its costs into the product's price. Separate passes
 * trade the merchants' stocks against the market, book rents and running costs, and refresh the
 * advisor's warnings. They are tied together by the storage, the slots' carried remainders and the
 * balance. Only the player's production moves the balance to a new period, and the later cost
 * bookings land in whichever period is then current.
 */
#include "server/Towns/OfficeProduction.h"

#include "core/Report.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Trade/TraderRules.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/OfficeOutput.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace Server::DbAccess {

namespace {

using Database::OfficeBalance;
using Database::OfficeSettings;
using Database::kGoodCount;
using Shared::TradeSystemData;
namespace BuildingType = Database::BuildingType;
namespace TownValues = Shared::DbAccess::TownValues;

// An entry of 64 asks for one part of the input for each part made; an entry of 32 asks for half a
// part, so 1000 parts made use 1000 * 32 / 64 = 500.
constexpr std::uint32_t kRawAmountShift = 6; // raw amounts are 64ths
constexpr std::uint16_t kNeutralFactor = Database::TownStatus::kNeutralFactor;
constexpr std::uint32_t kFactorShift = 10;   // weather factors are 1024ths


// The balance's money series.
constexpr std::uint32_t kRentSeries = 0;
constexpr std::uint32_t kWageSeries = 1;
// Takes three kinds of cost: the slots' businesses from production, the upkeep of houses and the
// base costs of depots.
constexpr std::uint32_t kBusinessSeries = 2;
constexpr std::uint32_t kStorageSeries = 4;
constexpr std::uint32_t kGuardSeries = 5;

// The balance's flag word.
constexpr std::uint32_t kInputShortage = 0x1;
constexpr std::uint32_t kWorkerShortage = 0x2;
constexpr std::uint32_t kOverCapacity = 0x4;
constexpr std::uint32_t kLowEfficiency = 0x8;
constexpr std::uint32_t kTownOvercrowded = 0x10;
constexpr std::uint32_t kTownDiscontent = 0x20;
// Follows the balance's byteA rather than the state of the town, so it is set apart from the
// town's own bits in bookOfficeDay.
constexpr std::uint32_t kWaitingForGoods = 0x40;
constexpr std::uint32_t kLargeTown = 0x80;
// The loop over the town's bits in bookOfficeDay ends at this value. A town flag with a higher bit
// would need that bound raised as well as an entry in the loop's mask.
constexpr std::uint32_t kTownInTrouble = 0x100;

// The town's status flag word.
constexpr std::uint32_t kOvercrowded = 0x20;
constexpr std::uint32_t kTroubleA = 0x100;
constexpr std::uint32_t kTroubleB = 0x200;
constexpr std::uint32_t kSiege = Database::Town::kStatusBattle;
// Overcrowding is left out because it has a warning of its own. A blockade and a storm are not in
// the flag word and are tested separately in townInTrouble.
constexpr std::uint32_t kTroubleFlags = Database::TownStatus::kPressureFlag | Database::TownStatus::kPlagueFlag |
                                        Database::Town::kStatusRats | Database::Town::kStatusFire | kTroubleA |
                                        kTroubleB | kSiege;
constexpr std::uint8_t kStormy = 6;

// A worker shortage is news only to a town at this satisfaction level or above.
constexpr std::int32_t kShortageNewsLevel = 4;
// Lies directly below the level for shortage news, so a town is either discontent or has its
// worker shortages reported, not both.
constexpr std::int32_t kDiscontentLevel = 3;
// Wages fall in a town this content: above 90 to 90 %, from 81 to 95 %.
constexpr std::uint32_t kHappyMood = 90;
constexpr std::uint32_t kContentMood = 81;
// A town this large that may not grow further.
constexpr std::uint32_t kLargeTownCitizens = 9900;
constexpr std::uint8_t kGrowingStage = 3; // the church's stage a town must reach to grow on
// The review of a producer's surplus businesses follows this many steps later.
constexpr std::uint32_t kReviewDelay = 3;
// The administrator's days are kept for the balance's two sums: 30 days and the last 10.
constexpr std::uint32_t kAdministratorDays = OfficeBalance::kPeriodCount;
constexpr std::uint32_t kRecentDays = OfficeBalance::kRecentPeriods;

// Limits to the largest 32-bit value instead of wrapping, so that a huge 64-bit sum cannot turn
// into a small stock.
std::uint32_t saturated32(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}


bool underSiege(const Database::Town& town)
{
    return (town.status.flagWord & kSiege) != 0;
}

// The rules' barrel size ("1Fass"), reported when it is 0: every amount it divides counts as 0.
std::uint64_t barrelSize(const TradeSystemData& trade, const char* function)
{
    // The report does not stop the day's work. Zero is still returned, so a caller has to test the
    // result before dividing by it.
    if (trade.barrelSize == 0) {
        CORE_REPORT(ServerData::kReportChannel, function,
                    "The barrel size (\"1Fass\") is 0 in the rules: the offices make no whole units");
    }
    return trade.barrelSize;
}

// Workers on the job: during a siege no more than the working businesses hold.
struct Workforce {
    std::uint64_t workers = 0;
    // True only when the siege takes workers away; a besieged town whose businesses hold them all
    // is not marked.
    bool cut = false;
};
// Outside a siege the slot's workers are returned as they are. During one, buildingOutput gets the
// full number and its result replaces it, while the slot's own worker count stays untouched.
Workforce effectiveWorkers(const TradeSystemData& trade, const Database::Town& town, const Database::Office& office,
                           std::uint32_t slot)
{
    const std::uint8_t good = office.settings.slotGood[slot];
    const std::uint64_t workers = office.settings.worker[slot];
    if (!underSiege(town)) {
        return {workers, false};
    }
    // Only the finished businesses still work while the town is besieged.
    const std::uint64_t working = Shared::DbAccess::buildingOutput(trade, office, good, workers);
    return {working, working < workers};
}

// Stores the parts that did not fill a whole unit, for the next day. The slot's bit in the change
// mask is kSlotChanged moved up by the slot number, and it is set only when the value differs.
void setSlotRemainder(OfficeSettings& settings, std::uint32_t slot, std::uint16_t remainder)
{
    if (settings.slotValueA[slot] != remainder) {
        settings.slotValueA[slot] = remainder;
        settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | (OfficeSettings::kSlotChanged << slot));
    }
}

// A cost of the day: taken from the trader's money (kept within the 32-bit range) and booked as a
// negative amount; true when anything was booked.
bool payCost(RuleContext& context, Database::Trader* trader, OfficeBalance* balance, std::uint32_t series,
             std::uint64_t cost)
{
    // The cost is limited to INT32_MAX before it is negated, so even an enormous cost stays a
    // valid negative 32-bit amount.
    const std::int32_t amount = clampMoney(-static_cast<std::int64_t>(std::min<std::uint64_t>(cost, INT32_MAX)));
    // Either target may be missing. With no trader the cost is only booked, which bookOfficeDay
    // uses for upkeep it has already taken from the money.
    if (trader != nullptr) {
        changeMoney(*trader, MoneyCategory::Unbooked, context, amount, false);
    }
    if (balance != nullptr && amount != 0) {
        balance->book(series, amount);
        return true;
    }
    return false;
}

// Changes one bit and leaves the others alone. The result tells whether the word really changed,
// which lets callers send the balance to the clients only when needed.
bool setBalanceFlag(OfficeBalance& balance, std::uint32_t flag, bool on)
{
    const std::uint32_t flags = on ? balance.valueC() | flag : balance.valueC() & ~flag;
    if (flags == balance.valueC()) {
        return false;
    }
    balance.setValueC(flags);
    return true;
}

// ---- Production ----

// A town producer's office: whole units from its slots, its inputs taken from its own storage.
// The goods short of workers, inputs or weather join the town's shortage mask.
void produceForTown(const TradeSystemData& trade, std::uint64_t barrel, Database::Town& town,
                    Database::Office& office, std::uint32_t& shortage)
{
    Database::LimitedContainer& storage = *office.storage;
    OfficeSettings& settings = office.settings;
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        const std::uint8_t good = settings.slotGood[slot];
        // The first slot without a good ends the work, so slots have to be filled from the front.
        if (good >= kGoodCount) {
            break;
        }
        const std::uint32_t goodBit = 1u << good;
        const std::uint64_t workers = settings.worker[slot];
        // Short means below 90 per cent of the places, compared by multiplication to avoid
        // rounding. With 19 places, 17 workers are short (170 < 171) and 18 are not. A slot with
        // no places is not short.
        if (workers * 10 < std::uint64_t{settings.workerMax[slot]} * 9) {
            shortage |= goodBit;
        }
        if (workers == 0) {
            continue;
        }
        const Workforce force = effectiveWorkers(trade, town, office, slot);
        if (force.cut) {
            shortage |= goodBit;
        }
        std::uint64_t parts = force.workers * trade.productionPerWorker[good];
        const std::uint16_t factor = town.status.getAdvisorValue(good);
        // A factor of 512 halves the parts. The good joins the shortage mask for every departure
        // from the neutral factor, upwards as well as downwards.
        if (factor != kNeutralFactor) {
            parts = (parts * factor) >> kFactorShift;
            shortage |= goodBit;
        }
        if (barrel == 0) {
            continue;
        }
        // Yesterday's leftover parts are added before dividing. With a barrel size of 200, 1100
        // new parts and 150 carried give 1250, which is 6 units and 50 parts to carry. The
        // remainder is stored before the inputs are checked, so a lack of inputs cuts the whole
        // units but not the carried parts.
        parts += settings.slotValueA[slot];
        setSlotRemainder(settings, slot, static_cast<std::uint16_t>(parts % barrel));
        std::uint64_t units = parts / barrel;

        const auto& raws = trade.rawGoods[good];
        const auto& amounts = trade.rawAmounts[good];
        for (std::size_t input = 0; input < TradeSystemData::kRawSlots && raws[input] < kGoodCount; ++input) {
            // Inputs are counted in whole units here, and the need is rounded down. Making 5 units
            // at an amount of 32 needs 2; with only 1 in stock the output falls to 1 * 64 / 32 = 2
            // units. Each later input is checked against the output already reduced, and a
            // reduction can only lower what the earlier inputs need.
            const std::uint64_t need = (amounts[input] * units) >> kRawAmountShift;
            const std::uint64_t stock = storage.amount(raws[input]);
            if (need != 0 && stock < need) {
                shortage |= goodBit;
                if (amounts[input] != 0) {
                    units = (stock << kRawAmountShift) / amounts[input];
                }
            }
        }
        if (units == 0) {
            continue;
        }
        // Goods are taken in a second pass because the final number of units is known only after
        // all inputs were checked. Taking them in the first pass would use too much of an early
        // input when a later one is scarce.
        for (std::size_t input = 0; input < TradeSystemData::kRawSlots && raws[input] < kGoodCount; ++input) {
            const std::uint64_t taken = (amounts[input] * units) >> kRawAmountShift;
            if (taken != 0) {
                storage.removeGoods(raws[input], saturated32(taken));
            }
        }
        storage.setGoods(good, saturated32(storage.amount(good) + units), 0.0f);
    }
}

// Sums over all slots of one office, so that closePlayerDay can charge and book the day once. A
// flag raised by one slot stays raised for the whole office.
struct PlayerDay {
    std::uint64_t businessCosts = 0;
    std::uint64_t wages = 0;
    bool inputShortage = false;
    bool workerShortage = false;
    bool lowEfficiency = false;
};

// The day's wage bill of o workers: a content town asks less.
std::uint64_t dailyWages(const TradeSystemData& trade, const Database::Town& town, std::uint64_t workers)
{
    const std::uint64_t wages = workers * trade.wage;
    const std::uint32_t mood = town.actAlq();
    if (mood > kHappyMood) {
        // Adding 99 before the division rounds up in the town's favour: a bill of 101 becomes
        // (9090 + 99) / 100 = 91.
        return (wages * 90 + 99) / 100;
    }
    if (mood >= kContentMood) {
        return (wages * 95 + 99) / 100;
    }
    return wages;
}

// A player's slot: output in parts of a unit, its inputs' fractions kept in the storage, and the
// product's average price carrying the inputs' prices, the business costs and the wages.
void produceForPlayer(RuleContext& context, std::uint64_t barrel, Database::Town& town, Database::Office& office,
                      std::uint32_t slot, PlayerDay& day)
{
    const TradeSystemData& trade = context.rules().tradeSystem;
    Database::LimitedContainer& storage = *office.storage;
    OfficeSettings& settings = office.settings;
    const std::uint8_t good = settings.slotGood[slot];
    const std::uint64_t capacity = settings.workerMax[slot];

    std::uint64_t businessCost = 0;
    if (const Database::World* world = town.getWorld()) {
        const bool farm = (trade.goodsFlags[good] & TradeSystemData::kGoodFarm) != 0;
        // The price of running a business comes from the world's research record, with one value
        // for farm goods and another for the rest. Without a world the cost stays 0.
        const std::uint64_t perBusiness = farm ? world->research().byteA : world->research().byteB;
        const std::uint64_t workersPerBusiness = trade.workersPerBuilding[good];
        if (workersPerBusiness == 0) {
            CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::produceOfficeGoods",
                        "Good %u has 0 workers per business in the rules: its business costs count as 0",
                        static_cast<unsigned>(good));
        } else {
            // The cost follows the places, not the workers, so idle businesses cost as much as
            // busy ones. At 10 per business of 20 workers, 30 places cost 10 * 30 / 20 = 15;
            // multiplying first keeps the half business.
            businessCost = perBusiness * capacity / workersPerBusiness;
        }
    }
    day.businessCosts += businessCost;

    const std::uint64_t workers = effectiveWorkers(trade, town, office, slot).workers;
    if (workers < capacity) {
        const std::uint64_t efficiency = settings.efficiency[slot];
        if (efficiency < OfficeSettings::kFullEfficiency) {
            day.lowEfficiency = true;
        }
        // The slot is short below nine tenths of its own target percentage. With a target of 85
        // and 40 places, 85 * 9 / 10 gives 76 and 40 * 76 / 100 gives 30, so 29 workers are short
        // and 30 are not.
        if (workers < capacity * (efficiency * 9 / 10) / 100) {
            day.workerShortage = true;
        }
    }
    // An unstaffed slot stops here, after its business costs were added to the day and its
    // shortage was judged.
    if (workers == 0) {
        return;
    }
    const std::uint64_t wages = dailyWages(trade, town, workers);
    day.wages += wages;
    const std::uint64_t labour = businessCost + wages;
    // Wages are already in the day's sum at this point: workers are paid even on a day when
    // nothing can be made.
    if (barrel == 0) {
        return;
    }

    // Starting with a 64-bit factor keeps the whole product in 64 bits, and the single shift at
    // the end rounds down only once.
    std::uint64_t made = (std::uint64_t{town.status.getAdvisorValue(good)} * trade.productionPerWorker[good] * workers) >>
                         kFactorShift;
    const auto& raws = trade.rawGoods[good];
    const auto& amounts = trade.rawAmounts[good];
    // Stock in parts of a unit: the whole units plus the fraction kept in valueD. With a barrel
    // size of 200, 3 units and a fraction of 50 make 650 parts.
    const auto available = [&](std::uint8_t raw) {
        return std::uint64_t{storage.amount(raw)} * barrel + storage.valueD(raw);
    };
    for (std::size_t input = 0; input < TradeSystemData::kRawSlots && raws[input] < kGoodCount; ++input) {
        const std::uint64_t need = (amounts[input] * made) >> kRawAmountShift;
        const std::uint64_t held = available(raws[input]);
        // Output falls to what the input on hand allows. For 1000 parts at an amount of 32 the
        // need is 500; if 300 are held, 300 * 64 / 32 = 600 parts are made.
        if (need > held && amounts[input] != 0) {
            made = (held << kRawAmountShift) / amounts[input];
            day.inputShortage = true;
        }
    }
    // Leaving here keeps the storage and the slot's carried parts as they were, and ensures that
    // the division by the parts made further down is never by zero.
    if (made == 0) {
        return;
    }

    // Starts the new average price with the worth of the old stock. For example, 4 units at 50 are
    // worth 200; inputs worth 100 and labour of 60 bring this to 360, and with 2 new units the
    // price becomes 360 / 6 = 60.
    float value = storage.price(good) * static_cast<float>(storage.amount(good));
    for (std::size_t input = 0; input < TradeSystemData::kRawSlots && raws[input] < kGoodCount; ++input) {
        const std::uint8_t raw = raws[input];
        const std::uint64_t need = (amounts[input] * made) >> kRawAmountShift;
        const std::uint64_t held = available(raw);
        // Prices are per whole unit while the need is in parts, hence the division by the barrel
        // size. The price has to be read before the stock is written below, since using up an
        // input resets its price to 0.
        value += storage.price(raw) * static_cast<float>(need) / static_cast<float>(barrel);
        if (need >= held) {
            storage.setGoods(raw, 0, 0.0f);
            storage.setValueD(raw, 0);
        } else {
            const std::uint64_t left = held - need;
            // The negative price leaves the input's average price unchanged, as using some of it
            // does not alter what the rest cost.
            storage.setGoods(raw, saturated32(left / barrel), -1.0f);
            storage.setValueD(raw, static_cast<std::uint16_t>(left % barrel));
        }
    }

    const std::uint64_t parts = made + settings.slotValueA[slot];
    setSlotRemainder(settings, slot, static_cast<std::uint16_t>(parts % barrel));
    if (value > 0.0f) {
        value += static_cast<float>(labour);
    } else {
        // Reached when neither the old stock nor the inputs have any worth. Labour is then scaled
        // up to cover the carried parts too: 500 parts made, 100 carried and labour of 1000 give
        // 600 * 1000 / 500 = 1200.
        value = static_cast<float>(parts * labour / made);
    }
    const std::uint32_t stock = saturated32(storage.amount(good) + parts / barrel);
    // The stock can still be 0 when the storage was empty and the parts do not yet fill one unit,
    // so the division needs this check.
    const float price = stock == 0 ? 0.0f : value / static_cast<float>(stock);
    // The container keeps the old price for a price at or below -0.1.
    storage.setGoods(good, stock, price);
}

void closePlayerDay(RuleContext& context, Database::Town& town, Database::Office& office, const PlayerDay& day)
{
    Database::Trader* trader = office.owner.get();
    // The trader pays before the balance is looked at, so an office without a balance still costs
    // its owner money. Business costs and wages leave in one sum but are booked as two series
    // below.
    if (trader != nullptr) {
        const std::uint64_t costs = day.businessCosts + day.wages;
        changeMoney(*trader, MoneyCategory::Unbooked, context,
                    clampMoney(-static_cast<std::int64_t>(std::min<std::uint64_t>(costs, INT32_MAX))), false);
    }
    OfficeBalance* balance = office.balance.get();
    if (balance == nullptr) {
        return;
    }
    // Must come before the bookings, which otherwise would be added to the previous day's period.
    balance->advancePeriod();
    balance->book(kBusinessSeries, -static_cast<std::int32_t>(std::min<std::uint64_t>(day.businessCosts, INT32_MAX)));
    balance->book(kWageSeries, -static_cast<std::int32_t>(std::min<std::uint64_t>(day.wages, INT32_MAX)));
    // A worker shortage is kept quiet until the step stored in the office's valueA has been
    // reached.
    const bool quietOver = stepsFromNow(context, 0) >= office.valueA;
    setBalanceFlag(*balance, kInputShortage, day.inputShortage);
    setBalanceFlag(*balance, kWorkerShortage,
                   day.workerShortage && town.wealth() >= static_cast<std::uint32_t>(kShortageNewsLevel) && quietOver);
    setBalanceFlag(*balance, kLowEfficiency, day.lowEfficiency);
    // Starts the new day with no goods waited for. bookOfficeDay raises the waiting flag if byteA
    // is no longer 0 when it runs.
    balance->setByteA(0);
}

// ---- Office costs ----

// Attacked, a calamity or trouble under way, besieged or a storm.
bool townInTrouble(const Database::Town& town)
{
    return town.status.blockadeValue != 0 || (town.status.flagWord & kTroubleFlags) != 0 ||
           town.status.statusType == kStormy;
}

// Collects the warnings that depend on the town alone, so that they are worked out once and copied
// to each office. Without a market the town counts 0 citizens and is not reported as large.
std::uint32_t townFlags(const Database::Town& town)
{
    const std::uint32_t status = town.status.flagWord;
    const bool trouble = townInTrouble(town);
    const Database::TradeContainer* market = town.market();
    const std::uint32_t citizens = market != nullptr ? TownValues::citizens(*market) : 0;
    std::uint32_t flags = 0;
    flags |= trouble ? kTownInTrouble : 0;
    flags |= (status & kOvercrowded) != 0 ? kTownOvercrowded : 0;
    flags |= static_cast<std::int32_t>(town.wealth()) <= kDiscontentLevel ? kTownDiscontent : 0;
    flags |= citizens > kLargeTownCitizens && TownValues::stageByte(town) < kGrowingStage ? kLargeTown : 0;
    return flags;
}

// The rent class of a house style: 0 rich (7..9), 1 middle (4..6), 2 poor (1..3); 3, an empty
// house, pays none.
std::size_t rentClass(std::uint8_t style)
{
    if (style >= 7 && style <= 9) {
        return 0;
    }
    if (style >= 4 && style <= 6) {
        return 1;
    }
    if (style >= 1 && style <= 3) {
        return 2;
    }
    // Style 0 and styles above 9 also end here. The caller compares the class with the size of the
    // rent table before using it as an index.
    return 3;
}

// Marks today in the administrator's 30 days and counts the days of both sums from the marks.
bool recordAdministrator(OfficeBalance& balance, bool present)
{
    // The 30 days form a ring in which each period overwrites the mark made 30 periods earlier, so
    // old days drop out without any shifting.
    const std::uint32_t today = balance.period() % kAdministratorDays;
    const std::uint32_t bit = 1u << today;
    const std::uint32_t mask = present ? balance.valueB() | bit : balance.valueB() & ~bit;
    balance.setValueB(mask & ((1u << kAdministratorDays) - 1));
    std::uint32_t recent = 0;
    for (std::uint32_t back = 0; back < kRecentDays; ++back) {
        // Walks back from today and wraps round the ring; adding the 30 first keeps the unsigned
        // subtraction from going below zero. If today is 2, the ten days are 2, 1, 0 and then 29
        // down to 23.
        const std::uint32_t day = (today + kAdministratorDays - back) % kAdministratorDays;
        recent += (balance.valueB() >> day) & 1u;
    }
    const std::array<std::uint8_t, 2> counts = {static_cast<std::uint8_t>(std::popcount(balance.valueB())),
                                                static_cast<std::uint8_t>(recent)};
    // Only a change in the two sums is reported as a change. The marks may differ while both sums
    // stay equal, and they are stored already.
    if (balance.bytePair() == counts) {
        return false;
    }
    balance.setBytePair(counts);
    return true;
}

// Settles one office's day apart from production: town warnings, rent and upkeep, depots, storage,
// guards and administrator. The office must have a balance, which bookOfficeDailyCosts checks.
// Each step notes whether it altered the balance, so that it is sent at most once at the end.
void bookOfficeDay(ServerData& server, Database::Town& town, Database::Office& office, std::uint32_t flags)
{
    OfficeBalance& balance = *office.balance;
    const TradeSystemData& trade = server.rules().tradeSystem;
    const Shared::BuildingData& buildings = server.rules().buildings;
    Database::Trader* trader = office.owner.get();
    bool changed = false;

    const std::uint32_t townBits = kTownInTrouble | kTownOvercrowded | kTownDiscontent | kLargeTown;
    for (std::uint32_t bit = 1; bit <= kTownInTrouble; bit <<= 1) {
        // The skipped bits belong to production, storage and the advisor; clearing them here would
        // wipe their warnings.
        if ((townBits & bit) != 0) {
            changed |= setBalanceFlag(balance, bit, (flags & bit) != 0);
        }
    }
    changed |= setBalanceFlag(balance, kWaitingForGoods, balance.byteA() != 0);

    std::uint64_t rent = 0;
    std::uint64_t upkeep = 0;
    std::uint64_t depots = 0;
    for (const auto& building : office.buildings) {
        if (!building) {
            continue;
        }
        if (building->type == BuildingType::kTraderHousing) {
            const std::uint8_t style = TownValues::level(*building);
            const std::size_t rentIndex = rentClass(style);
            // Rent counts the renters, whereas upkeep is due for the house itself, even an empty
            // one. A class or style beyond its table adds nothing.
            rent += rentIndex < buildings.rent.size() ? std::uint64_t{buildings.rent[rentIndex]} * building->renter() : 0;
            upkeep += style < buildings.upkeep.size() ? buildings.upkeep[style] : 0;
        } else if (building->type == BuildingType::kTraderDepot) {
            ++depots;
        }
    }
    if (trader != nullptr) {
        // Rent and upkeep reach the trader's money as one net amount, but the balance shows them
        // separately, as income and as business cost.
        changeMoney(*trader, MoneyCategory::Unbooked, server.context(),
                    clampMoney(static_cast<std::int64_t>(rent) - static_cast<std::int64_t>(upkeep)), false);
    }
    if (rent != 0) {
        balance.book(kRentSeries, static_cast<std::int32_t>(std::min<std::uint64_t>(rent, INT32_MAX)));
        changed = true;
    }
    // No trader is passed because the net amount above has already taken the upkeep; passing one
    // would charge it twice.
    changed |= payCost(server.context(), nullptr, &balance, kBusinessSeries, upkeep);
    changed |= payCost(server.context(), trader, &balance, kBusinessSeries, depots * trade.baseCosts);

    if (Database::LimitedContainer* storage = office.storage.get()) {
        const bool over = storage->total() > storage->capacity();
        if (over) {
            const Database::World* world = town.getWorld();
            // Picks the entry of the storage rent table. Difficulties above 2 use entry 2, and a
            // town without a world uses entry 0.
            const std::uint32_t difficulty = world != nullptr ? std::min<std::uint32_t>(world->difficulty(), 2) : 0;
            // The subtraction is done only when the total exceeds the capacity, so it cannot wrap.
            // An excess of 25 at a rent of 0.5 costs 12, as the fraction is cut off.
            const float excess = static_cast<float>(storage->total() - storage->capacity());
            const std::int32_t storageRent = Shared::truncateToInt(excess * trade.storageRent[difficulty]);
            changed |= payCost(server.context(), trader, &balance, kStorageSeries,
                               static_cast<std::uint64_t>(std::max<std::int32_t>(storageRent, 0)));
            // The storage is sent on every day over capacity, even if the balance's flag was
            // already set.
            if (SyncSet* sync = server.clients().syncSet()) {
                sync->addStorage(storage);
            }
        }
        changed |= setBalanceFlag(balance, kOverCapacity, over);
    }

    changed |= payCost(server.context(), trader, &balance, kGuardSeries,
                       std::uint64_t{TownValues::guards(office)} * trade.guardWage);

    const bool administrator = office.storeKeeper.get() != nullptr;
    changed |= recordAdministrator(balance, administrator);
    if (administrator && trader != nullptr) {
        // The administrator's wage is taken from the money only and booked in no series here; the
        // balance keeps the days of service from recordAdministrator instead.
        changeMoney(*trader, MoneyCategory::Unbooked, server.context(),
                    -static_cast<std::int32_t>(trade.administratorWage), false);
    }

    if (changed) {
        if (SyncSet* sync = server.clients().syncSet()) {
            sync->addOfficeBalance(&balance);
        }
    }
}

// ---- The advisor ----

// What the advisor finds in the office's slots: a slot short of workers below 100 per cent, a
// slot below 90 per cent of its target, and the input parts a day's production needs per good.
struct AdvisorFindings {
    bool belowFull = false;
    bool belowTarget = false;
    // Measured in parts, not in whole units; inputsInStock does the conversion.
    std::array<std::uint64_t, kGoodCount> need = {};
};

// Looks at the slots without changing anything. The worker tests use everyone employed, even
// during a siege, while the input needs use only those still able to work.
AdvisorFindings inspectSlots(const TradeSystemData& trade, const Database::Town& town, const Database::Office& office)
{
    AdvisorFindings found;
    const OfficeSettings& settings = office.settings;
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        const std::uint8_t good = settings.slotGood[slot];
        if (good >= kGoodCount) {
            continue;
        }
        const std::uint64_t workers = settings.worker[slot];
        const std::uint64_t capacity = settings.workerMax[slot];
        if (workers < capacity) {
            const std::uint64_t efficiency = settings.efficiency[slot];
            if (efficiency < OfficeSettings::kFullEfficiency) {
                found.belowFull = true;
            }
            if (workers < capacity * (efficiency * 9 / 10) / 100) {
                found.belowTarget = true;
            }
        }
        // Every staffed slot needs its inputs, a full one as much as one short of workers.
        const std::uint64_t working =
            underSiege(town) ? Shared::DbAccess::buildingOutput(trade, office, good, workers) : workers;
        // The same formula as in produceForPlayer. The two have to stay alike, or the advisor
        // would judge the stock by a need that production does not have.
        const std::uint64_t made =
            (std::uint64_t{town.status.getAdvisorValue(good)} * trade.productionPerWorker[good] * working) >>
            kFactorShift;
        const auto& raws = trade.rawGoods[good];
        const auto& amounts = trade.rawAmounts[good];
        for (std::size_t input = 0; input < TradeSystemData::kRawSlots && raws[input] < kGoodCount; ++input) {
            // Added up because several slots may use the same input, and the storage must cover
            // them together.
            found.need[raws[input]] += (std::uint64_t{amounts[input]} * made) >> kRawAmountShift;
        }
    }
    return found;
}

// Whether the storage holds, in whole units, what the day's production needs of every good.
bool inputsInStock(const TradeSystemData& trade, const Database::LimitedContainer* storage,
                   const std::array<std::uint64_t, kGoodCount>& need)
{
    const std::uint64_t barrel = barrelSize(trade, "Server::DbAccess::evaluateAdvisor");
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        // Rounded up to whole units: 450 parts at a barrel size of 200 need 3. With a barrel size
        // of 0 nothing is needed, and the stock always suffices.
        const std::uint64_t units = barrel == 0 ? 0 : (need[good] + barrel - 1) / barrel;
        const std::uint64_t stock = storage != nullptr ? storage->amount(good) : 0;
        if (units > stock) {
            return false;
        }
    }
    return true;
}

} // namespace

// Runs one production day for the town's offices, from the last to the first. Offices without a
// storage are passed over entirely, and one without an owner counts as the town's own and makes
// nothing here. A player's office closes its day even if no slot holds a good, so its balance
// still moves to the next period.
void produceOfficeGoods(RuleContext& context, Database::Town& town)
{
    const TradeSystemData& trade = context.rules().tradeSystem;
    const std::uint64_t barrel = barrelSize(trade, "Server::DbAccess::produceOfficeGoods");
    std::uint32_t shortage = 0;
    bool producers = false;
    for (auto it = town.offices.rbegin(); it != town.offices.rend(); ++it) {
        Database::Office* office = it->get();
        if (office == nullptr || !office->storage) {
            continue;
        }
        const Database::Trader* owner = office->owner.get();
        const std::uint32_t kind = owner != nullptr ? owner->kind : Database::Trader::kTownTrader;
        if (kind == Database::Trader::kComputerMerchant) {
            producers = true;
            produceForTown(trade, barrel, town, *office, shortage);
        } else if (kind == Database::Trader::kHumanPlayer) {
            PlayerDay day;
            for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
                if (office->settings.slotGood[slot] >= kGoodCount) {
                    break;
                }
                produceForPlayer(context, barrel, town, *office, slot, day);
            }
            closePlayerDay(context, town, *office, day);
        }
    }
    // The mask is built afresh on each run and replaces the old one. A town without a computer
    // merchant's office keeps the mask it had.
    if (producers && town.flagsB() != shortage) {
        town.setFlagsB(shortage);
    }
}

// Adjusts the computer merchants' offices to the market: first their target percentages, then
// their stocks. The offices trade one after another, so each sees the market as the previous ones
// left it. Without a market nothing is done.
void balanceTownProducerStocks(ServerData& server, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    const TradeSystemData& trade = server.rules().tradeSystem;
    const bool shipyard = town.shipYard != nullptr;
    for (auto it = town.offices.rbegin(); it != town.offices.rend(); ++it) {
        Database::Office* office = it->get();
        if (office == nullptr || !office->owner || office->owner->kind != Database::Trader::kComputerMerchant) {
            continue;
        }
        OfficeSettings& settings = office->settings;
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            const std::uint8_t good = settings.slotGood[slot];
            if (good >= kGoodCount) {
                break;
            }
            const Database::TradeContainer::Thresholds thresholds = market->stockThresholds(good);
            const std::uint32_t stock = market->amount(good);
            const std::uint8_t efficiency = settings.efficiency[slot];
            // The target moves by one point per run, down to 0 while the market holds more than
            // the third threshold and otherwise back up to full, so production reacts gradually.
            if (stock > thresholds[2]) {
                settings.setEfficiency(slot, efficiency > 0 ? static_cast<std::uint8_t>(efficiency - 1) : 0);
                // Signed, so that more workers than places gives a negative number instead of a
                // huge one. With 60 places, 30 workers and 20 per business, 30 places are spare
                // and a review follows; an office with a single business is left alone.
                const std::int64_t spare = std::int64_t{settings.workerMax[slot]} - settings.worker[slot];
                const std::int64_t business = trade.workersPerBuilding[good];
                // Far too much on the market while whole businesses stand idle: they are reviewed.
                if (stock > thresholds[3] && spare >= business && settings.workerMax[slot] > business) {
                    insertEventIn<LogicEvent<Database::Office, kOfficeReview>>(server, kReviewDelay, office);
                }
            } else if (efficiency < OfficeSettings::kFullEfficiency) {
                settings.setEfficiency(slot, static_cast<std::uint8_t>(efficiency + 1));
            }
        }

        Database::LimitedContainer* storage = office->storage.get();
        if (storage == nullptr) {
            continue;
        }
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            const std::uint32_t held = storage->amount(good);
            const std::uint32_t limit = storage->limit(good);
            if (held > limit) {
                storage->setGoods(good, limit, 0.0f);
                // The storage is cut to its limit in either case. The market receives the surplus
                // only while its own stock is no higher than the fourth threshold; above that, the
                // surplus is dropped.
                if (market->amount(good) <= market->stockThresholds(good)[3]) {
                    // The market's average price stays.
                    market->setGoods(good, saturated32(std::uint64_t{market->amount(good)} + (held - limit)), -1.0f);
                }
            } else if (held < limit) {
                const std::uint32_t basicNeed = shipyard ? trade.basicNeedShipyard[good] : trade.basicNeedNormal[good];
                const std::uint32_t offered = market->amount(good);
                if (offered > basicNeed) {
                    // Buys no more than fills the storage and leaves the town its basic need. With
                    // 50 offered, a basic need of 30, a limit of 40 and 25 held, the smaller of 20
                    // and 15 is taken.
                    const std::uint32_t taken = std::min(offered - basicNeed, limit - held);
                    market->removeGoods(good, taken);
                    storage->setGoods(good, held + taken, 0.0f);
                }
            }
        }
    }
}

// Books the day's running costs for every office that has a balance, whoever owns it. The town's
// warnings are worked out once, as they are the same for all of them.
void bookOfficeDailyCosts(ServerData& server, Database::Town& town)
{
    const std::uint32_t flags = townFlags(town);
    for (auto it = town.offices.rbegin(); it != town.offices.rend(); ++it) {
        Database::Office* office = it->get();
        if (office != nullptr && office->balance) {
            bookOfficeDay(server, town, *office, flags);
        }
    }
}

} // namespace Server::DbAccess

namespace Server::DbAccess {

// Refreshes the warnings between production days without booking money. Returns whether a flag
// changed, and sends the balance to the clients only then. An office without a balance or a town
// is left as it is.
bool evaluateAdvisor(ServerData& server, Database::Office& office)
{
    OfficeBalance* balance = office.balance.get();
    const Database::Town* town = office.town.get();
    if (balance == nullptr || town == nullptr) {
        return false;
    }
    const TradeSystemData& trade = server.rules().tradeSystem;
    AdvisorFindings found = inspectSlots(trade, *town, office);
    // A worker shortage is news only to a content town, and not while the office waits.
    if (static_cast<std::int32_t>(town->wealth()) < kShortageNewsLevel ||
        office.valueA >= stepsFromNow(server.context(), 0)) {
        // This takes down a warning that is already showing, because the flag is written from this
        // value below.
        found.belowTarget = false;
    }
    const Database::LimitedContainer* storage = office.storage.get();
    bool changed = false;
    // Only the day's production finds inputs short; the advisor sees when the stock suffices again.
    if ((balance->valueC() & kInputShortage) != 0 && inputsInStock(trade, storage, found.need)) {
        changed |= setBalanceFlag(*balance, kInputShortage, false);
    }
    changed |= setBalanceFlag(*balance, kWorkerShortage, found.belowTarget);
    changed |= setBalanceFlag(*balance, kLowEfficiency, found.belowFull);
    // An office without a storage cannot be over capacity, so the flag is cleared for it.
    changed |= setBalanceFlag(*balance, kOverCapacity, storage != nullptr && storage->total() > storage->capacity());
    changed |= setBalanceFlag(*balance, kTownInTrouble, townInTrouble(*town));
    if (changed) {
        if (SyncSet* sync = server.clients().syncSet()) {
            sync->addOfficeBalance(balance);
        }
    }
    return changed;
}

} // namespace Server::DbAccess
