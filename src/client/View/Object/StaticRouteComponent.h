#pragma once
#include "client/View/Object/StaticLineComponent.h"

namespace Database {
class Convoy;
class Trek;
} // namespace Database

namespace Client {

class ClientData;

// The line of the remaining route of a moving convoy or cart train (row 3), shortened as the
// mover goes on.
class StaticRouteComponent : public StaticLineComponent {
public:
    StaticRouteComponent(std::uint32_t ownerValue, Database::Convoy* convoy, ClientData* client);
    StaticRouteComponent(std::uint32_t ownerValue, Database::Trek* trek, ClientData* client);
    ~StaticRouteComponent() override;
};

} // namespace Client
