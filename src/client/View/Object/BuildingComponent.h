#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "render/VectorParameter.h"

#include <cstdint>

namespace Database {
class Building;
}

namespace Sound {
class Event;
}

namespace Components {
class Component;
class EffectInterface;
} // namespace Components


namespace Client {

class ClientData;

// The logic of a town building's object: it stands on the building's plot, smokes from its
// chimneys, burns while a fire rages, shows the damage of wall and tower pieces under siege,
// lifts and lowers the town gate and has small town animations played beside it.
class BuildingComponent : public LogicInterface {
public:
    static constexpr const char* kGateLoopSound = "vl/battle/atmo/openGateLoop";
    static constexpr const char* kGateBrokenSound = "vl/battle/atmo/destroyGateOne";
    static constexpr const char* kFireLoopSound = "vl/battle/atmo/fireLoop";
    static constexpr float kNever = 3.40282e38f;

    BuildingComponent(Database::Building* record, ClientData* client);
    ~BuildingComponent() override;

    std::int32_t logicType() const override { return kBuilding; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Building* record() const { return m_record; }

    // The damage of a wall or tower piece: the emitters burning, -1 until counted.
    std::int32_t activeDamageEmitters() const { return m_emitters; }
    std::int32_t activeSmoke() const { return m_activeSmoke; }
    float gateLift() const { return m_lift; }
    float gateDirection() const { return m_direction; }
    bool animationsOn() const { return m_animationsOn; }
    std::int32_t runningGroup() const { return m_runningGroup; }
    std::uint32_t animationId() const { return m_animationId; }
    float nextAnimationTime() const { return m_nextTime; }
    bool hasLoopSound() const { return static_cast<bool>(m_loopSound); }
    bool burning() const { return m_burnOn; }
    // 0 normal, 1 the tower flag seen, 2 destroyed.
    std::int32_t towerState() const { return m_towerState; }
    // The production colour cycle's last palette value, -1 before the first.
    float paletteValue() const { return m_paletteValue; }

    // The palette value of the colour cycle at the step for a building of the record id placed
    // at the placement step: rises over (d + 40) * 32 steps, holds to 5120 + 68 d, then rests at
    // 0 for the rest of the period (d = id mod 16).
    static float cycleValue(std::uint32_t recordId, std::uint32_t step, std::uint32_t placementStep);

private:
    void updateColour();
    void updateFire();
    void updateScreenPosition();
    // The first component of the weather parameter, 0 without one.
    float weather() const;
    void updateSmoke();
    void updateBurning();
    void createBurnEffect();
    void updateGate();
    void updateGateLift();
    void updateAnimations(bool trigger);
    bool animationsActive() const;
    void postEffect();
    void stopLoopSound();
    void startLoopSound(const char* path, float x, float y, float z);
    float random();
    std::uint32_t draw();

    Database::Building* m_record;
    ClientData* m_client;
    Core::RefPtr<Render::VectorDataParameter> m_weather;
    Core::RefPtr<::Sound::Event> m_loopSound;
    // The burning effect and the mesh that places it: both belong to the owner without being
    // among its interfaces, and the mesh stays while the effect reads it.
    Core::RefPtr<Components::Component> m_burnMesh;
    Core::RefPtr<Components::EffectInterface> m_burnEffect;
    bool m_burnOn = false;
    std::int32_t m_towerState = 0;
    // Wall and tower pieces.
    std::int32_t m_emitters = -1;
    std::uint16_t m_firesmokeEmitters = 0;
    std::uint16_t m_fireEmitters = 0;
    float m_fullStrength = 1000.0f;
    // The gate.
    float m_lift = 0.0f;
    float m_direction = 0.0f;
    float m_startTime = -1.0f;
    // Other kinds.
    std::int32_t m_smokeEmitters = 0;
    std::int32_t m_activeSmoke = 0;
    float m_counted = -1.0f;
    // Town animations.
    std::int32_t m_runningGroup = 0;
    float m_nextTime = 0.0f;
    std::uint32_t m_animationId = 0;
    bool m_animationsOn = false;
    float m_paletteValue = -1.0f;
};

} // namespace Client
