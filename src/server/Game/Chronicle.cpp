#include "server/Game/Chronicle.h"

#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownRules.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace Server {

namespace DbAccess {

namespace {

constexpr std::uint8_t kChronicleKind = 62;
constexpr std::uint8_t kEndsHere = 6;
constexpr std::uint8_t kWarElderman = 10;
constexpr std::uint8_t kFirstRegionTarget = 100;
constexpr std::uint8_t kFirstNoTown = 108;

constexpr std::uint8_t kChronicleSnowstorm = 19;
// A famine the history prolongs runs its counter from the top.
constexpr std::uint8_t kFamineCounterFull = Database::TownStatus::kCounterAMax;
// The share of each place's workers, in percent, that the history's hard times leave at work.
constexpr std::uint32_t kHardTimesShare = 70;

// The history's snow: a snowstorm stays one, the easiest level gets snow, the others a snowstorm
// with its chronicle line.
void letItSnow(RuleContext& context, Database::Town& town, std::uint32_t until)
{
    if (town.status.statusType == kWeatherSnowstorm) {
        town.setStatusType(kWeatherSnowstorm, until);
        return;
    }
    Database::World* world = town.getWorld();
    if (world == nullptr || world->difficulty() == 0) {
        town.setStatusType(kWeatherSnow, until);
        return;
    }
    writeChronicle(context, world, kChronicleSnowstorm, 0, 0, town.index);
    town.setStatusType(kWeatherSnowstorm, until);
}

// A famine in the town runs on as if it had just begun; a town without one is spared.
void prolongFamine(Database::Town& town)
{
    Database::TownStatus& status = town.status;
    if ((status.flagWord & Database::TownStatus::kPressureFlag) == 0) {
        return;
    }
    status.counterA = kFamineCounterFull;
    status.changeWord |= Database::TownStatus::kFlagsChanged;
}

// The hold of the sovereign of the town's region becomes the value.
void setRegionValue(Database::Town& town, float value)
{
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& sovereign : world->sovereigns()) {
        if (sovereign && sovereign->region() == town.region) {
            if (sovereign->ratio() != value) {
                sovereign->setRatio(value);
            }
            return;
        }
    }
}

// Hard times: every place of the town's offices keeps 70 in a hundred of its workers, the others
// leave the town for good; then the places may employ as many as before, and the town's idle
// people are as many as they were.
void redistributeCitizensAt70(RuleContext& context, Database::Town& town)
{
    using Database::OfficeSettings;
    std::vector<std::pair<Core::RefPtr<Database::Office>, std::array<std::uint8_t, OfficeSettings::kSlotCount>>>
        saved;
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        OfficeSettings& settings = office->settings;
        saved.emplace_back(office, settings.efficiency);
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t capacity = settings.workerMax[slot];
            if (capacity == 0) {
                continue;
            }
            // A place staffed beyond its capacity still counts as fully efficient at most.
            const std::uint32_t percent = std::min<std::uint32_t>(settings.worker[slot] * kHardTimesShare / capacity,
                                                                  OfficeSettings::kFullEfficiency);
            settings.setEfficiency(slot, static_cast<std::uint8_t>(percent));
        }
    }
    Database::TradeContainer* market = town.market();
    const std::uint32_t idle = market != nullptr ? market->sailors() : 0;
    // At the lowered rates no place has room: the workers above them are laid off, nobody is hired.
    assignTownWorkers(context, town, false);
    for (const auto& [office, efficiency] : saved) {
        for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
            office->settings.setEfficiency(slot, efficiency[slot]);
        }
    }
    if (market != nullptr) {
        market->setSailors(idle);
    }
}

} // namespace

void runChronicleEntry(ServerData& server, std::int32_t row)
{
    Database::World* world = server.simulation().world();
    const auto& rows = server.rules().chronicle.entries;
    if (world == nullptr || row < 0 || row >= static_cast<std::int32_t>(rows.size()) ||
        world->campaignStage() >= Simulation::kNoHistoryStage) {
        return;
    }
    const Shared::ChronicleEntry& entry = rows[static_cast<std::size_t>(row)];
    if ((entry.campaignMask >> world->campaignStage() & 1) == 0) {
        return;
    }
    // In the chronicle before the row's own actions.
    writeChronicle(server.context(), world, kChronicleKind, static_cast<std::uint32_t>(row), 0, entry.video);
    if (entry.action == kEndsHere) {
        return;
    }
    if (entry.action == kWarElderman) {
        triggerWarEldermanEvent(server);
        return;
    }
    const std::vector<Core::RefPtr<Database::Town>> towns(world->towns().begin(), world->towns().end());
    for (const auto& town : towns) {
        const bool chosen = entry.info >= kFirstNoTown         ? false
                            : entry.info >= kFirstRegionTarget ? town->region == entry.info - kFirstRegionTarget
                                                               : town->index == entry.info;
        if (chosen) {
            applyChronicleAction(row, server, *town);
            if (entry.info < kFirstRegionTarget) {
                return;
            }
        }
    }
}

void applyChronicleAction(std::int32_t row, ServerData& server, Database::Town& town)
{
    const Shared::ChronicleEntry& entry = server.rules().chronicle.entries[static_cast<std::size_t>(row)];
    // How long the weather the history brings lasts: to the end of the season at most.
    const auto until = [&] {
        const std::uint32_t r = server.random().nextUInt32();
        const std::uint32_t now = server.simulation().currentStep();
        const std::uint32_t seasonEnd = town.status.valueB;
        return std::min(seasonEnd, now + 2560 + 256 * (r % 11));
    };
    switch (entry.action) {
    case 0: startTownPlague(server, town); break;
    case 1: letItSnow(server.context(), town, until()); break;
    case 2: prolongFamine(town); break;
    case 3: startTownRats(server, town); break;
    case 4: setTownWeather(server.context(), town, kWeatherDrought, until()); break;
    case 5: startTownFire(server, town, nullptr); break;
    case 7: setRegionValue(town, 0.0f); break;
    case 8: setRegionValue(town, 1.0f); break;
    case 9: redistributeCitizensAt70(server.context(), town); break;
    default: break;
    }
}

} // namespace DbAccess

} // namespace Server
