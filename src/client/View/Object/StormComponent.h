#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Database {
class Storm;
}

namespace Client {

class ClientData;

// The logic of a storm on the sea map: follows the storm, turns it and fades it in.
class StormComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "StormComponent";

    // fadeIn: the storm appears transparent and fades in; otherwise it is shown at once.
    StormComponent(Database::Storm* storm, ClientData* client, bool fadeIn);
    ~StormComponent() override;

    std::int32_t logicType() const override { return kStorm; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Storm* storm() const { return m_storm.get(); }
    float alpha() const { return m_alpha; }

private:
    Core::RefPtr<Database::Storm> m_storm;
    ClientData* m_client;
    float m_alpha;
};

} // namespace Client
