#include "app/RuleTables.h"

#include "app/CoreSession.h"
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
constexpr std::uint32_t kFrameSleepMs = 1;
}

void RuleTables::initialize()
{
    Shared::createBinaryFileNodes();
    Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
}

bool RuleTables::load(CoreSession& session, int maxFrames)
{
    bool tables = false;
    bool seaMap = false;
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (!tables && Shared::DataMgr::load()) {
            tables = true;
            Database::RuleValues::install(Shared::DataMgr::instance());
        }
        seaMap = seaMap || Shared::NavMap::load();
        if (tables && seaMap) {
            return true;
        }
        session.frame();
        os::sleepMs(kFrameSleepMs);
    }
    return false;
}

std::size_t RuleTables::townCount()
{
    const Shared::DataMgr* data = Shared::DataMgr::instance();
    return data != nullptr ? data->towns.size() : 0;
}

std::size_t RuleTables::seaNodeCount()
{
    const Shared::NavMap* map = Shared::NavMap::instance();
    return map != nullptr ? map->nodes.size() : 0;
}

void RuleTables::shutdown() { Shared::NavMap::reset(); }

std::size_t RuleTables::goodsCount()
{
    const Shared::DataMgr* data = Shared::DataMgr::instance();
    if (data == nullptr) {
        return 0;
    }
    const auto& prices = data->goodsPrices.standardPrices;
    const auto priced = std::count_if(prices.begin(), prices.end(), [](std::int16_t price) { return price != 0; });
    return static_cast<std::size_t>(priced);
}

} // namespace App
