#pragma once
#include "client/View/Helper/ShipRig.h"
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class SeaBattleShip;
}

namespace Client {

class ClientData;

// The logic of a ship's object in the sea battle: glides to the ship's pose at every simulation
// step, rocks on the swell and sets its sails and yards to the wind. A sunk ship hands its
// object over for removal.
class BattleShipComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "BattleShipComponent";
    // A sunk ship goes once it has sunk below this depth with no hit points left.
    static constexpr float kSunkDepth = -100.0f;
    // Each glide lasts this many simulation steps, so that it never stalls before the next one.
    static constexpr float kGlideSteps = 1.1f;
    // The sail setting byte counts quarters.
    static constexpr float kSailQuarter = 0.25f;

    BattleShipComponent(Database::SeaBattleShip* record, ClientData* client);
    ~BattleShipComponent() override;

    std::int32_t logicType() const override { return kBattleShip; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::SeaBattleShip* record() const { return m_record.get(); }
    const ShipRig& rig() const { return m_rig; }
    float roll() const { return m_roll; }
    float pitch() const { return m_pitch; }

private:
    void step();

    Core::RefPtr<Database::SeaBattleShip> m_record;
    ClientData* m_client;
    ShipRig m_rig;
    float m_roll = 0.0f;  // radians
    float m_pitch = 0.0f; // radians
    float m_lastTime = 0.0f;
    // The swell's phases, fixed per ship (0 to 255).
    std::uint8_t m_rollPhase = 0;
    std::uint8_t m_pitchPhase = 0;
    bool m_removalAsked = false;
};

} // namespace Client
