#pragma once
#include "client/View/Object/SeaMapComponent.h"
#include "core/RefPtr.h"

#include <cstdint>

namespace Database {
class Trek;
}

namespace Client {

class ClientData;

// The logic of a cart train's object on the sea map: follows the train's sea-map entry between
// the simulation steps, at the height of its land route.
class TrekComponent : public SeaMapComponent {
public:
    static constexpr const char* kClassName = "TrekComponent";

    TrekComponent(ClientData* client, Database::Trek* trek);
    ~TrekComponent() override;

    std::int32_t logicType() const override { return kTrek; }
    // At a simulation time step a train on another land route first takes that route's heights.
    void onMessage(const Core::Message& message) override;

    Database::Trek* trek() const { return m_trek.get(); }
    // The land route whose heights the train follows (-1 for none).
    std::int32_t landRoute() const { return m_landRoute; }

private:
    Core::RefPtr<Database::Trek> m_trek;
    std::int32_t m_landRoute;
};

} // namespace Client
