#pragma once
#include "client/View/Object/LogicInterface.h"

#include <cstdint>

namespace Database {
class TownBattle;
}

namespace Client {

class ClientData;
class Objects;

// The logic of a shot of a siege's tower: flies from the tower to the walker shot at in half a
// second and hits it.
class TownProjectileComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownProjectileComponent";

    // index: the shot's entry (and its tower's) in the siege; targetId: the id of the walker's
    // object in the registry.
    TownProjectileComponent(Database::TownBattle* siege, std::uint16_t index, ClientData* client, Objects* registry,
                            std::uint32_t targetId);
    ~TownProjectileComponent() override;

    std::int32_t logicType() const override { return kTownProjectile; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::TownBattle* siege() const { return m_siege; }
    std::uint16_t index() const { return m_index; }
    Objects* registry() const { return m_registry; }
    std::uint32_t targetId() const { return m_targetId; }

private:
    ClientData* m_client;
    Database::TownBattle* m_siege; // not counted: the shot lives no longer than its siege's view
    std::uint16_t m_index;
    Objects* m_registry; // the registry holds the object, and so outlives the component
    std::uint32_t m_targetId;
};

} // namespace Client
