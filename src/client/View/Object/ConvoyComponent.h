#pragma once
#include "client/View/Object/SeaMapComponent.h"
#include "core/RefPtr.h"

namespace Database {
class Convoy;
}

namespace Client {

class ClientData;

// The logic of a convoy's object on the sea map: follows the convoy's sea-map entry between the
// simulation steps, at sea height.
class ConvoyComponent : public SeaMapComponent {
public:
    static constexpr const char* kClassName = "ConvoyComponent";

    ConvoyComponent(ClientData* client, Database::Convoy* convoy);
    ~ConvoyComponent() override;

    std::int32_t logicType() const override { return kConvoy; }

    Database::Convoy* convoy() const { return m_convoy.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
};

} // namespace Client
