/*
 * Logs each view request under its method name and keeps no state, so the calls may come in any
 * order. Only init and soundPosition hand something back: success and the unchanged position.
 */
#include "client/Interim/ViewMgr.h"

#include "client/Interim/CallLog.h"

#include <cstdio>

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

bool ViewMgr::init(ClientContext*)
{
    Interim::logCall("ViewMgr::init");
    return true;
}

void ViewMgr::update(float) { Interim::logCall("ViewMgr::update"); }
void ViewMgr::render() { Interim::logCall("ViewMgr::render"); }
void ViewMgr::shutdown() { Interim::logCall("ViewMgr::shutdown"); }

Database::Vector4 ViewMgr::soundPosition(const Database::Vector4& position) const
{
    // %g writes at most six significant digits, so three floats fit well within 128 bytes. A
    // position of 1.5, 0, -2 is logged as "ViewMgr::soundPosition(1.5, 0, -2)".
    char line[128];
    std::snprintf(line, sizeof line, "ViewMgr::soundPosition(%g, %g, %g)", static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    Interim::logCall(line);
    return position;
}

} // namespace Client
