/*
 * Edits a town's upgrade value and project entries and marks the touched parts in changeWord.
 */
#include "database/Towns/TownUpgradeList.h"

namespace Database {

void TownUpgradeList::addValue(std::uint32_t amount)
{
    if (amount == 0) {
        return;
    }
    value += amount;
    changeWord |= kValueChanged;
}

std::size_t TownUpgradeList::add()
{
    entries.push_back(Entry{});
    const std::size_t i = entries.size() - 1;
    changeWord = static_cast<std::uint16_t>(changeWord | kListChanged | entryBit(i));
    return i;
}

void TownUpgradeList::remove(std::size_t i)
{
    if (i >= entries.size()) {
        return;
    }
    // Order is not kept: removing entry 1 of 4 puts entry 3 in its place and marks bit 32;
    // removing the last marks only the list.
    entries[i] = entries.back();
    entries.pop_back();
    changeWord |= kListChanged;
    if (i < entries.size()) {
        changeWord = static_cast<std::uint16_t>(changeWord | entryBit(i));
    }
}

} // namespace Database
