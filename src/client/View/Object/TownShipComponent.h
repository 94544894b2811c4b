#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

namespace Database {
class Ship;
}

namespace Client {

class ClientData;

// The logic of a single ship lying at a fixed place of the town: it only rocks on the water.
class TownShipComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownShipComponent";

    // position: map coordinates; heading: radians.
    TownShipComponent(const anim::Vector4& position, Database::Ship* ship, float heading, ClientData* client);
    ~TownShipComponent() override;

    std::int32_t logicType() const override { return kTownShip; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Ship* ship() const { return m_ship.get(); }
    const anim::Vector4& position() const { return m_position; }
    float heading() const { return m_heading; }

private:
    Core::RefPtr<Database::Ship> m_ship;
    ClientData* m_client;
    anim::Vector4 m_position;
    float m_heading;
};

} // namespace Client
