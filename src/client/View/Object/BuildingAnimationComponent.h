#pragma once
#include "client/View/Object/LogicInterface.h"
#include "database/Geometry/CollisionBox.h"

#include <cstdint>

namespace Client {

class ClientData;

// The logic of one town animation played beside a building: it stands on the building's plot
// and asks to be removed once its repeats are played or the building's object leaves.
class BuildingAnimationComponent : public LogicInterface {
public:
    BuildingAnimationComponent(ClientData* client, const Database::CollisionBox& placement, std::int32_t repeats,
                               std::uint32_t relatedId);
    ~BuildingAnimationComponent() override;

    std::int32_t logicType() const override { return kBuildingAnimation; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    const Database::CollisionBox& placement() const { return m_placement; }
    std::int32_t repeats() const { return m_repeats; }
    std::uint32_t relatedId() const { return m_relatedId; }

private:
    ClientData* m_client;
    Database::CollisionBox m_placement;
    std::int32_t m_repeats;
    std::uint32_t m_relatedId;
};

} // namespace Client
