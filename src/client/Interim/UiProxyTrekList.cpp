#include "client/Interim/UiProxyTrekList.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "client/ClientData.h"
#include "client/State/StateMgr.h"
#include "database/Towns/Town.h"
#include "database/Fleet/Trek.h"

#include <string>

namespace Client {

// Each stands for the proxy's work on its rows.
void UiProxyTrekList::addTrekRow(Database::Trek* trek)
{
    Interim::logCall("UiProxyTrekList::addTrekRow(" + Interim::idText(trek) + ")");
}

void UiProxyTrekList::removeTrekRow(std::uint32_t trekId)
{
    Interim::logCall("UiProxyTrekList::removeTrekRow(" + std::to_string(trekId) + ")");
}

void UiProxyTrekList::refreshTrekRow(Database::Trek* trek)
{
    Interim::logCall("UiProxyTrekList::refreshTrekRow(" + Interim::idText(trek) + ")");
}

void UiProxyTrekList::rebuildRows() { Interim::logCall("UiProxyTrekList::rebuildRows"); }
void UiProxyTrekList::clearRows() { Interim::logCall("UiProxyTrekList::clearRows"); }

void UiProxyTrekList::reset()
{
    Interim::logCall("UiProxyTrekList::reset");
    m_client = nullptr;
}

// Answers to dialogs, ahead of their proxy.
void UiProxyTrekList::disbandSelected() { Interim::logCall("UiProxyTrekList::disbandSelected"); }

// The selection stands for selecting with the camera's move and the list's signals; only the
// state manager's selection is made.
void UiProxyTrekList::selectTrek(Database::Trek* trek)
{
    Interim::logCall("UiProxyTrekList::selectTrek(" + Interim::idText(trek) + ")");
    if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
        states->selectTrek(trek);
    }
}

// What the town-info proxy's clicks ask of the list: a cart train sent to the town, the depot page.
void UiProxyTrekList::sendTrekToTown(Database::Town* town)
{
    Interim::logCall("UiProxyTrekList::sendTrekToTown(" + Interim::idText(town) + ")");
}
void UiProxyTrekList::openDepotPage() { Interim::logCall("UiProxyTrekList::openDepotPage"); }

} // namespace Client
