#pragma once
#include "client/View/Helper/ShipRig.h"
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Vector4.h"

#include <cstdint>

namespace Database {
class Convoy;
}

namespace Client {

class ClientData;

// Where a convoy's ship lies in the harbour and comes from, in map coordinates, and the view's
// wind.
struct TownBerth {
    anim::Vector4 approach{};
    anim::Vector4 berth{};
    anim::Vector4 wind{};
    // The ship sails in from the approach point; otherwise it lies at its berth already.
    bool startAtSea = false;
};

// The logic of a convoy's ship in the town's harbour: sails in from its approach point to its
// berth, lies there with furled sails and sails out again when the convoy leaves; once past the
// approach point it asks the view to remove it. It smokes and burns by the convoy's condition.
class TownConvoyComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownConvoyComponent";
    // Ships lie this deep in the town's water.
    static constexpr float kWaterline = -3.3f;
    // Each glide lasts a little longer than a step, so that the ship never stands still.
    static constexpr float kGlideSteps = 1.1f;
    // Simulation steps of a passage between the approach point and the berth; the rule tables
    // carry no such value.
    static constexpr std::uint16_t kHarbourPassageSteps = 40;
    // Below these conditions the ship smokes and burns.
    static constexpr float kSmokeBelow = 0.6f;
    static constexpr float kFireBelow = 0.2f;

    TownConvoyComponent(Database::Convoy* convoy, std::uint8_t shipType, const TownBerth& berth, ClientData* client);
    ~TownConvoyComponent() override;

    std::int32_t logicType() const override { return kTownConvoy; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The owner's object-complete message, then the simulation time step.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    std::uint8_t shipType() const { return m_shipType; }
    const TownBerth& berth() const { return m_berth; }
    const ShipRig& rig() const { return m_rig; }
    // 1 at the berth, 0 at the approach point, below 0 beyond it while leaving.
    float progress() const { return m_progress; }
    bool arriving() const { return m_arriving; }
    float conditionSeen() const { return m_conditionSeen; }
    // World points, at the waterline.
    const anim::Vector4& approachPoint() const { return m_approach; }
    const anim::Vector4& berthPoint() const { return m_berthPoint; }
    const anim::Quaternion& headingRotation() const { return m_heading; }

private:
    void setCourse(bool arriving);
    void step(float time);
    // Binds the rig once the mesh has its nodes; true when this call bound it.
    bool applyRig();

    ClientData* m_client;
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint8_t m_shipType;
    TownBerth m_berth;
    ShipRig m_rig;
    anim::Quaternion m_heading;
    anim::Vector4 m_approach;
    anim::Vector4 m_berthPoint;
    float m_progress;
    bool m_arriving = true;
    float m_roll = 0.0f;
    float m_pitch = 0.0f;
    float m_lastTime;
    float m_conditionSeen = -1.0f;
    std::uint8_t m_k1;
    std::uint8_t m_k2;
    bool m_removalRequested = false;
};

} // namespace Client
