#pragma once
#include "client/View/Object/LogicInterface.h"

#include "platform/animation/Vector4.h"

#include <array>
#include <cstdint>

namespace Components {
class Object;
}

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

    // The kinds of ammunition are the stages of the towers that fire them; any other shooter
    // fires kind 6, which has no sounds.
    static constexpr std::size_t kKinds = 6;
    static constexpr std::array<const char*, kKinds> kShotSounds = {
        "vl/battle/atmo/shotBoltOne", "vl/battle/atmo/shotBoltOne", "vl/battle/atmo/shotArrowOne",
        "vl/battle/atmo/musketOne",   "vl/battle/atmo/musketOne",   "vl/battle/atmo/shotOne"};
    static constexpr std::array<const char*, kKinds> kHitSounds = {
        "vl/battle/atmo/hitArrowOne",  "vl/battle/atmo/hitArrowOne",  "vl/battle/atmo/hitArrowOne",
        "vl/battle/atmo/hitMusketOne", "vl/battle/atmo/hitMusketOne", "vl/battle/atmo/hitCannonOne"};
    // Every flight lasts this long (seconds), whatever the distance.
    static constexpr float kFlightTime = 0.5f;
    // Shots leave a tower this high, and aim this far above the walker's feet.
    static constexpr float kMuzzleHeight = 15.0f;
    static constexpr float kAimHeight = 1.0f;
    // A shot closer than this to its target has arrived.
    static constexpr float kArrival = 1.0f;
    static constexpr float kGlideSteps = 1.1f;
    static constexpr const char* kHitEffect = "charhit";
    static constexpr float kHitEffectLifetime = 1.0f;
    // The heavy kinds leave a crater and throw up the ground.
    static constexpr std::uint32_t kFirstHeavyKind = 4;
    static constexpr const char* kCraterEffect = "bigcrater";
    static constexpr float kCraterLifetime = 100.0f;
    static constexpr const char* kGroundHitEffect = "hit_terrainbig";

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
    std::uint32_t ammunition() const { return m_ammunition; }
    float speed() const { return m_speed; }

private:
    void step(float time);
    // The objects of the shooting tower and of the walker shot at; none when gone.
    Components::Object* towerObject() const;
    Components::Object* targetObject() const;
    // Nothing for a shot past the siege's towers.
    void setShotState(std::uint8_t state);
    void hit(const anim::Vector4& at);

    ClientData* m_client;
    Database::TownBattle* m_siege; // not counted: the shot lives no longer than its siege's view
    std::uint16_t m_index;
    Objects* m_registry; // the registry holds the object, and so outlives the component
    std::uint32_t m_targetId;
    float m_speed = 0.0f; // world units per second
    float m_lastTime = 0.0f;
    std::uint32_t m_ammunition = kKinds;
    bool m_done = false; // arrived, or an end vanished
};

} // namespace Client
