#pragma once
#include "client/View/View.h"

namespace Client {

// The game's town view, made by the view manager while a game is loaded.
class TownView : public View {
public:
    TownView();
    ~TownView() override;

    void init(ClientData* client) override;
    void release() override;
    void render() override;
    // Switches the post effect on or off.
    void setPostEffect(bool enable);
};

} // namespace Client
