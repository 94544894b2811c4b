/*
 * Builds a town record with no goods, its three names sharing one interned empty string from the
 * start.
 */
#include "shared/Data/Files/TownData.h"

#include "core/StringDatabase.h"

namespace Shared {

TownData::TownData()
{
    productionGoods.fill(kNoGood);
    landNeighbours.updateEmpty();
    const char* empty = Core::StringDatabase::instance()->intern("");
    symbolAsset = empty;
    terrainAsset = empty;
    parameterSet = empty;
}

} // namespace Shared
