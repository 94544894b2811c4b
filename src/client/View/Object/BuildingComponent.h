#pragma once
#include "client/View/Object/LogicInterface.h"

namespace Database {
class Building;
}

namespace Client {

class ClientData;

// The logic of a town building's object.
class BuildingComponent : public LogicInterface {
public:
    BuildingComponent(Database::Building* record, ClientData* client);
    ~BuildingComponent() override;

    std::int32_t logicType() const override { return kBuilding; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Building* record() const { return m_record; }

private:
    Database::Building* m_record;
    ClientData* m_client;
};

} // namespace Client
