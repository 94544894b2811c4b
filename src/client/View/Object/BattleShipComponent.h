#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Database {
class SeaBattleShip;
}

namespace Client {

class ClientData;

// The logic of a ship's object in the sea battle: glides to the ship's pose at every simulation
// step, rocks on the swell and sets its sails and yards to the wind.
class BattleShipComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "BattleShipComponent";

    BattleShipComponent(Database::SeaBattleShip* record, ClientData* client);
    ~BattleShipComponent() override;

    std::int32_t logicType() const override { return kBattleShip; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::SeaBattleShip* record() const { return m_record.get(); }

private:
    Core::RefPtr<Database::SeaBattleShip> m_record;
    ClientData* m_client;
};

} // namespace Client
