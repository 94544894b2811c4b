/*
 * Ties a convoy to the sea-map logic by handing its mover to the base class, or null without a
 * convoy.
 */
#include "client/View/Object/ConvoyComponent.h"

#include "database/Fleet/Convoy.h"

namespace Client {

ConvoyComponent::ConvoyComponent(ClientData* client, Database::Convoy* convoy)
    : SeaMapComponent(kClassName, client, convoy != nullptr ? &convoy->mover() : nullptr, nullptr), m_convoy(convoy)
{
}

ConvoyComponent::~ConvoyComponent() = default;

} // namespace Client
