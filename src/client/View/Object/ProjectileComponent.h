#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Vector4.h"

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
    // The turn that takes the model's (0, 0, -1) axis onto the direction of flight; a flight
    // straight along +z (no axis) and no direction at all give the identity.
    static anim::Quaternion orientation(const anim::Vector4& direction);

private:
    Core::RefPtr<Database::Projectile> m_record;
    ClientData* m_client;
};

} // namespace Client
