#pragma once
// The synchronised fields of towns, their buildings, constructions, shipyards and mayor balances, the sovereigns and the world's own state (the forms: SyncFields.h).
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/TownMarkerIndex.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Sync/SyncFields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Database {

namespace SyncTowns {

// A town's project list is short; a longer count can only be damage, and the reader would
// grow the client's list by it.
inline constexpr std::int32_t kMostUpgrades = 255;

// Readers refuse a count above the most a list of its kind holds and take it as 0.
template <class V, class N>
N bounded(V& v, N n, N most)
{
    if constexpr (V::kReads) {
        if (n > most) {
            if (!v.failed()) {
                v.in().refuse(Shared::ActionStreamError::CountTooLarge);
            }
            return 0;
        }
    }
    return n;
}

// An element of a per-town list by its town site: the writer sends the fallback for a site
// beyond its list, an applier drops a value for a site beyond its own.
template <class V, class T>
void siteEntry(std::vector<T>& list, std::uint32_t site, T fallback, V& v)
{
    const T value = v.template value<T>(site < list.size() ? list[site] : fallback);
    if constexpr (V::kApplies) {
        if (site < list.size()) {
            list[site] = value;
        }
    }
}

// A town-site set as its changes: the mask of changed words, then those words; the writer then
// clears the mask. Answers the words the set holds afterwards, for a reader the client's own
// words overlaid by those read (an applier stores them through the set, which keeps its empty
// flag).
template <class V>
std::array<std::uint32_t, TownSiteSet::kWordCount> siteSet(TownSiteSet& set, V& v)
{
    std::array<std::uint32_t, TownSiteSet::kWordCount> words = set.words();
    const auto mask = v.template value<std::uint8_t>(set.changedWords());
    for (std::uint32_t w = 0; w < TownSiteSet::kWordCount; ++w) {
        if ((mask & (1u << w)) != 0) {
            words[w] = v.template value<std::uint32_t>(words[w]);
        }
    }
    if constexpr (V::kApplies) {
        for (std::uint32_t w = 0; w < TownSiteSet::kWordCount; ++w) {
            if ((mask & (1u << w)) != 0) {
                set.setWord(w, words[w]);
            }
        }
    }
    if constexpr (!V::kReads) {
        set.clearChangedWords();
    }
    return words;
}

// Calls fn(site) for every site whose bit the words hold, in ascending order.
template <class F>
void forEachSite(const std::array<std::uint32_t, TownSiteSet::kWordCount>& words, F&& fn)
{
    for (std::uint32_t site = 0; site < TownSiteSet::kMaxSites; ++site) {
        if ((words[site / 32] & (1u << (site % 32))) != 0) {
            fn(site);
        }
    }
}

// Emptied once its towns' values are written: the words it clears are marked changed, so the
// next delta carries them as 0.
inline void empty(TownSiteSet& set)
{
    set.clearAllWords();
    set.updateEmpty();
}

} // namespace SyncTowns

template <>
struct SyncBody<Town> {
    template <class Self, class V>
    static void fields(Self& town, V& v)
    {
        const std::uint32_t bits = v.changes(town);
        if (v.has(bits, Town::kStickyFlagsChanged)) {
            v.field(town.m_stickyFlags);
        }
        if (v.has(bits, Hideout::kResidentChanged)) {
            resident(town, v);
        }
        if (v.has(bits, Town::kWealthChanged)) {
            v.template as<std::uint8_t>(town.m_wealth);
        }
        if (v.has(bits, Town::kRankValueChanged)) {
            v.template as<std::uint8_t>(town.m_rankValue);
        }
        if (v.has(bits, Town::kUpgradesChanged)) {
            upgrades(town.upgrades, v);
        }
        if (v.has(bits, Town::kWallChanged)) {
            v.field(town.m_wallWork, town.m_wallMaterial);
        }
        if (v.has(bits, Town::kRealPairChanged)) {
            v.field(town.m_realPair[0], town.m_realPair[1]);
        }
        if (v.has(bits, Town::kStatusChanged)) {
            status(town, v);
        }
        if (v.has(bits, Town::kTownEventsChanged)) {
            events(town, v);
        }
        if (v.has(bits, Town::kRealABChanged)) {
            v.field(town.m_realA, town.m_realB);
        }
        if (v.has(bits, Town::kByteBChanged)) {
            v.field(town.m_byteB);
        }
        if (v.has(bits, Town::kCountdownsChanged)) {
            // Only the state the two countdowns make travels; a client starts the countdown it
            // names (or none), so that its state code is the server's.
            const auto state = v.template value<std::uint8_t>(static_cast<std::uint8_t>(town.getStateCode()));
            if constexpr (V::kApplies) {
                town.setCountdown(2);
                if (state < 2) {
                    town.setCountdown(state);
                }
            }
        }
        if (v.has(bits, Town::kMarkerCountChanged)) {
            // Through the setter, which mirrors the count into the world's marker bits.
            std::uint8_t count = town.m_markerCount;
            v.field(count);
            if constexpr (V::kApplies) {
                town.setMarkerCount(count);
            }
        }
        if (v.has(bits, Town::kStateValueChanged)) {
            v.field(town.m_stateValue);
        }
        if (v.has(bits, Town::kPercentChanged)) {
            v.field(town.m_actElq);
            // Through the setter, which keeps the percentage at 100 at most.
            std::uint8_t percent = town.m_actAlq;
            v.field(percent);
            if constexpr (V::kApplies) {
                town.setPercentValue(percent);
            }
        }
        if (v.has(bits, Town::kRealsChanged)) {
            for (float& real : town.m_reals) {
                v.field(real);
            }
        }
        if (v.has(bits, Town::kFlagsBChanged)) {
            v.field(town.m_flagsB);
        }
        if (v.has(bits, Town::kCartOrdersChanged)) {
            cartOrders(town.cartOrders, v);
        }
        v.done(town);
    }

private:
    // The resident trader, or none with the mayor id the town's election keeps.
    template <class V>
    static void resident(Town& town, V& v)
    {
        Core::RefPtr<Trader> trader = town.getResidentTrader();
        v.ref(trader);
        const auto mayorId = v.template value<std::uint8_t>(trader ? Hideout::kNoMayor : town.getElectionMayorId());
        if constexpr (V::kApplies) {
            town.setResidentTrader(trader.get(), mayorId);
        }
    }

    template <class V>
    static void upgrades(TownUpgradeList& list, V& v)
    {
        const auto word = v.template word<std::uint16_t>(list.changeWord);
        if (v.has(word, TownUpgradeList::kValueChanged)) {
            v.template as<std::int32_t>(list.value);
        }
        // Without the count a reader takes its own list's length, which the count made equal to
        // the server's when it last changed.
        std::size_t entries = list.entries.size();
        if (v.has(word, TownUpgradeList::kListChanged)) {
            const auto n = v.template count<std::int32_t>(list.entries.size(), 0);
            entries = static_cast<std::size_t>(SyncTowns::bounded(v, n, SyncTowns::kMostUpgrades));
            v.resize(list.entries, entries);
        }
        if (v.has(word, TownUpgradeList::kByteAChanged)) {
            v.field(list.byteA);
        }
        if (v.has(word, TownUpgradeList::kByteBChanged)) {
            v.field(list.byteB);
        }
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint16_t bit = TownUpgradeList::entryBit(i);
            if (bit == 0) {
                break;
            }
            if (!v.has(word, bit)) {
                continue;
            }
            auto& entry = v.at(list.entries, i);
            v.template as<std::uint8_t>(entry.type);
            v.field(entry.value, entry.donate);
            v.template as<std::int32_t>(entry.price);
        }
        v.clear(list.changeWord);
    }

    template <class V>
    static void status(Town& town, V& v)
    {
        TownStatus& status = town.status;
        const auto word = v.template word<std::uint32_t>(status.changeWord);
        if (v.has(word, TownStatus::kTypeChanged)) {
            // Through the status's own operation: the weather's factor and kind bits follow the
            // type, as they do on the server.
            std::uint8_t type = status.statusType;
            std::uint32_t value = status.value;
            v.field(type, value);
            if constexpr (V::kApplies) {
                const World* world = town.getWorld();
                status.setStatus(value, type, world != nullptr && world->difficulty() != 0);
            }
        }
        if (v.has(word, TownStatus::kByteAChanged)) {
            v.field(status.byteA);
        }
        if (v.has(word, TownStatus::kFlagsChanged)) {
            v.field(status.flagWord);
        }
        if (v.has(word, TownStatus::kUniversityChanged)) {
            v.field(status.universityState);
        }
        if (v.has(word, TownStatus::kBuildingStageChanged)) {
            v.field(status.buildingStage);
        }
        if (v.has(word, TownStatus::kBlockadeChanged)) {
            // Through the setter, which restarts the blockade's counter on a new value.
            std::uint16_t blockade = status.blockadeValue;
            v.field(blockade);
            if constexpr (V::kApplies) {
                status.setBlockade(blockade);
            }
        }
        if (v.has(word, TownStatus::kTripleChanged)) {
            v.template as<std::int32_t>(status.tripleValue);
            v.field(status.tripleTime, status.tripleByte);
        }
        // The fire protection's counts: the fountains where the town's values read them.
        if (v.has(word, TownStatus::kFountainsChanged)) {
            v.field(town.m_byteA, town.m_byteB);
        }
        if (v.has(word, TownStatus::kHospitalsChanged)) {
            v.field(status.byteC);
        }
        v.clear(status.changeWord);
    }

    static bool scheduledKind(std::uint32_t kind)
    {
        return kind == EventTownElection::kKind || kind == EventTownUpgrade::kKind;
    }

    // The due steps of the town's elections and upgrades. The same shared actions create these
    // events on both sides, so the n-th event of a kind in the stream is the n-th event of that
    // kind in the client's list.
    template <class V>
    static void events(Town& town, V& v)
    {
        if constexpr (V::kReads) {
            std::array<std::size_t, 2> taken = {};
            for (;;) {
                const auto kind = v.template value<std::uint8_t>(0);
                if (kind == 0 || v.failed()) {
                    break;
                }
                if (!scheduledKind(kind)) {
                    v.in().refuse(Shared::ActionStreamError::Malformed);
                    break;
                }
                const auto due = v.template value<std::uint32_t>(0);
                const std::size_t nth = taken[kind - EventTownElection::kKind]++;
                if constexpr (V::kApplies) {
                    if (Event* event = nthEvent(town, kind, nth)) {
                        event->setDueTime(due);
                    }
                }
            }
        } else {
            if (town.dataPart) {
                for (const Core::RefPtr<Event>& event : town.dataPart->events) {
                    if (event && scheduledKind(event->kind())) {
                        v.template value<std::uint8_t>(static_cast<std::uint8_t>(event->kind()));
                        v.template value<std::uint32_t>(event->dueTime());
                    }
                }
            }
            v.template value<std::uint8_t>(0);
        }
    }

    static Event* nthEvent(const Town& town, std::uint32_t kind, std::size_t nth)
    {
        if (!town.dataPart) {
            return nullptr;
        }
        for (const Core::RefPtr<Event>& event : town.dataPart->events) {
            if (event && event->kind() == kind && nth-- == 0) {
                return event.get();
            }
        }
        return nullptr;
    }

    template <class V>
    static void cartOrders(CartOrders& orders, V& v)
    {
        const auto word = v.template word<std::uint16_t>(orders.changeWord);
        if (v.has(word, CartOrders::kCartsChanged)) {
            v.field(orders.carts);
        }
        if (v.has(word, CartOrders::kCountdownChanged)) {
            v.field(orders.countdown);
        }
        for (std::size_t slot = 0; slot < CartOrders::kSlotCount; ++slot) {
            if (v.has(word, static_cast<std::uint32_t>(CartOrders::kSlotChanged) << slot)) {
                // Through the order's setter, which counts the slots holding an amount.
                std::uint8_t amount = orders.slots[slot];
                v.field(amount);
                if constexpr (V::kApplies) {
                    orders.set(slot, amount);
                }
            }
        }
        v.clear(orders.changeWord);
    }
};

template <>
struct SyncBody<Building> {
    template <class Self, class V>
    static void fields(Self& building, V& v)
    {
        const std::uint32_t bits = v.changes(building);
        if (v.has(bits, Building::kRenterChanged)) {
            v.field(building.m_renter);
        }
        if (v.has(bits, Building::kStateChanged)) {
            v.field(building.m_state);
        }
        if (v.has(bits, Building::kByteCChanged)) {
            v.field(building.m_byteC);
        }
        if (v.has(bits, Building::kOnStreetChanged)) {
            // A flag: any value but 0 is on.
            std::uint8_t onStreet = building.m_onStreet;
            v.field(onStreet);
            if constexpr (V::kApplies) {
                building.setOnStreet(onStreet != 0);
            }
        }
        v.done(building);
    }
};

template <>
struct SyncBody<BuildingConstruction> {
    template <class Self, class V>
    static void fields(Self& site, V& v)
    {
        const std::uint32_t bits = v.changes(site);
        if (v.has(bits, BuildingConstruction::kStateChanged)) {
            v.field(site.m_active);
        }
        if (v.has(bits, BuildingConstruction::kCounterChanged)) {
            v.field(site.m_counter);
        }
        for (std::size_t slot = 0; slot < BuildingConstruction::kSlotCount; ++slot) {
            if (v.has(bits, BuildingConstruction::kSlotChanged << slot)) {
                v.field(site.m_slotGood[slot], site.m_slotAmount[slot]);
            }
        }
        v.done(site);
    }
};

template <>
struct SyncBody<ShipYard> {
    template <class Self, class V>
    static void fields(Self& yard, V& v)
    {
        const std::uint32_t bits = v.changes(yard);
        if (v.has(bits, ShipYard::kChangeShortA)) {
            v.field(yard.m_shortA);
        }
        if (v.has(bits, ShipYard::kChangeByteA)) {
            v.field(yard.m_byteA);
        }
        if (v.has(bits, ShipYard::kChangeBuildClock)) {
            v.field(yard.m_buildClock);
        }
        if (v.has(bits, ShipYard::kChangeShortB)) {
            v.field(yard.m_shortB);
        }
        if (v.has(bits, ShipYard::kChangeMissingGoods)) {
            // The amounts still needed travel for the missing goods only; a client's other
            // amounts become 0.
            const auto missing = v.template value<std::uint16_t>(yard.m_missingGoods);
            if constexpr (V::kApplies) {
                yard.m_missingGoods = missing;
                yard.m_neededGoods.fill(0);
            }
            for (std::uint32_t good = 0; good < ShipYard::kFirstGoodWithoutBit; ++good) {
                if ((missing & (1u << good)) != 0) {
                    v.field(yard.m_neededGoods[good]);
                }
            }
        }
        v.done(yard);
    }
};

template <>
struct SyncBody<MayorBalance> {
    template <class Self, class V>
    static void fields(Self& balance, V& v)
    {
        const std::uint32_t bits = v.changes(balance);
        for (std::uint32_t k = 0; k < MayorBalance::kCategoryCount; ++k) {
            if (v.has(bits, MayorBalance::categoryBit(k))) {
                v.field(balance.m_categories[k][MayorBalance::kSum]);
            }
        }
        if (v.has(bits, MayorBalance::kTotalChanged)) {
            v.field(balance.m_total);
        }
        if (v.has(bits, MayorBalance::kRateChanged)) {
            v.field(balance.m_rate);
        }
        v.done(balance);
    }
};

template <>
struct SyncBody<Sovereign> {
    template <class Self, class V>
    static void fields(Self& sovereign, V& v)
    {
        const std::uint32_t bits = v.changes(sovereign);
        if (v.has(bits, Sovereign::kChangeRatio)) {
            // Both ratios are kept within 0..1 whatever arrives.
            float ratio = sovereign.m_ratio;
            float previous = sovereign.m_previousRatio;
            v.field(ratio, previous);
            if constexpr (V::kApplies) {
                sovereign.storeRatio(ratio);
                sovereign.m_previousRatio = std::clamp(previous, 0.0f, 1.0f);
            }
        }
        if (v.has(bits, Sovereign::kChangeEntryTarget)) {
            // A client keeps its own entries: targets beyond them are read and dropped.
            const std::size_t sent = std::min<std::size_t>(sovereign.m_towns.size(), 0xFF);
            const auto n = v.template count<std::uint8_t>(sent, sizeof(float));
            for (std::size_t i = 0; i < n; ++i) {
                v.field(v.at(sovereign.m_towns, i).target);
            }
        }
        v.done(sovereign);
    }
};

template <>
struct SyncBody<World> {
    // The change words of the two parts: a part goes when its word is not 0.
    static std::uint32_t sitesWord(const World& world) { return world.markerIndex().m_changeWord; }
    static std::uint32_t researchWord(const World& world) { return world.changeBits() | world.research().changeWord; }

    // The first part: the marker index's change word with the per-good values, the towns'
    // markers and bytes and the town-site sets.
    template <class V>
    static void sites(World& world, V& v)
    {
        TownMarkerIndex& index = world.markerIndex();
        const auto word = v.template word<std::uint32_t>(index.m_changeWord);
        if (v.has(word, TownMarkerIndex::kWorldValuesChanged)) {
            // Every value with its index; an index beyond a client's list is read and dropped.
            std::vector<std::uint32_t>& values = index.m_worldValues;
            const std::size_t sent = std::min<std::size_t>(values.size(), 0xFF);
            const auto n = v.template count<std::uint8_t>(sent, sizeof(std::uint8_t) + sizeof(std::uint32_t));
            for (std::uint32_t i = 0; i < n; ++i) {
                const auto at = v.template value<std::uint8_t>(static_cast<std::uint8_t>(i));
                SyncTowns::siteEntry(values, at, 0u, v);
            }
        }
        if (v.has(word, TownMarkerIndex::kMarkersChanged)) {
            const auto towns = SyncTowns::siteSet(index.m_changedTowns, v);
            SyncTowns::forEachSite(towns, [&](std::uint32_t site) {
                SyncTowns::siteEntry(index.m_markers, site, std::uint16_t{0}, v);
            });
            // The set only says which markers follow; it is saved, so a client's copy is emptied too.
            if constexpr (!V::kReads || V::kApplies) {
                SyncTowns::empty(index.m_changedTowns);
            }
        }
        if (v.has(word, TownMarkerIndex::kTownBytesChanged)) {
            const auto towns = SyncTowns::siteSet(index.m_secondSet, v);
            SyncTowns::forEachSite(towns, [&](std::uint32_t site) {
                SyncTowns::siteEntry(index.m_townBytes, site, TownMarkerIndex::kNewTownByte, v);
            });
            if constexpr (!V::kReads || V::kApplies) {
                SyncTowns::empty(index.m_secondSet);
            }
        }
        if (v.has(word, World::kResearchSitesChanged)) {
            SyncTowns::siteSet(world.researchSites(), v);
        }
        if (v.has(word, World::kResearchedSitesChanged)) {
            SyncTowns::siteSet(world.researchedSites(), v);
        }
        if (v.has(word, World::kThirdSitesChanged)) {
            SyncTowns::siteSet(world.thirdSites(), v);
        }
        if constexpr (V::kApplies) {
            index.markChanged(word);
        }
        v.clear(index.m_changeWord);
    }

    // The second part: the research block. Its change word is the research's own word together
    // with the world's (whose state-flag bit the flag word's operation sets).
    template <class V>
    static void research(World& world, V& v)
    {
        Research& research = world.research();
        const auto word = v.template value<std::uint32_t>(researchWord(world));
        if (v.has(word, Research::kItemChanged)) {
            v.field(research.currentIndex, research.secondIndex);
            // The current item's remaining effort, as a whole number.
            const auto amount = v.template value<std::uint32_t>(static_cast<std::uint32_t>(research.getCurrentValue()));
            if constexpr (V::kApplies) {
                if (research.currentIndex < research.remainingValues.size()) {
                    research.remainingValues[research.currentIndex] =
                        static_cast<float>(static_cast<std::int32_t>(amount));
                }
            }
        }
        if (v.has(word, Research::kLevelChanged)) {
            // Through the setter, which keeps the level's square root.
            std::uint8_t level = research.level;
            v.field(level);
            if constexpr (V::kApplies) {
                research.setLevel(level);
            }
        }
        if (v.has(word, Research::kValueAChanged)) {
            v.field(research.valueA);
        }
        if (v.has(word, Research::kByteAChanged)) {
            v.field(research.byteA);
        }
        if (v.has(word, Research::kByteBChanged)) {
            v.field(research.byteB);
        }
        if (v.has(word, Research::kValueBChanged)) {
            v.field(research.valueB);
        }
        if (v.has(word, World::kChangeStateFlags)) {
            v.field(research.valueC);
        }
        if constexpr (V::kApplies) {
            world.markChanged(word);
            research.changeWord |= word;
        }
        v.clear(research.changeWord);
        v.done(world);
    }
};

} // namespace Database
