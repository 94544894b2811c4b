// Calls into the client's views that are not built yet. Each body does no work and names the
// view it stands for; the code that builds the real thing replaces it here.
#include "client/View/ObjectView.h"
#include "client/View/SeaBattleView.h"
#include "client/View/SeaMapView.h"
#include "client/View/TownView.h"

namespace Client {

// The sea-map view: its terrain, convoys and lines come with the sea map's own issue.
SeaMapView::SeaMapView() = default;
SeaMapView::~SeaMapView() = default;
void SeaMapView::init(ClientData*) {}
void SeaMapView::release() {}
void SeaMapView::render() {}

// The town view: its terrain, buildings and town life come with the town's issues.
TownView::TownView() = default;
TownView::~TownView() = default;
void TownView::init(ClientData*) {}
void TownView::release() {}
void TownView::render() {}

// The sea-battle view: its sea, ships and effects come with the sea battle's issue.
SeaBattleView::SeaBattleView() = default;
SeaBattleView::~SeaBattleView() = default;
void SeaBattleView::init(ClientData*) {}
void SeaBattleView::release() {}
void SeaBattleView::render() {}

// The object preview of the shipyard and the cart depot: comes with the sea battle's issue.
ObjectView::ObjectView() = default;
ObjectView::~ObjectView() = default;
void ObjectView::init(ClientData*, const char*, const char*, const char*, GameCam*) {}
void ObjectView::release() {}
void ObjectView::update(float) {}
void ObjectView::render() {}

} // namespace Client
