/*
 * Keeps the UI's towns in the order they were added, without nulls or duplicates, and logs each
 * call that changes or refreshes them.
 */
#include "client/Interim/UiProxyTownList.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"

#include <algorithm>

namespace Client {

void UiProxyTownList::addTown(Database::Town* town)
{
    Interim::logCall("UiProxyTownList::addTown(" + Interim::idText(town) + ")");
    // The call is logged before this check, so a null or repeated town still shows in the log.
    if (town == nullptr || std::find(m_towns.begin(), m_towns.end(), town) != m_towns.end()) {
        return;
    }
    m_towns.emplace_back(town);
}

// Stands for the list screen refilling its rows.
void UiProxyTownList::refresh() { Interim::logCall("UiProxyTownList::refresh"); }

void UiProxyTownList::resetGame()
{
    Interim::logCall("UiProxyTownList::resetGame");
    m_towns.clear();
}

void UiProxyTownList::reset()
{
    Interim::logCall("UiProxyTownList::reset");
    m_client = nullptr;
    m_towns.clear();
}

} // namespace Client
