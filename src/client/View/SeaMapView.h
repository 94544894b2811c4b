#pragma once
#include "client/View/View.h"

namespace Client {

// The game's sea map view, made by the view manager while a game is loaded.
class SeaMapView : public View {
public:
    SeaMapView();
    ~SeaMapView() override;

    void init(ClientData* client) override;
    void release() override;
    void render() override;
};

} // namespace Client
