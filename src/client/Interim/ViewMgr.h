#pragma once
// Stand-in for the client's view manager until the views exist: logs each call it receives
// ("ViewMgr::setGameViews(1)") and does nothing else.

namespace Database {
class Town;
} // namespace Database

namespace Client {

class ViewMgr {
public:
    // Creates (true) or releases (false) the town, sea-map and sea-battle views.
    void setGameViews(bool create);
    // Shows the view without a simulation (front end, loading).
    void enterNoSimView();
    // Each switches to that game view when it exists.
    void enterSeaMapView();
    void enterTownView();
    void enterSeaBattleView();
    // The town view shows the town.
    void showTown(Database::Town* town);
    // Back to the state after init: no game views, the view without a simulation.
    void reset();
};

} // namespace Client
