#pragma once
// Stand-in for the client's view manager until the views exist: logs each call it receives
// ("ViewMgr::setGameViews(1)") and does nothing else.

#include "database/Geometry/Vector4.h"

namespace Database {
class Town;
} // namespace Database

namespace Client {

class ClientContext;

class ViewMgr {
public:
    // Ready when every view it needs is.
    bool init(ClientContext* client);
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
    void update(float seconds);
    void render();
    void shutdown();
    // The current view's position for a sound at a world position (the position itself
    // without a view).
    Database::Vector4 soundPosition(const Database::Vector4& position) const;
};

} // namespace Client
