#include "client/Interim/ViewMgr.h"

#include "client/Interim/CallLog.h"

namespace Client {

void ViewMgr::setGameViews(bool create)
{
    Interim::logCall(create ? "ViewMgr::setGameViews(1)" : "ViewMgr::setGameViews(0)");
}

void ViewMgr::enterNoSimView() { Interim::logCall("ViewMgr::enterNoSimView"); }
void ViewMgr::enterSeaMapView() { Interim::logCall("ViewMgr::enterSeaMapView"); }
void ViewMgr::enterTownView() { Interim::logCall("ViewMgr::enterTownView"); }
void ViewMgr::enterSeaBattleView() { Interim::logCall("ViewMgr::enterSeaBattleView"); }
void ViewMgr::showTown(Database::Town*) { Interim::logCall("ViewMgr::showTown"); }
void ViewMgr::reset() { Interim::logCall("ViewMgr::reset"); }

} // namespace Client
