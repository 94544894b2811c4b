/*
 * Tells whether a key stands in a given table row, by a linear search through that row.
 */
#include "database/TownMap/RowTable.h"

#include <algorithm>

namespace Database {

bool RowTable::findInRow(std::size_t row, std::uint32_t key) const
{
    if (row >= rows.size()) {
        return false;
    }
    const auto& keys = rows[row].keys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace Database
