/*
 * Works off the effort of the current research item day by day and puts its result into the world
 * once none is left. runResearch is the event's step: it either lowers the effort and books the
 * next day, or applies the item through its branch, writes the chronicle and ends the event. The
 * branches change the research block, whose change word marks which fields differ, or raise flags
 * on the world. Offices and shipyards hold values derived from these, so they are refreshed after
 * the change.
 */
#include "server/World/Research.h"

#include "database/Events/EventWorldResearch.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Towns/OfficeRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::GameDate;
using Database::Research;
using Database::World;
namespace ShipType = Database::ShipType;

constexpr std::uint8_t kChronicleResearch = 61;

// The branches of the research table.
enum Branch : std::uint8_t { kEconomy = 0, kShipping = 1, kShipTypes = 2, kBranchThree = 3, kBranchFour = 4 };

// The feature word's bits (the research block's third 16-bit value).
constexpr std::uint16_t kFeatureBranchFourSecond = 0x1;
// The bits run against the item order: item 0 of the branch raises 0x2 and item 1 raises 0x1.
constexpr std::uint16_t kFeatureBranchFourFirst = 0x2;
constexpr std::array<std::uint16_t, 3> kBranchThreeFeatures = {0x4, 0x8, 0x10};
constexpr std::uint16_t kFasterConvoys = World::kConvoySpeedsFlag;
// Ship type 3 + p may be built from bit (kFirstShipTypeFeature << p).
constexpr std::uint16_t kFirstShipTypeFeature = 0x40;
// These four items raise 0x40 to 0x200, for types 3 to 6. The bit of type 7, 0x400, is not raised
// by any of them.
constexpr std::uint32_t kShipTypeItems = 4;
// The research block's change bit of the feature word.
constexpr std::uint32_t kFeaturesChanged = World::kChangeStateFlags;

// Types 3 to 7 follow the feature bits from kFirstShipTypeFeature.
constexpr std::uint32_t kLastResearchedType = 7;

// Branch 1's item that founds a town.
constexpr std::uint32_t kTownFoundingPosition = 1;

// Raises a feature bit held in the research block alone; false when it was set already.
bool raiseFeature(Research& research, std::uint16_t bit)
{
    if ((research.valueC & bit) == bit) {
        return false;
    }
    research.valueC = static_cast<std::uint16_t>(research.valueC | bit);
    research.changeWord |= kFeaturesChanged;
    return true;
}

// Writes and marks the field only when the value differs, so applying the same item twice adds no
// second change.
template <class T>
void storeChanged(Research& research, T& field, T value, std::uint32_t changeBit)
{
    if (field != value) {
        field = value;
        research.changeWord |= changeBit;
    }
}

// The last human trader of the world's list that has a home town; null when there is none.
const Database::Trader* lastPlayerWithHome(const World& world)
{
    const auto& traders = world.traders();
    // Searching from the back makes the first match the last one in list order. The home town is
    // required because the chronicle entry takes its index.
    for (auto it = traders.rbegin(); it != traders.rend(); ++it) {
        const Database::Trader* trader = it->get();
        if (trader != nullptr && trader->kind == Database::Trader::kHumanPlayer && trader->homeTown) {
            return trader;
        }
    }
    return nullptr;
}

void applyItem(ServerData& server, World& world, const Shared::ScienceEntry& item)
{
    // The group picks the branch and the index is the position within it. An unknown group changes
    // nothing, yet the caller still writes the chronicle and ends the event.
    switch (item.group) {
    case kEconomy:
        applyResearchBranch0(server.context(), world, item.index);
        break;
    case kShipping:
        applyResearchBranch1(server, world, item.index);
        break;
    case kShipTypes:
        applyResearchBranch2(server.context(), world, item.index);
        break;
    case kBranchThree:
        applyResearchBranch3(world.research(), item.index);
        break;
    case kBranchFour:
        applyResearchBranch4(server.context(), world.research(), item.index);
        break;
    default:
        break;
    }
}

} // namespace

void runResearch(ServerData& server, World& world, Database::EventWorldResearch& event)
{
    Research& research = world.research();
    const std::uint8_t item = research.currentIndex;
    if (item != event.value) {
        // Cancelled or replaced while the event waited.
        endResearchEvent(server, world, event);
        return;
    }
    // An item outside the table, or with no effort left, skips the countdown and goes on to be
    // applied in this same run.
    if (item < research.remainingValues.size() && research.remainingValues[item] > 0.0f) {
        research.changeWord |= Research::kItemChanged;
        float& effort = research.remainingValues[item];
        // With an effort of 25 and a daily 10, the runs leave 15, then 5, and the third run
        // finishes the item. An effort equal to the daily amount is finished at once.
        if (effort > research.levelRoot) {
            effort -= research.levelRoot;
            // Counted from the event's own due time and not from the current step, so a late run
            // does not shift the days after it.
            event.setDueTime(event.dueTime() + GameDate::kStepsPerDay);
            return;
        }
        // Must be zero before the item is applied: refreshShipyardTypes takes an item without
        // effort as finished, and the town founding item puts its full effort back, which a later
        // reset would wipe out.
        effort = 0.0f;
    }
    const std::vector<Shared::ScienceEntry>& science = server.rules().gameRules.science;
    if (item < science.size()) {
        const Shared::ScienceEntry& entry = science[item];
        applyItem(server, world, entry);
        // Without such a player the item still takes effect and only the chronicle entry is left
        // out.
        if (const Database::Trader* player = lastPlayerWithHome(world)) {
            writeChronicle(server.context(), &world, kChronicleResearch, entry.group, entry.index,
                           player->homeTown->index);
        }
    }
    endResearchEvent(server, world, event);
}

void endResearchEvent(ServerData& server, World& world, Database::EventWorldResearch& event)
{
    // The destruction goes through the action queue, while the due time is cleared within this
    // call.
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventWorldDestroy>(server, &world, &event));
    event.setDueTime(0);
}

void applyResearchBranch0(RuleContext& context, World& world, std::uint32_t position)
{
    const Shared::TradeSystemData& trade = context.rules().tradeSystem;
    Research& research = world.research();
    // Rounded up, so 5 becomes 3 and 4 becomes 2. It is taken from the rules and not from the
    // stored cost, so a repeated item does not halve it again.
    const auto halvedCost = static_cast<std::uint8_t>((trade.baseCosts + 1) / 2);
    switch (position) {
    case 0:
        storeChanged(research, research.byteA, halvedCost, Research::kByteAChanged);
        break;
    case 1:
        storeChanged(research, research.byteB, halvedCost, Research::kByteBChanged);
        break;
    case 2: {
        // Doubled in 32 bits: a base above 32767 keeps the largest unit the block holds.
        const std::uint32_t doubled = 2u * trade.basicCapacity;
        constexpr std::uint32_t kLargest = std::numeric_limits<std::uint16_t>::max();
        // A base of 40000 doubles to 80000 and is stored as 65535.
        const auto capacity = static_cast<std::uint16_t>(std::min(doubled, kLargest));
        storeChanged(research, research.valueA, capacity, Research::kValueAChanged);
        // Comes after the store, so the refresh finds the new capacity in the research block.
        // Empty town and office slots are skipped.
        for (const auto& town : world.towns()) {
            if (!town) {
                continue;
            }
            for (const auto& office : town->offices) {
                if (office) {
                    refreshOfficeStatistics(context, *office);
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

void applyResearchBranch1(ServerData& server, World& world, std::uint32_t position)
{
    Research& research = world.research();
    if (position == 0) {
        world.raiseStateFlag(kFasterConvoys);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionReplyConvoySpeed>(server, &world));
    } else if (position == kTownFoundingPosition && research.secondIndex < Research::kNone) {
        // Needs the site index, so it runs before both indices are reset below.
        world.completeSiteResearch(research.secondIndex);
        // The item may be researched again for another site.
        const std::uint8_t item = research.currentIndex;
        const std::vector<Shared::ScienceEntry>& science = server.rules().gameRules.science;
        if (item < research.remainingValues.size() && item < science.size()) {
            // The effort goes back to the full value of the rules, replacing the zero that
            // runResearch has just stored.
            research.remainingValues[item] = static_cast<float>(science[item].value);
        }
        research.changeWord |= Research::kItemChanged;
        // runResearch holds the item's entry itself, so its chronicle line does not depend on this
        // index.
        research.currentIndex = Research::kNone;
        research.secondIndex = Research::kNone;
    }
}

void applyResearchBranch2(RuleContext& context, World& world, std::uint32_t position)
{
    // Position 2 raises 0x100, the bit of type 5. The yards are refreshed even for a position out
    // of range.
    if (position < kShipTypeItems) {
        world.raiseStateFlag(static_cast<std::uint16_t>(kFirstShipTypeFeature << position));
    }
    refreshShipyardTypes(context, world);
}

void applyResearchBranch3(Research& research, std::uint32_t position)
{
    if (position < kBranchThreeFeatures.size()) {
        raiseFeature(research, kBranchThreeFeatures[position]);
    }
}

void applyResearchBranch4(RuleContext& context, Research& research, std::uint32_t position)
{
    switch (position) {
    case 0:
        raiseFeature(research, kFeatureBranchFourFirst);
        break;
    case 1:
        raiseFeature(research, kFeatureBranchFourSecond);
        break;
    case 2:
        // The value world creation stores there.
        storeChanged(research, research.valueB, context.rules().tradeSystem.minAreaFactor, Research::kValueBChanged);
        break;
    default:
        break;
    }
}

// First brings the world's flags in line with the finished items, then turns the flags into a mask
// of ship types and hands it to the yards. It can be repeated, since flags and types are only
// added.
void refreshShipyardTypes(RuleContext& context, World& world)
{
    const std::vector<Shared::ScienceEntry>& science = context.rules().gameRules.science;
    const std::vector<float>& remaining = world.research().remainingValues;
    // The two tables may differ in length, and only items present in both are looked at.
    const std::size_t items = std::min(science.size(), remaining.size());
    for (std::size_t i = 0; i < items; ++i) {
        if (!(remaining[i] > 0.0f) && science[i].group == kShipTypes && science[i].index < kShipTypeItems) {
            world.raiseStateFlag(static_cast<std::uint16_t>(kFirstShipTypeFeature << science[i].index));
        }
    }
    std::uint16_t researched = ShipType::kKnownFromStart;
    for (std::uint32_t type = ShipType::kFirstResearched; type <= kLastResearchedType; ++type) {
        // Moves from flag bit to type bit: 0x100 on the world becomes 1 << 5, or 0x20, in the
        // mask.
        const auto feature = static_cast<std::uint16_t>(kFirstShipTypeFeature << (type - ShipType::kFirstResearched));
        if ((world.stateFlags() & feature) != 0) {
            researched = static_cast<std::uint16_t>(researched | (1u << type));
        }
    }
    for (const auto& town : world.towns()) {
        Database::ShipYard* yard = town ? town->shipYard.get() : nullptr;
        // A yard whose byte B is 0 keeps both of its masks as they are.
        if (yard == nullptr || yard->byteB() == 0) {
            continue;
        }
        // This mask is replaced on each refresh, unlike the one below, so it can also lose types.
        yard->setShortB(buildableShipTypes(context, *town));
        // Types are only ever added.
        yard->setShortA(static_cast<std::uint16_t>(yard->shortA() | researched));
    }
}

} // namespace Server::DbAccess
