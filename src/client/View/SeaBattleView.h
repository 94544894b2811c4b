#pragma once
#include "client/View/View.h"

namespace Client {

// The game's sea battle view, made by the view manager while a game is loaded.
class SeaBattleView : public View {
public:
    SeaBattleView();
    ~SeaBattleView() override;

    void init(ClientData* client) override;
    void release() override;
    void render() override;
};

} // namespace Client
