/*
 * Answers the university screen from the world's research record and the rules' science table, and
 * turns its clicks into queued actions. The screen names a science by branch and level, while the
 * record and the actions use its index in the science table; startResearch and fillBranch
 * translate between the two. The same index selects the science's entry in remainingValues, where
 * a value above zero means work is left. Nothing is cached here, so a call sees the state of the
 * moment, and starting or stopping pushes a request without touching the world.
 */
#include "client/Ui/UiProxyUniversity.h"

#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Ui/NameTexts.h"
#include "database/Events/Event.h"
#include "database/Events/EventTownElection.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/Research.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

constexpr std::uint8_t kUniversityType = Database::BuildingType::kTownSchool;
// The first science of this branch founds a town: it stays open while a site is free.
constexpr std::uint32_t kSiteBranch = 1;
constexpr std::uint32_t kSiteLevel = 1;

// The pattern must hold two %u, for the branch and then the level. An id longer than 63 characters
// would be cut off and so name another text.
Core::WideString scienceText(const char* pattern, std::uint32_t branch, std::uint32_t level)
{
    char id[64];
    std::snprintf(id, sizeof id, pattern, static_cast<unsigned>(branch), static_cast<unsigned>(level));
    return Core::fromTextId(id);
}

// A science counts as done once its remaining value is no longer above zero. A negative or too
// large index gives false, so callers may pass a prerequisite unchecked.
bool researched(const Database::Research& research, std::int32_t science)
{
    return science >= 0 && static_cast<std::size_t>(science) < research.remainingValues.size() &&
           !(research.remainingValues[static_cast<std::size_t>(science)] > 0.0f);
}

} // namespace

// Merges the sites being researched, the sites already researched and the sites of the world's
// towns into one set, then looks for the first site outside it. With no sites at all the answer is
// false.
bool hasFreeTownSite(const Database::World& world)
{
    const std::uint32_t sites = Database::TownSiteSet::siteCount();
    if (sites == 0) {
        return false;
    }
    Database::TownSiteSet taken;
    taken.mergeWords(world.researchSites());
    taken.mergeWords(world.researchedSites());
    taken.addWorldTowns(world);
    for (std::uint32_t site = 0; site < sites; ++site) {
        if (!taken.contains(site)) {
            return true;
        }
    }
    return false;
}

void UiProxyUniversity::setOpen(bool open)
{
    if (open) {
        openInterior();
    } else {
        closeInterior();
    }
}

// The action wants the index in the science table, so the table is searched for the pair; the
// first match is sent and an unknown pair sends nothing. Whether the player may start is not
// tested here.
void UiProxyUniversity::startResearch(std::uint32_t branch, std::uint32_t level)
{
    const Shared::DataMgr* data = rules();
    SendActionQueue* queue = sendQueue();
    if (data == nullptr || queue == nullptr) {
        return;
    }
    const auto& sciences = data->gameRules.science;
    for (std::size_t i = 0; i < sciences.size(); ++i) {
        if (sciences[i].group == branch && sciences[i].index == level) {
            // The index travels as a single byte, so a science must sit below 256 in the table to
            // be named correctly.
            queue->push(new ActionRequestResearch(player(), town(), static_cast<std::uint8_t>(i), true));
            return;
        }
    }
}

void UiProxyUniversity::askCancelResearch() { openDialog(kCancelDialog); }

// Sends the same action as startResearch with the last argument false, naming whatever science is
// current at this moment.
void UiProxyUniversity::cancelResearch()
{
    const Database::World* shown = world();
    SendActionQueue* queue = sendQueue();
    if (shown != nullptr && queue != nullptr) {
        queue->push(new ActionRequestResearch(player(), town(), shown->research().currentIndex, false));
    }
}

// World must not be null here; researchState and runningState both test it before they call. A
// current index alone is not enough, the research must also not be idle.
bool UiProxyUniversity::researchRuns() const
{
    const Database::Research& research = world()->research();
    return research.currentIndex != Database::Research::kNone && !research.isIdle();
}

// The order of the tests decides the answer: a player who is not mayor gets 2 even while a
// research runs, and 4 is reached only when no remaining value is above zero.
std::int32_t UiProxyUniversity::researchState() const
{
    const Database::World* shown = world();
    if (town() == nullptr || player() == nullptr || shown == nullptr) {
        return 0;
    }
    if (!playerIsMayor()) {
        return 2;
    }
    if (researchRuns()) {
        return 3;
    }
    const auto& remaining = shown->research().remainingValues;
    return std::any_of(remaining.begin(), remaining.end(), [](float value) { return value > 0.0f; }) ? 1 : 4;
}

std::int32_t UiProxyUniversity::runningState() const
{
    if (town() == nullptr || player() == nullptr || world() == nullptr) {
        return 0;
    }
    if (!playerIsMayor()) {
        return 2;
    }
    return researchRuns() ? 1 : 3;
}

// Branches count from 0, so the result is the highest group plus one. Groups 0, 1 and 3 give 4,
// and fillBranch then returns false for the empty branch 2.
std::uint32_t UiProxyUniversity::branchCount() const
{
    const Shared::DataMgr* data = rules();
    if (data == nullptr || data->gameRules.science.empty()) {
        return 0;
    }
    std::uint32_t highest = 0;
    for (const auto& science : data->gameRules.science) {
        highest = std::max<std::uint32_t>(highest, science.group);
    }
    return highest + 1;
}

UniversityInfo UiProxyUniversity::universityInfo() const
{
    UniversityInfo info;
    const Database::World* shown = world();
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (shown == nullptr || current == nullptr) {
        return info;
    }
    const Shared::NameMgr* names = namesOf(m_client);
    info.founded.fromStep(0);
    bool found = false;
    // Offices with an owner are searched first, and that owner is the founder. The loops run on
    // after a match, so with several universities the last one found gives the names.
    for (const auto& office : current->offices) {
        if (!office || !office->owner) {
            continue;
        }
        for (const auto& building : office->buildings) {
            if (building && building->type == kUniversityType && building->state() > 0) {
                info.founded.fromStep(0);
                traderFirstNameText(names, office->owner.get(), info.founderFirstName);
                traderLastNameText(names, office->owner.get(), info.founderLastName);
                found = true;
            }
        }
    }
    // A university among the town's own buildings counts only when no office has one. The names
    // then come from the town's election candidate 0, whose three name bytes form the seed.
    if (!found) {
        for (const auto& building : current->buildings) {
            if (building && building->type == kUniversityType && building->state() > 0) {
                info.founded.fromStep(0);
                const Database::Town::Candidate founder = current->getElectionCandidate(0);
                const Database::NameBytes bytes{founder.nameBytes[0], founder.nameBytes[1], founder.nameBytes[2]};
                firstNameText(names, nameSeedOf(bytes), info.founderFirstName);
                lastNameText(names, nameSeedOf(bytes), info.founderLastName);
            }
        }
    }
    const Database::Research& research = shown->research();
    info.level = research.level;
    info.speed = static_cast<std::int32_t>(research.levelRoot);
    const std::size_t science = research.currentIndex;
    // Both tables must contain the index before either is read. Otherwise running stays false,
    // while level and speed above are already filled.
    if (data != nullptr && science < data->gameRules.science.size() && science < research.remainingValues.size() &&
        research.remainingValues[science] > 0.0f) {
        const Shared::ScienceEntry& entry = data->gameRules.science[science];
        info.running = true;
        info.playerIsMayor = playerIsMayor();
        info.cost = entry.value;
        // The remaining value loses its fraction before the subtraction: with a cost of 100 and
        // 40.6 left, progress is 60.
        info.progress = entry.value - static_cast<std::int32_t>(research.remainingValues[science]);
        info.scienceName = scienceText("ID_GUI_UNIVERSITY_SCIENC_%u_%u_NAME", entry.group, entry.index);
        info.scienceInfo = scienceText("ID_GUI_UNIVERSITY_SCIENC_%u_%u_INFO", entry.group, entry.index);
    }
    return info;
}

// Gives false when the rules are missing or the branch has no science; the rows are then empty and
// the name keeps its old value, but mayStart is set.
bool UiProxyUniversity::fillBranch(std::uint32_t branch, ScienceBranch& record) const
{
    record.rows.clear();
    const Database::World* shown = world();
    const Shared::DataMgr* data = rules();
    const Database::Research* research = shown != nullptr ? &shown->research() : nullptr;
    record.mayStart = research != nullptr && research->isIdle() && playerIsMayor();
    if (data == nullptr) {
        return false;
    }
    const bool freeSite = shown != nullptr && hasFreeTownSite(*shown);
    const float speed = research != nullptr ? research->levelRoot : 0.0f;
    bool made = false;
    const auto& sciences = data->gameRules.science;
    for (std::size_t i = 0; i < sciences.size(); ++i) {
        const Shared::ScienceEntry& entry = sciences[i];
        if (entry.group != branch) {
            continue;
        }
        // Rows are placed by level, whatever the table's order. A level that the table skips keeps
        // the defaults of ScienceRow, so it shows as locked and without links. The resize must
        // come before the reference to the row is taken, as it may move the rows.
        if (record.rows.size() <= entry.index) {
            record.rows.resize(entry.index + 1u);
        }
        made = true;
        ScienceRow& row = record.rows[entry.index];
        row.name = scienceText("ID_GUI_UNIVERSITY_SCIENC_%u_%u_NAME", entry.group, entry.index);
        row.info = scienceText("ID_GUI_UNIVERSITY_SCIENC_%u_%u_INFO", entry.group, entry.index);
        row.cost = entry.value;
        // Adding 0.5 rounds to the nearest day: a cost of 100 at speed 1.5 gives 67. Without a
        // positive speed the cost itself is shown, which also avoids a division by zero.
        row.days = speed > 0.0f ? static_cast<std::int32_t>(static_cast<float>(entry.value) / speed + 0.5f) : entry.value;
        // A link may point only to a lower level of the same branch; anything else becomes -1, no
        // link.
        const auto link = [&entry](std::int8_t level) {
            return level >= 0 && level < entry.index ? std::int32_t{level} : -1;
        };
        row.linkA = link(entry.prerequisiteInGroup[0]);
        row.linkB = link(entry.prerequisiteInGroup[1]);
        const bool siteScience = branch == kSiteBranch && entry.index == kSiteLevel;
        const auto own = static_cast<std::int32_t>(i);
        if (research == nullptr || i >= research->remainingValues.size()) {
            row.state = ScienceRow::kLocked;
        } else if (research->remainingValues[i] > 0.0f) {
            if (i == research->currentIndex) {
                row.state = ScienceRow::kInProgress;
            } else if (siteScience) {
                row.state = freeSite ? ScienceRow::kAvailable : ScienceRow::kResearched;
            } else {
                const std::int32_t a = entry.prerequisite[0];
                const std::int32_t b = entry.prerequisite[1];
                // A first prerequisite that is negative or does not lie before this science in the
                // table counts as none, and the science is open.
                const bool noA = a < 0 || a >= own;
                row.state = noA || researched(*research, a) ? ScienceRow::kAvailable : ScienceRow::kLocked;
                // The second prerequisite is an alternative: if a is unfinished but b is
                // researched, the science is available. An absent b opens nothing by itself.
                if (b >= 0 && b < own && researched(*research, b)) {
                    row.state = ScienceRow::kAvailable;
                }
            }
        } else {
            // The site science returns to available after it is finished, as long as a free site
            // is left.
            row.state = siteScience && freeSite ? ScienceRow::kAvailable : ScienceRow::kResearched;
        }
    }
    if (!made) {
        return false;
    }
    char id[48];
    std::snprintf(id, sizeof id, "ID_GUI_UNIVERSITY_SCIENCE_%u_NAME", static_cast<unsigned>(branch));
    record.name = Core::fromTextId(id);
    return true;
}

} // namespace Client
