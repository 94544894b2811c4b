/*
 * Holds a player's figures behind setters that check their index and ignore one out of range.
 * Setters for flags, carts, shares, missions, status and candidacies also set a change bit; those
 * for menace counters and limits, price factors, quick slots and custom names do not. The private
 * helpers at the end serve loading: the header's fields calls them to turn older stored layouts
 * into the present town flags and price factors.
 */
#include "database/Traders/PlayerData.h"

#include "database/RuleValues.h"

#include <algorithm>
#include <cmath>

namespace Database {

PlayerData::PlayerData()
    : m_townFlags(RuleValues::current().townCount(), 0), m_cartsPerTown(kCartTowns, 0)
{
}

PlayerData::~PlayerData() = default;

// Resets only part of the player: candidacies, statistics, price factors, shares and cart counts
// keep what they had, and no change bit is set.
void PlayerData::initialize(std::uint8_t byteA, std::uint8_t byteB, std::u16string_view firstName,
                            std::u16string_view secondName, std::uint8_t byteF)
{
    m_byteA = byteA;
    m_byteB = byteB;
    m_firstName = Core::WideString(firstName);
    m_secondName = Core::WideString(secondName);
    m_byteF = byteF;
    m_byteC = 0;
    m_family.value = 0;
    m_family.further = 0;
    m_family.lastValue = 0;
    m_family.childValues = {};
    m_menaceLimits = defaultMenaceLimits();
    m_menaceCounters = {};
}


void PlayerData::addTown(Town* town)
{
    if (town == nullptr || std::find(m_candidacies.begin(), m_candidacies.end(), town) != m_candidacies.end()) {
        return;
    }
    m_candidacies.emplace_back(town);
    markChanged(kCandidaciesChanged);
}

void PlayerData::removeTown(Town* town)
{
    const auto at = std::find(m_candidacies.begin(), m_candidacies.end(), town);
    if (at == m_candidacies.end()) {
        return;
    }
    removeUnordered(m_candidacies, static_cast<std::size_t>(at - m_candidacies.begin()));
    markChanged(kCandidaciesChanged);
}

void PlayerData::setCustomName(std::uint16_t slot, std::u16string_view text)
{
    if (slot >= m_customNames.size()) {
        // Slots added here hold null pointers, which customName reports as null.
        m_customNames.resize(std::size_t{slot} + 1);
    }
    // A new text even where one stands: a loaded text may be shared with another slot.
    m_customNames[slot] = std::make_shared<Core::WideString>(text);
}

// The result borrows the slot's text. A later setCustomName on that slot drops the slot's hold on
// it, so the pointer must not be kept across such a call.
const Core::WideString* PlayerData::customName(std::size_t slot) const
{
    return slot < m_customNames.size() ? m_customNames[slot].get() : nullptr;
}

void PlayerData::setTownFlags(std::uint32_t town, std::uint32_t word)
{
    if (town >= m_townFlags.size() || m_townFlags[town] == word) {
        return;
    }
    m_townFlags[town] = word;
    markChanged(kTownFlagsChanged);
}

void PlayerData::setStatusBlock(const PlayerStatus& status)
{
    if (!status.differsFrom(m_status)) {
        return;
    }
    m_status = status;
    markChanged(kStatusChanged);
}

// Reaching the limit is enough: at the default limit of 70, a counter of 69 refuses and 70 allows.
// The region is tested first, so an index past the last is refused without reading the arrays.
bool PlayerData::canMenace(std::uint32_t region) const
{
    return region < kRegionCount && m_menaceCounters[region] >= m_menaceLimits[region];
}

void PlayerData::updateMenaceCounter(std::uint32_t region, bool succeeded)
{
    if (region >= kRegionCount) {
        return;
    }
    std::uint8_t& counter = m_menaceCounters[region];
    if (succeeded || counter >= kMenaceCounterReset) {
        counter = 0;
        return;
    }
    const std::uint8_t from = std::min(counter, m_menaceLimits[region]);
    counter = from > kMenaceCounterReset ? static_cast<std::uint8_t>(from - kMenaceCounterReset) : 0;
}

// Stores the counter as given, even above the region's limit; canMenace compares with >=, so such
// a counter still allows a menace.
void PlayerData::setMenaceCounter(std::uint32_t region, std::uint8_t counter)
{
    if (region < kRegionCount) {
        m_menaceCounters[region] = counter;
    }
}

void PlayerData::setMenaceLimit(std::uint32_t region, std::uint8_t limit)
{
    if (region < kRegionCount) {
        m_menaceLimits[region] = limit;
    }
}

void PlayerData::setRegionShare(std::uint32_t region, std::uint8_t percent)
{
    if (region >= kRegionCount || m_regionShares[region] == percent) {
        return;
    }
    m_regionShares[region] = std::min(percent, kMaxRegionShare);
    markChanged(kRegionSharesChanged);
}

// The count comes first and the town second, the reverse of setTownFlags. Both are integers, so
// swapped arguments would still compile.
void PlayerData::setCartCount(std::uint16_t count, std::uint32_t town)
{
    if (town >= m_cartsPerTown.size() || m_cartsPerTown[town] == count) {
        return;
    }
    m_cartsPerTown[town] = count;
    markChanged(kCartsChanged);
}

// The slot holds a counted reference; passing null empties it.
void PlayerData::setConvoyInSlot(std::uint32_t slot, Convoy* convoy)
{
    if (slot < kQuickSlotCount) {
        m_quickSlots[slot] = convoy;
    }
}

void PlayerData::addCompletedMission(std::uint32_t category)
{
    if (category >= kMissionCategories) {
        return;
    }
    ++m_missionsCompleted[category];
    markChanged(kMissionsChanged);
}

float PlayerData::priceFactor(std::uint32_t set, std::uint32_t good) const
{
    // An index out of range gives 0, not the neutral 1, so a caller that multiplies by it gets a
    // price of 0.
    return set < kPriceSets && good < kGoodCount ? m_priceFactors[set][good] : 0.0f;
}

void PlayerData::setPriceFactor(std::uint32_t set, std::uint32_t good, float factor)
{
    if (set < kPriceSets && good < kGoodCount) {
        m_priceFactors[set][good] = factor;
    }
}

void PlayerData::setValueA(std::uint64_t value)
{
    if (value == m_valueA) {
        return;
    }
    m_valueA = value;
    markChanged(kValueAChanged);
}

PlayerData::RegionBytes PlayerData::defaultMenaceLimits()
{
    RegionBytes limits;
    limits.fill(kMenaceLimit);
    return limits;
}

// A factor of 1 means exactly the standard price. Layouts before 3 have no stored prices to
// convert and load these instead.
PlayerData::PriceFactors PlayerData::neutralFactors()
{
    PriceFactors factors;
    for (auto& set : factors) {
        set.fill(1.0f);
    }
    return factors;
}

void PlayerData::takeTownFlags(const FixedTownFlags& stored)
{
    // The stored block has 32 words while the vector may differ in size. With 40 towns the last 8
    // keep the value they had; with 24 the last 8 stored words are dropped.
    const std::size_t count = std::min(stored.size(), m_townFlags.size());
    std::copy_n(stored.begin(), count, m_townFlags.begin());
}

// Divides each stored price by the good's standard price: 150 against a standard of 100 becomes
// 1.5. The results depend on the rule values current at load time, so those have to be in place
// first.
void PlayerData::takePrices(const IntegerPrices& stored)
{
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        const std::int32_t standard = RuleValues::current().standardPrice(good);
        for (std::uint32_t set = 0; set < kPriceSets; ++set) {
            // A good without a standard price (its rule key missing) keeps the neutral factor.
            m_priceFactors[set][good] =
                standard != 0 ? static_cast<float>(stored[set][good]) / static_cast<float>(standard) : 1.0f;
        }
    }
}

// Runs for layouts up to 6, after the step in fields that reads, converts or defaults the factors.
// Only the sign is dropped: -1.2 becomes 1.2.
void PlayerData::makeFactorsPositive()
{
    for (auto& set : m_priceFactors) {
        for (float& factor : set) {
            factor = std::fabs(factor);
        }
    }
}

} // namespace Database
