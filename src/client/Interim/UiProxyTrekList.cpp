#include "client/Interim/UiProxyTrekList.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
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

} // namespace Client
