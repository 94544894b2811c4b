#include "app/RuleTables.h"

#include "app/CoreSession.h"
#include "core/Report.h"
#include "core/Vfs/GenericManager.h"
#include "database/RuleValues.h"
#include "platform/os/Clock.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/BinaryFileNodes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"
#include "shared/SharedTypes.h"

#include <algorithm>

namespace App {

namespace {
// The longest wait for a read to end before the loads are stepped anyway.
constexpr std::uint32_t kMaxReadWaitMs = 50;
} // namespace

void RuleTables::initialize()
{
    Shared::createBinaryFileNodes();
    Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
}

const Shared::DataMgr* RuleTables::load(CoreSession& session, int maxFrames)
{
    const Core::GenericManager* const manager = Core::GenericManager::instance();
    const Shared::DataMgr* tables = nullptr;
    bool seaMap = false;
    for (int frame = 0; frame < maxFrames; ++frame) {
        // Reads ending from here on are finished by this frame or wake the wait below.
        const std::uint64_t seen = manager != nullptr ? manager->endedReads() : 0;
        session.frame();
        // The step that reads a cache in reports the load done at the next call: both in one frame.
        if (tables == nullptr && (Shared::DataMgr::load() || Shared::DataMgr::load())) {
            // The tables the load made: from here on they are handed on, not looked up.
            tables = Shared::DataMgr::instance();
            Database::RuleValues::install(tables);
        }
        seaMap = seaMap || Shared::NavMap::load() || Shared::NavMap::load();
        if (tables != nullptr && seaMap) {
            return tables;
        }
        // Every step of the loads waits for a read: the next frame is due when one ends.
        if (manager != nullptr) {
            manager->waitForEndedReads(seen, kMaxReadWaitMs);
        } else {
            os::sleepMs(kMaxReadWaitMs);
        }
    }
    return nullptr;
}

std::size_t RuleTables::townCount(const Shared::DataMgr& tables) { return tables.towns.size(); }

const Shared::NavMap& RuleTables::navMap()
{
    const Shared::NavMap* map = Shared::NavMap::instance();
    if (map == nullptr) {
        CORE_ERROR(Shared::NavMap::kErrorCode, "App::RuleTables::navMap", "the navigation map does not exist");
    }
    return *map;
}

std::size_t RuleTables::seaNodeCount()
{
    const Shared::NavMap* map = Shared::NavMap::instance();
    return map != nullptr ? map->nodes.size() : 0;
}

void RuleTables::shutdown() { Shared::NavMap::reset(); }

std::size_t RuleTables::goodsCount(const Shared::DataMgr& tables)
{
    const auto& prices = tables.goodsPrices.standardPrices;
    const auto priced = std::count_if(prices.begin(), prices.end(), [](std::int16_t price) { return price != 0; });
    return static_cast<std::size_t>(priced);
}

} // namespace App
