#pragma once
#include "client/View/Helper/ShipRig.h"
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

#include <cstdint>

namespace Database {
class Ship;
}

namespace Client {

class ClientData;

// The logic of a single ship lying at a fixed place of the town: it only rocks on the water,
// sails furled.
class TownShipComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownShipComponent";
    // Ships lie this deep in the town's water.
    static constexpr float kWaterline = -3.3f;
    // The glide of each step's rocking (seconds).
    static constexpr float kRockGlide = 0.02f;

    // position: map coordinates; heading: radians.
    TownShipComponent(const anim::Vector4& position, Database::Ship* ship, float heading, ClientData* client);
    ~TownShipComponent() override;

    std::int32_t logicType() const override { return kTownShip; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The owner's object-complete message, then the simulation time step.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Ship* ship() const { return m_ship.get(); }
    const anim::Vector4& position() const { return m_position; }
    // Where it lies in the world once placed.
    const anim::Vector4& worldPosition() const { return m_world; }
    float heading() const { return m_heading; }
    const ShipRig& rig() const { return m_rig; }
    float roll() const { return m_roll; }
    float pitch() const { return m_pitch; }

private:
    void applyRig(int times);

    Core::RefPtr<Database::Ship> m_ship;
    ClientData* m_client;
    anim::Vector4 m_position;
    anim::Vector4 m_world{};
    float m_heading;
    ShipRig m_rig;
    float m_roll = 0.0f;
    float m_pitch = 0.0f;
    float m_swell = 0.0f;
    std::uint16_t m_h;
    std::uint8_t m_k;
};

} // namespace Client
