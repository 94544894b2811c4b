#pragma once
// Stand-in for the client's set of UI proxies until the UI data layer exists: the game, network,
// video and messages proxies, and the set's own operations, each logged ("UiProxySet::resetPerGame").

#include "client/Interim/UiProxyGame.h"
#include "client/Interim/UiProxyMessages.h"
#include "client/Interim/UiProxyNet.h"
#include "client/Interim/UiProxyVideo.h"

namespace Client {

class ClientData;

class UiProxySet {
public:
    UiProxyGame& game() { return m_game; }
    UiProxyNet& net() { return m_net; }
    UiProxyVideo& video() { return m_video; }
    UiProxyMessages& messages() { return m_messages; }

    // Closes every open building screen.
    void closeBuildingScreens();
    // Drops what belongs to one game.
    void resetPerGame();
    // Every proxy back to its state after connecting.
    void reset();
    // The town proxy of the front end back to its start.
    void resetTownProxy();
    // The parts that show the player's game refresh themselves once it is ready.
    void refreshForGame();

    // Ready once every proxy is.
    bool connect(ClientData* client);
    // Makes the game proxy ready for the first game.
    void prepareGameProxy();
    void update(float seconds);
    // Whether an overlay is set (none yet), and its drawing.
    bool hasOverlay() const { return false; }
    void drawOverlay();
    void release();

private:
    UiProxyGame m_game;
    UiProxyNet m_net;
    UiProxyVideo m_video;
    UiProxyMessages m_messages;
};

} // namespace Client
