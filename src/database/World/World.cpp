/*
 * Holds the operations on the world root that touch more than one member. The site methods keep
 * the sets of sites under research and researched in step with the listed towns, and report
 * changes through the marker index's change word, while the state flags report through the world's
 * own. The price curve lives twice, as floats here and as bits in the marker index, and the two
 * are copied across at set-up and on setting. destroyContents() empties the lists record by
 * record, letting each record drop its links first.
 */
#include "database/World/World.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/Events/Event.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/Trader.h"

#include <algorithm>
#include <bit>

namespace Database {

namespace {

std::uint32_t clampSetting(std::uint32_t value) { return std::min(value, World::kMaxSetting); }

// Each record of the list as it was (the operation may take it out of the list), then the
// list released and emptied.
template <class T, class F>
void releaseEach(RecordArray<T>& list, F&& takeApart)
{
    const RecordArray<T> held = list;
    for (const Core::RefPtr<T>& record : held) {
        if (record) {
            takeApart(*record);
        }
    }
    list.clear();
}

} // namespace

// Defined here, where the record types are included, because the header only declares them.
World::World() = default;
World::~World() = default;

void World::initializeSettings(const RowTable& towns, const TownMarkerIndex::FiveValues& worldValues,
                               std::uint32_t difficulty, std::uint8_t campaignStage, std::uint32_t activity,
                               bool randomProduction)
{
    m_markerIndex.initialize(towns, worldValues);
    m_cells.clear();
    m_campaignStage = campaignStage;
    if (campaignStage == 1) {
        m_settingsFlags |= kCampaignFlag;
    }
    if (randomProduction) {
        m_settingsFlags |= kRandomProductionFlag;
    }
    // Difficulty 2 gives 2 << 1 = 4 and activity 1 gives 1 << 3 = 8, so together they add 12 to
    // the flags.
    m_settingsFlags |= (clampSetting(difficulty) << kDifficultyShift) & 0x7;
    m_settingsFlags |= (clampSetting(activity) << kActivityShift) & 0x1F;
    // Has to follow the marker index's set-up, since it reads the five values from there.
    readPriceCurve();
}

void World::setDefaultPriceCurve(const std::array<float, 5>& curve)
{
    m_defaultPriceCurve = curve;
    TownMarkerIndex::FiveValues bits{};
    // The bits are kept, not the rounded number: a factor of 1.0 is stored as 0x3F800000.
    std::transform(curve.begin(), curve.end(), bits.begin(), [](float factor) { return std::bit_cast<std::uint32_t>(factor); });
    m_markerIndex.setFiveValues(bits);
}

void World::readPriceCurve()
{
    const TownMarkerIndex::FiveValues& bits = m_markerIndex.fiveValues();
    // One value other than zero is enough for all five to be taken; otherwise the curve in place
    // stays.
    if (std::all_of(bits.begin(), bits.end(), [](std::uint32_t value) { return value == 0; })) {
        return;
    }
    std::transform(bits.begin(), bits.end(), m_defaultPriceCurve.begin(),
                   [](std::uint32_t value) { return std::bit_cast<float>(value); });
}

void World::addTown(Town* town)
{
    if (town == nullptr || contains(m_towns, town)) {
        return;
    }
    m_towns.emplace_back(town);
    // Grows together with the town list to keep one word per town, which is why a refused town
    // must return before this point.
    m_missions.townWords.push_back(0);
    // A site with a town is no longer open to research, so it leaves both sets; both change bits
    // are raised whether or not it was in them.
    m_researchSites.clear(town->index);
    m_researchedSites.clear(town->index);
    m_markerIndex.markChanged(kResearchSitesChanged | kResearchedSitesChanged);
}

bool World::occupiedByTown(std::uint32_t site) const
{
    return std::any_of(m_towns.begin(), m_towns.end(),
                       [site](const Core::RefPtr<Town>& town) { return town && town->index == site; });
}

void World::markSiteForResearch(std::uint32_t site)
{
    if (site >= kNoSite || occupiedByTown(site)) {
        return;
    }
    // From siteCount() up to 254 no site joins the set, but the change bit is still raised.
    if (site >= TownSiteSet::siteCount()) {
        m_markerIndex.markChanged(kResearchSitesChanged);
        return;
    }
    // A researched site does not go back under research here.
    if (m_researchedSites.contains(site)) {
        return;
    }
    m_researchSites.set(site);
    m_markerIndex.markChanged(kResearchSitesChanged);
}

void World::unmarkSiteForResearch(std::uint32_t site)
{
    if (site < kNoSite && m_researchSites.clear(site)) {
        m_markerIndex.markChanged(kResearchSitesChanged);
    }
}

void World::completeSiteResearch(std::uint32_t site)
{
    if (site >= kNoSite) {
        return;
    }
    // Research on the site ends before the checks below, so a site that a town has taken meanwhile
    // still leaves this set without joining the researched ones.
    if (m_researchSites.clear(site)) {
        m_markerIndex.markChanged(kResearchSitesChanged);
    }
    if (occupiedByTown(site) || site >= TownSiteSet::siteCount() || m_researchedSites.contains(site)) {
        return;
    }
    m_researchedSites.set(site);
    m_markerIndex.markChanged(kResearchedSitesChanged);
}

// Takes the set as given: sites that are occupied or already researched are not filtered out,
// unlike in markSiteForResearch().
void World::replaceResearchSites(const TownSiteSet& sites)
{
    m_researchSites.replaceAllWords(sites);
    m_markerIndex.markChanged(kResearchSitesChanged);
}

void World::addThirdSite(std::uint8_t site)
{
    m_thirdSites.setUnchecked(site);
    m_markerIndex.markChanged(kThirdSitesChanged);
}

bool World::raiseStateFlag(std::uint16_t flag)
{
    // With several bits in flag, all must be set already for this to be a no-op: 0x20 set and 0x21
    // asked still raises the missing 0x1.
    if ((m_research.valueC & flag) == flag) {
        return false;
    }
    m_research.valueC = static_cast<std::uint16_t>(m_research.valueC | flag);
    markChanged(kChangeStateFlags);
    return true;
}

void World::addPlayTime(float seconds)
{
    // The fraction is cut per call, so 2.7 adds 2; NaN fails the comparison and adds nothing.
    if (seconds > 0.0f) {
        m_playTime += static_cast<std::uint32_t>(seconds);
    }
}

void World::destroyContents()
{
    // Keeps the world alive to the end of the method, even if the records taken apart below drop
    // the last other references to it.
    const Core::RefPtr<World> self(this);
    m_specialRecord.reset();
    releaseEach(m_sovereigns, [](Sovereign& sovereign) { sovereign.releaseContents(); });
    releaseEach(m_flotsam, [](Flotsam& flotsam) { flotsam.unlinkFromSeaMap(); });
    releaseEach(m_ports, [](Port& port) { port.dropReferences(); });
    releaseEach(m_storms, [](Storm& storm) { storm.unlinkFromSeaMap(); });
    releaseEach(m_traders, [](Trader& trader) { trader.destroyContents(); });
    for (RecordArray<Trader>& traders : m_pirates.traders) {
        releaseEach(traders, [](Trader& trader) { trader.destroyContents(); });
    }
    releaseEach(m_pirates.hideouts, [](Hideout& hideout) { hideout.detachAll(); });
    releaseEach(m_towns, [](Town& town) { town.destroyContents(); });
    releaseEach(m_seaBattles, [](SeaBattle& battle) { battle.dissolve(); });
    releaseEach(m_trekBattles, [](TrekBattle& battle) { battle.release(); });
    // Events only let go of what they hold; unlike the lists above, this one keeps its entries.
    for (const Core::RefPtr<Event>& event : m_worldEvents) {
        if (event) {
            event->releaseHeldRecords();
        }
    }
    for (RecordArray<Mission>* missions : {&m_missions.missions, &m_missions.finishedMissions}) {
        releaseEach(*missions, [](Mission& mission) { mission.releaseReferences(); });
    }
    m_missions.townWords.clear();
    for (NameUsage::Region& region : m_nameUsage.regions) {
        region.firstNames.clear();
        region.familyNames.clear();
        region.convoyNames.clear();
    }
    m_nameUsage.extra.clear();
    m_chronicle.entries.clear();
    m_cells.clear();
}

void World::addChronicleEntry(const ChronicleEntry& entry) { m_chronicle.add(entry); }

void World::pruneChronicle(std::span<const std::uint32_t> lifetimes, std::uint32_t now)
{
    m_chronicle.prune(lifetimes, now);
}

void World::resetNameUsage(const std::array<NameUsage::Counts, NameUsage::kRegionCount>& counts, std::uint32_t extra)
{
    m_nameUsage.reset(counts, extra);
}

NameBytes World::useName(std::uint32_t region, std::uint32_t firstName, std::uint32_t familyName)
{
    return m_nameUsage.use(region, firstName, familyName);
}

} // namespace Database
