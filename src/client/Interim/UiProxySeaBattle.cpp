#include "client/Interim/UiProxySeaBattle.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"

namespace Client {

// Each stands for the sea-battle screens' own work.
void UiProxySeaBattle::endBattle() { Interim::logCall("UiProxySeaBattle::endBattle"); }

void UiProxySeaBattle::offerBattle(Database::SeaBattle* battle)
{
    Interim::logCall("UiProxySeaBattle::offerBattle(" + Interim::idText(battle) + ")");
}

void UiProxySeaBattle::selectShip(Database::SeaBattleShip* ship)
{
    Interim::logCall("UiProxySeaBattle::selectShip(" + Interim::idText(ship) + ")");
}

void UiProxySeaBattle::refresh() { Interim::logCall("UiProxySeaBattle::refresh"); }

} // namespace Client
