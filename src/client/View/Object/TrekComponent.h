#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Database {
class Trek;
}

namespace Client {

class ClientData;

// The logic of a cart train's object on the sea map: follows the train's sea-map entry between
// the simulation steps, at the height of its land route.
class TrekComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TrekComponent";

    TrekComponent(ClientData* client, Database::Trek* trek);
    ~TrekComponent() override;

    std::int32_t logicType() const override { return kTrek; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Trek* trek() const { return m_trek.get(); }

private:
    ClientData* m_client;
    Core::RefPtr<Database::Trek> m_trek;
};

} // namespace Client
