#pragma once
#include "client/View/Object/LogicInterface.h"
#include "database/Geometry/CollisionBox.h"

#include <cstdint>

namespace Client {

class ClientData;

// The logic of a short-lived effect object of the town view: it stands on a building's plot and
// asks to be removed when its lifetime runs out, its animation ends or the object it is bound to
// leaves.
class TownViewEffectComponent : public LogicInterface {
public:
    static constexpr std::uint32_t kUnbound = 0xFFFFFFFFu;

    // lifetime: seconds; relatedId: the object whose removal ends the effect, kUnbound for none.
    TownViewEffectComponent(ClientData* client, const Database::CollisionBox& placement, float lifetime,
                            std::uint32_t relatedId);
    ~TownViewEffectComponent() override;

    std::int32_t logicType() const override { return kTownViewEffect; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    const Database::CollisionBox& placement() const { return m_placement; }
    float lifetime() const { return m_lifetime; }
    std::uint32_t relatedId() const { return m_relatedId; }

private:
    ClientData* m_client;
    Database::CollisionBox m_placement;
    float m_lifetime;
    std::uint32_t m_relatedId;
};

} // namespace Client
