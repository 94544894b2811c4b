#pragma once
// Stand-in for the sea-battle proxy until the UI data layer exists: logs each call
// ("UiProxySeaBattle::offerBattle(31)", the battle by its network id) and keeps what the
// sea-battle view reads and writes: the ships' screen table, the two marked ships and the follow
// mode.

#include "core/RefPtr.h"
#include "database/Battles/SeaBattleShip.h"
#include "render/Camera.h"

#include <array>
#include <vector>

namespace Database {
class SeaBattle;
} // namespace Database

namespace Client {

class ClientData;

class UiProxySeaBattle {
public:
    // The sea battle's answers to its dialogs (logged); they come with the sea-battle proxy.
    void answerAttackImpossible();
    void resultStep();
    void sendAbort(bool confirmed);
    // Where a ship of the battle shows on the screen.
    struct ShipScreen {
        Core::RefPtr<Database::SeaBattleShip> ship;
        Render::Vector4 point;
        float headingDegrees = 0.0f;
    };

    // The client whose current view the follow mode moves.
    void setClient(ClientData* client) { m_client = client; }

    // Closes the observed battle's screens and stops observing it; the screen table and the
    // marked ships go with them.
    void endBattle();
    // Observes the battle and opens the attack, defence or attack-impossible dialog.
    void offerBattle(Database::SeaBattle* battle);
    // Selects the ship on the sea-battle screens.
    void selectShip(Database::SeaBattleShip* ship);
    // What the pointer does in the battle view (logged); they come with the sea-battle proxy:
    // the aim point while aiming, the ship under the pointer, the target the player gives (a
    // ship, else a point) and the end of the selection.
    void aimAt(const Render::Vector4& point);
    void hoverTarget(Database::SeaBattleShip* ship);
    void targetShip(Database::SeaBattleShip* ship);
    void targetPoint(const Render::Vector4& point);
    void clearSelection();
    // The observed battle's screens show its values anew.
    void refresh();

    // Overwrites the ship's entry, else appends one.
    void setShipScreen(Database::SeaBattleShip* ship, const Render::Vector4& point, float headingDegrees);
    const std::vector<ShipScreen>& shipScreens() const { return m_shipScreens; }

    // The two marked ships (either may be none), shown with selection circles 52 and 53.
    std::array<Core::RefPtr<Database::SeaBattleShip>, 2> markedShips;
    // The proxy's own ship, which the follow mode follows.
    Core::RefPtr<Database::SeaBattleShip> ownShip;

    // On: the current view follows the own ship; off: it follows nothing.
    void setFollowMode(bool on);
    bool followMode() const { return m_followMode; }

    ClientData* client() const { return m_client; }
    // Per frame: the battle's update, then its dialog check.
    void update() { ++m_frames; }
    void checkDialog() { ++m_dialogChecks; }
    std::uint32_t frames() const { return m_frames; }
    std::uint32_t dialogChecks() const { return m_dialogChecks; }

private:
    std::uint32_t m_frames = 0;
    std::uint32_t m_dialogChecks = 0;
    ClientData* m_client = nullptr;
    std::vector<ShipScreen> m_shipScreens;
    bool m_followMode = false;
};

} // namespace Client
