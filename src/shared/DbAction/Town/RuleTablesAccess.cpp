/*
 * Asks for the DataMgr instance on each call, so the answer follows what is installed at that
 * moment.
 */
#include "shared/DbAction/Town/RuleTablesAccess.h"

#include "shared/Data/Files/DataMgr.h"

namespace Shared {

const TownMapData& townMapTables()
{
    // Static, because the returned reference must outlive the call.
    static const TownMapData kEmpty;
    const DataMgr* data = DataMgr::instance();
    return data != nullptr ? data->townMaps : kEmpty;
}

const TradeSystemData& tradeTables()
{
    static const TradeSystemData kEmpty;
    const DataMgr* data = DataMgr::instance();
    return data != nullptr ? data->tradeSystem : kEmpty;
}

} // namespace Shared
