#pragma once
// Stand-in for the sea-battle proxy until the UI data layer exists: logs each call
// ("UiProxySeaBattle::offerBattle(31)", the battle by its network id).

namespace Database {
class SeaBattle;
class SeaBattleShip;
} // namespace Database

namespace Client {

class UiProxySeaBattle {
public:
    // Closes the observed battle's screens and stops observing it.
    void endBattle();
    // Observes the battle and opens the attack, defence or attack-impossible dialog.
    void offerBattle(Database::SeaBattle* battle);
    // Selects the ship on the sea-battle screens.
    void selectShip(Database::SeaBattleShip* ship);
    // The observed battle's screens show its values anew.
    void refresh();
};

} // namespace Client
