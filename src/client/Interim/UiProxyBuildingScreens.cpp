/*
 * Logs the calls made on the building screens' proxies and keeps only their small state: the
 * client, an open flag or a held building, and the town hall's information record.
 */
#include "client/Interim/UiProxyBuildingScreens.h"

#include "client/Interim/CallLog.h"

namespace Client {

namespace Interim {

void logProxyCall(const char* proxy, const std::string& operation) { logCall(std::string(proxy) + "::" + operation); }

} // namespace Interim

// The argument only reaches the log; the screen counts as closed either way.
void UiProxyTownhall::close(bool open)
{
    Interim::logProxyCall("UiProxyTownhall", open ? "close(1)" : "close(0)");
    m_open = false;
}

void UiProxyTownhall::resetInfo()
{
    for (InfoRow& row : m_info.rows) {
        row.records.clear();
        for (auto& list : row.lists) {
            list.clear();
            list.shrink_to_fit();
        }
    }
    m_info.rows.clear();
    // Texts and flags are fixed-size arrays, so their elements are overwritten, while the rows are
    // removed.
    for (Core::WideString& text : m_info.texts) {
        text = Core::WideString(u"ID_INVALID");
    }
    m_info.value = 0;
    m_info.flags.fill(0);
}

void UiProxyTower::close(bool open)
{
    Interim::logProxyCall("UiProxyTower", open ? "close(1)" : "close(0)");
}

void UiProxyCartDepot::reset()
{
    Interim::logProxyCall("UiProxyCartDepot", "reset");
    m_client = nullptr;
}

// Answers to dialogs, ahead of their proxies.
void UiProxyTower::demolishTower() { Interim::logCall("UiProxyTower::demolishTower"); }
void UiProxyTower::openWindow(Database::Building* tower)
{
    Interim::logCall("UiProxyTower::openWindow");
    // A second tower does not replace the first: the call is logged, but the held one stays until
    // setBuilding or setClient changes it.
    if (!m_building) {
        m_building = tower;
    }
}
void UiProxyCartDepot::sendBuildCart() { Interim::logCall("UiProxyCartDepot::sendBuildCart"); }
void UiProxyCartDepot::sendCancelBuildCart() { Interim::logCall("UiProxyCartDepot::sendCancelBuildCart"); }
void UiProxyCartDepot::sendDisassembleCart() { Interim::logCall("UiProxyCartDepot::sendDisassembleCart"); }

} // namespace Client
