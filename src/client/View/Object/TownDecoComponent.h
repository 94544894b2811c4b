#pragma once
#include "client/View/Object/LogicInterface.h"

namespace Database {
class DecoObject;
}

namespace Client {

class ClientData;

// The logic of a town decoration's object: placed where its record stands.
class TownDecoComponent : public LogicInterface {
public:
    TownDecoComponent(Database::DecoObject* record, ClientData* client);
    ~TownDecoComponent() override;

    std::int32_t logicType() const override { return kTownDeco; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::DecoObject* record() const { return m_record; }

private:
    Database::DecoObject* m_record;
    ClientData* m_client;
};

} // namespace Client
