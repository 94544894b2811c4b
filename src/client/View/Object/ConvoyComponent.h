#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Database {
class Convoy;
}

namespace Client {

class ClientData;

// The logic of a convoy's object on the sea map: follows the convoy's sea-map entry between the
// simulation steps.
class ConvoyComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "ConvoyComponent";

    ConvoyComponent(ClientData* client, Database::Convoy* convoy);
    ~ConvoyComponent() override;

    std::int32_t logicType() const override { return kConvoy; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    ClientData* m_client;
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Client
