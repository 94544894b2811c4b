/*
 * Allocates a table's zeroed storage, turning allocation failure into an empty result.
 */
#include "l10n/TableData.h"

#include <new>
#include <stdexcept>

namespace NL10nIntern {

std::optional<TableData> TableData::allocate(std::size_t bytes)
{
    TableData data;
    try {
        // 5 bytes take 2 + 1 + 1 = 4 units: three for data, one zero.
        data.m_units.assign(bytes / 2 + 1 + bytes % 2, u'\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    data.m_bytes = bytes;
    return data;
}

} // namespace NL10nIntern
