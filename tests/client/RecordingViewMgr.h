#pragma once
// The real view manager that also logs the calls the state manager and the received actions
// make into it ("ViewMgr::setGameViews(1)", "ViewMgr::soundPosition(3, 0, 4)"), beside the other
// services' calls.
#include "client/Interim/CallLog.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"

#include <cstdio>

namespace ClientTest {

class RecordingViewMgr : public Client::ViewMgr {
public:
    void setGameViews(bool create) override
    {
        Client::Interim::logCall(create ? "ViewMgr::setGameViews(1)" : "ViewMgr::setGameViews(0)");
        ViewMgr::setGameViews(create);
    }
    void enterNoSimView() override
    {
        Client::Interim::logCall("ViewMgr::enterNoSimView");
        ViewMgr::enterNoSimView();
    }
    void enterTownView() override
    {
        Client::Interim::logCall("ViewMgr::enterTownView");
        ViewMgr::enterTownView();
    }
    void enterSeaMapView() override
    {
        Client::Interim::logCall("ViewMgr::enterSeaMapView");
        ViewMgr::enterSeaMapView();
    }
    void enterSeaBattleView() override
    {
        Client::Interim::logCall("ViewMgr::enterSeaBattleView");
        ViewMgr::enterSeaBattleView();
    }
    // A stand-in view of the test's made the current one of the kind, as entering a game view
    // makes its view current.
    void showView(const Core::RefPtr<Client::View>& view, std::int32_t kind) { enter(view, kind); }
    Database::Vector4 soundPosition(const Database::Vector4& position) override
    {
        char line[128];
        std::snprintf(line, sizeof line, "ViewMgr::soundPosition(%g, %g, %g)", static_cast<double>(position.x),
                      static_cast<double>(position.y), static_cast<double>(position.z));
        Client::Interim::logCall(line);
        return ViewMgr::soundPosition(position);
    }
};

} // namespace ClientTest
