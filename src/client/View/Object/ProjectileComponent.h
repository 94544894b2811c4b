#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Database {
class Projectile;
}

namespace Client {

class ClientData;

// The logic of a cannon ball's object in the sea battle: glides along the shot's flight, turned
// along its direction.
class ProjectileComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "ProjectileComponent";

    ProjectileComponent(Database::Projectile* record, ClientData* client);
    ~ProjectileComponent() override;

    std::int32_t logicType() const override { return kProjectile; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Projectile* record() const { return m_record.get(); }

private:
    Core::RefPtr<Database::Projectile> m_record;
    ClientData* m_client;
};

} // namespace Client
