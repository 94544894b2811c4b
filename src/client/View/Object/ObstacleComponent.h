#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Database {
class SeaBattleObstacle;
}

namespace Client {

class ClientData;

// The logic of an obstacle's object in the sea battle: placed once, never moved.
class ObstacleComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "ObstacleComponent";

    ObstacleComponent(Database::SeaBattleObstacle* record, ClientData* client);
    ~ObstacleComponent() override;

    std::int32_t logicType() const override { return kObstacle; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::SeaBattleObstacle* record() const { return m_record.get(); }
    // The obstacle's position is its vector (map coordinates); its heading (radians) is the
    // float whose bits its last value holds.
    static float headingOf(const Database::SeaBattleObstacle& record);

private:
    Core::RefPtr<Database::SeaBattleObstacle> m_record;
    ClientData* m_client;
};

} // namespace Client
