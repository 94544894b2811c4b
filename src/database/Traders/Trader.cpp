/*
 * Keeps a trader's money or points, reputations, standing and rank, and sets it up as a merchant
 * or a pirate. Changes to these private values mostly go through setters that mark a change bit,
 * while convoys, offices and treks are public lists. One 32-bit word serves merchants as money and
 * pirates as two 16-bit point counts, so the money and point methods must not be mixed on one
 * trader. Reputation setters share one lookup that creates a missing town entry. At the end of its
 * life destroyContents takes the links to other records apart.
 */
#include "database/Traders/Trader.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/World/World.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Database {

namespace {

// The player's day-value word that counts the money movements of each kind (1 to 6).
constexpr std::array<std::size_t, Trader::kLastCountedMoneyKind> kMoneyKindWord = {7, 8, 0, 1, 2, 8};

} // namespace

// Defined here, where the record types that the header only declares are complete.
Trader::Trader() = default;
Trader::~Trader() = default;

// Sets up a merchant and drops the pirate side, the reverse of initializePirate. Without a town
// the world stays as it was. No change bit is marked.
void Trader::initialize(Town* town, std::uint32_t traderKind, const NameBytes& bytes, PlayerData* player)
{
    homeTown = town;
    if (town != nullptr) {
        world = town->getWorld();
    }
    kind = traderKind;
    playerData = player;
    nameBytes = bytes;
    hideout.reset();
    m_pirateInfo.reset();
}

void Trader::initializePirate(Hideout* place, std::uint32_t traderKind, const NameBytes& bytes, PirateInfo* info)
{
    hideout = place;
    if (place != nullptr) {
        world = place->getWorld();
    }
    kind = traderKind;
    nameBytes = bytes;
    m_pirateInfo = info;
    playerData.reset();
    homeTown.reset();
}

Office* Trader::findOffice(const Town* town) const
{
    for (auto office = offices.rbegin(); office != offices.rend(); ++office) {
        if (*office && (*office)->town.get() == town) {
            return office->get();
        }
    }
    return nullptr;
}

Office* Trader::findOfficeByTownId(std::uint32_t townId) const
{
    for (auto office = offices.rbegin(); office != offices.rend(); ++office) {
        // An office without a town is skipped, so it can't match any id.
        if (*office && (*office)->town && (*office)->town->id() == townId) {
            return office->get();
        }
    }
    return nullptr;
}

void Trader::addMoney(std::int32_t amount, std::uint32_t movementKind)
{
    if (playerData && movementKind >= kFirstCountedMoneyKind && movementKind <= kLastCountedMoneyKind) {
        // Kind 1 counts into word 7, kinds 3 to 5 into words 0 to 2, and kinds 2 and 6 share word
        // 8. The range check above keeps the index within the table.
        std::uint32_t& counter = playerData->statistics().dayValues.words[kMoneyKindWord[movementKind - 1]];
        // Unsigned addition lets a negative amount lower the counter: 200 and -50 give 150. Below
        // 0 it wraps, unlike the money.
        counter += static_cast<std::uint32_t>(amount);
    }
    const std::int64_t sum = std::int64_t{m_money} + amount;
    m_money = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    markChanged(kMoneyChanged);
}

// Packs both counts into the word: 2 earned and 500 converted give 2 * 65536 + 500 = 131572. It
// marks no change bit, so each caller does.
void Trader::setPointHalves(std::uint16_t earned, std::uint16_t converted)
{
    m_money = static_cast<std::int32_t>((std::uint32_t{earned} << 16) | converted);
}

void Trader::setPointsWord(std::int32_t word)
{
    if (word != m_money) {
        m_money = word;
        markChanged(kMoneyChanged);
    }
}

void Trader::addPoints(std::int32_t amount)
{
    const std::int32_t total = static_cast<std::int16_t>(earnedPoints()) + static_cast<std::uint16_t>(amount);
    std::uint16_t converted = convertedPoints();
    if (total <= kMaxEarnedPoints) {
        setPointHalves(static_cast<std::uint16_t>(total), converted);
    } else {
        // Taking the excess off the converted points keeps the gap between both counts, which
        // takePointSteps pays out. With 29800 earned and 29500 converted, 500 more make 30300:
        // earned stops at 30000, converted falls by 300 to 29200, and the gap is still 800.
        const std::int32_t excess = total - kMaxEarnedPoints;
        converted = converted < excess ? 0 : static_cast<std::uint16_t>(converted - excess);
        setPointHalves(static_cast<std::uint16_t>(kMaxEarnedPoints), converted);
    }
    markChanged(kMoneyChanged);
}

std::uint32_t Trader::takePointSteps()
{
    const std::uint16_t earned = earnedPoints();
    const std::uint16_t converted = convertedPoints();
    if (earned < converted) {
        // Must return before the division below: a negative difference divided by the unsigned
        // kPointStep would become a huge number of steps.
        setPointHalves(earned, earned);
        markChanged(kMoneyChanged);
        return 0;
    }
    const std::uint32_t steps = (earned - converted) / kPointStep;
    if (steps > 0) {
        // Only whole steps are converted, and the rest waits for a later call: 1700 earned and 500
        // converted give 2 steps, converted becomes 1500, and 200 points remain.
        setPointHalves(earned, static_cast<std::uint16_t>(converted + steps * kPointStep));
        markChanged(kMoneyChanged);
    }
    return steps;
}

const ReputationEntry* Trader::findReputationEntry(const Town* town) const
{
    for (const std::shared_ptr<ReputationEntry>& entry : m_reputations) {
        if (entry && entry->town.get() == town) {
            return entry.get();
        }
    }
    return nullptr;
}

// Finds or appends the town's entry without marking a change bit, which is left to the callers.
// The entry is a separate shared object, so the reference stays good when the vector grows.
ReputationEntry& Trader::entryOf(Town* town)
{
    for (const std::shared_ptr<ReputationEntry>& entry : m_reputations) {
        if (entry && entry->town.get() == town) {
            return *entry;
        }
    }
    auto entry = std::make_shared<ReputationEntry>();
    entry->town = town;
    m_reputations.push_back(entry);
    return *entry;
}

void Trader::setReputation(Town* town, std::int32_t value)
{
    entryOf(town).value = std::clamp(value, ReputationEntry::kMinValue, ReputationEntry::kMaxValue);
    markChanged(kReputationsChanged);
}

void Trader::changeReputation(Town* town, std::int32_t delta)
{
    ReputationEntry& entry = entryOf(town);
    // Added in 64 bits, so a delta near the 32-bit limits is clamped instead of overflowing: 900
    // and 250 give 1000.
    const std::int64_t value = std::int64_t{entry.value} + delta;
    entry.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, ReputationEntry::kMinValue, ReputationEntry::kMaxValue));
    markChanged(kReputationsChanged);
}

void Trader::setReputationFactor(Town* town, float factor)
{
    entryOf(town).factor = std::clamp(factor, ReputationEntry::kMinFactor, ReputationEntry::kMaxFactor);
    markChanged(kReputationsChanged);
}

void Trader::setOfficeStanding(Town* town, std::uint32_t standing)
{
    entryOf(town).officeStanding = standing;
    markChanged(kReputationsChanged);
}

void Trader::meetTown(Town* town)
{
    // Looked up first because entryOf doesn't tell whether it had to create the entry, and only a
    // new one marks the bit.
    if (findReputationEntry(town) == nullptr) {
        entryOf(town);
        markChanged(kReputationsChanged);
    }
}

void Trader::clearNegativeReputations()
{
    for (const std::shared_ptr<ReputationEntry>& entry : m_reputations) {
        if (entry && entry->value < 0) {
            entry->value = 0;
        }
    }
}

void Trader::forgiveNegativeReputations()
{
    // Asked before clearing, since afterwards no negative value is left to show that something
    // changed.
    if (getNegativeReputationTotal() < 0.0f) {
        clearNegativeReputations();
        markChanged(kReputationsChanged);
    }
}

float Trader::getNegativeReputationTotal() const
{
    std::int64_t total = 0;
    for (const std::shared_ptr<ReputationEntry>& entry : m_reputations) {
        if (entry && entry->value < 0) {
            total += entry->value;
        }
    }
    // Summed as integers and scaled once: -250 and -500 give -0.75. Positive reputations don't
    // offset negative ones.
    return static_cast<float>(static_cast<double>(total) * 0.001);
}

void Trader::addGuild(Guild* guild)
{
    if (guild != nullptr && std::find(guilds.begin(), guilds.end(), guild) == guilds.end()) {
        guilds.emplace_back(guild);
    }
}

void Trader::changeStanding(float delta)
{
    // Stops at both ends: 0.95 and 0.1 give 1. The bit is marked even when the value stays.
    m_standing = std::clamp(m_standing + delta, 0.0f, 1.0f);
    markChanged(kStandingChanged);
}

void Trader::setStanding(float value)
{
    if (value != m_standing && kind >= kFirstPirateKind && kind <= kLastPirateKind) {
        m_standing = value;
        markChanged(kStandingChanged);
    }
}

void Trader::setRank(std::uint8_t value)
{
    if (m_rank != value) {
        m_rank = value;
        markChanged(kRankChanged);
    }
}

void Trader::setByteI(std::uint8_t value)
{
    if (m_byteI != value) {
        m_byteI = value;
        markChanged(kByteIChanged);
    }
}

void Trader::setOverallReputation(float value)
{
    m_overallReputation = value;
    markChanged(kReputationsChanged);
}

void Trader::setPirateInfo(PirateInfo* info)
{
    if (m_pirateInfo.get() != info) {
        m_pirateInfo = info;
        markChanged(kPirateInfoChanged);
    }
}

void Trader::notePirateAttack(std::uint32_t step, SeaMapCell cell)
{
    if (m_pirateInfo) {
        m_pirateInfo->noteAttack(step, cell);
        markChanged(kPirateInfoChanged);
    }
}

Core::RefPtr<PirateInfo> Trader::takePirateInfo()
{
    Core::RefPtr<PirateInfo> info = std::move(m_pirateInfo);
    if (info) {
        markChanged(kPirateInfoChanged);
    }
    return info;
}

std::uint8_t Trader::getHomeRegion() const { return homeTown ? homeTown->region : kNoHomeRegion; }

// Adds towns where convoys and treks are located as well as those with offices. One without a
// location adds nothing.
void Trader::collectPresenceSites(TownSiteSet& sites) const
{
    for (const Core::RefPtr<Convoy>& convoy : convoys) {
        if (convoy && convoy->location()) {
            sites.set(convoy->location()->index);
        }
    }
    for (const Core::RefPtr<Trek>& trek : treks) {
        if (trek && trek->location()) {
            sites.set(trek->location()->index);
        }
    }
    for (const Core::RefPtr<Office>& office : offices) {
        if (office && office->town) {
            sites.set(office->town->index);
        }
    }
}

void Trader::destroyContents()
{
    // Holds the trader until the method ends, as the records let go below may have held the last
    // other reference to it.
    const Core::RefPtr<Trader> self(this);
    // A convoy or trek leaves its owner's list as it dissolves: each list is walked as it was.
    const RecordArray<Convoy> fleet = convoys;
    for (auto convoy = fleet.rbegin(); convoy != fleet.rend(); ++convoy) {
        if (*convoy) {
            (*convoy)->dissolve();
        }
    }
    convoys.clear();
    for (auto office = offices.rbegin(); office != offices.rend(); ++office) {
        if (*office) {
            (*office)->releaseAll();
        }
    }
    offices.clear();
    const RecordArray<Trek> caravans = treks;
    for (auto trek = caravans.rbegin(); trek != caravans.rend(); ++trek) {
        if (*trek) {
            (*trek)->dissolve();
        }
    }
    treks.clear();
    world.reset();
    homeTown.reset();
    hideout.reset();
    guilds.clear();
    m_reputations.clear();
    if (playerData) {
        // Has to come before the reset, after which the trader no longer reaches the player data.
        playerData->dropReferences();
        playerData.reset();
    }
    m_pirateInfo.reset();
}

} // namespace Database
