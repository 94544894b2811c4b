/*
 * Keeps a table of where each ship appears on the screen and steers the current view's follow
 * mode. setShipScreen fills the table and endBattle empties it; the battle, ship and dialog calls
 * are logged.
 */
#include "client/Interim/UiProxySeaBattle.h"

#include "client/ClientData.h"
#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Battles/SeaBattle.h"

#include <string>

namespace Client {

// Each stands for the sea-battle screens' own work.
void UiProxySeaBattle::endBattle()
{
    Interim::logCall("UiProxySeaBattle::endBattle");
    // Table and marked ships hold references to ship records, which are released here; ownShip and
    // the follow mode stay as they are.
    m_shipScreens.clear();
    markedShips = {};
}

void UiProxySeaBattle::offerBattle(Database::SeaBattle* battle)
{
    Interim::logCall("UiProxySeaBattle::offerBattle(" + Interim::idText(battle) + ")");
}

void UiProxySeaBattle::selectShip(Database::SeaBattleShip* ship)
{
    Interim::logCall("UiProxySeaBattle::selectShip(" + Interim::idText(ship) + ")");
}

void UiProxySeaBattle::refresh() { Interim::logCall("UiProxySeaBattle::refresh"); }

void UiProxySeaBattle::setShipScreen(Database::SeaBattleShip* ship, const Render::Vector4& point, float headingDegrees)
{
    for (ShipScreen& entry : m_shipScreens) {
        // Ships are compared by identity, so each has one entry and repeated updates don't
        // lengthen the table.
        if (entry.ship.get() == ship) {
            entry.point = point;
            entry.headingDegrees = headingDegrees;
            return;
        }
    }
    m_shipScreens.push_back({Core::RefPtr<Database::SeaBattleShip>(ship), point, headingDegrees});
}

void UiProxySeaBattle::setFollowMode(bool on)
{
    m_followMode = on;
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (View* view = views != nullptr ? views->currentView() : nullptr) {
        // The ship is read at this moment: a later change of ownShip or of the current view needs
        // another call. Without an own ship, on has the same effect as off.
        view->followRecord(on ? ownShip.get() : nullptr);
    }
}

// Answers to dialogs, ahead of their proxy.
void UiProxySeaBattle::answerAttackImpossible() { Interim::logCall("UiProxySeaBattle::answerAttackImpossible"); }
void UiProxySeaBattle::resultStep() { Interim::logCall("UiProxySeaBattle::resultStep"); }
void UiProxySeaBattle::sendAbort(bool confirmed) { Interim::logCall(std::string("UiProxySeaBattle::sendAbort(") + (confirmed ? "1)" : "0)")); }

} // namespace Client
