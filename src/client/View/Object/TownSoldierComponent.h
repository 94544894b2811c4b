#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

#include <array>
#include <cstdint>

namespace Components {
class PuppeteerInterface;
}

namespace Database {
class TownBattle;
}

namespace Sound {
class Event;
}

namespace Client {

class ClientData;

// The logic of a siege's soldier: marches along its path, fights, dies and is removed.
class TownSoldierComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownSoldierComponent";

    // The soldier's motions by number.
    enum Motion : std::int32_t { kIdle = 0, kWalk = 1, kRun = 2, kAttack = 3, kDeath = 4 };
    static constexpr std::array<const char*, 5> kMotionNames = {"idle", "walk", "run", "attack", "death"};
    static constexpr const char* kDeathSound = "vl/battle/atmo/dieOne";
    static constexpr const char* kFightSound = "vl/battle/atmo/swordOne";
    // The state of a soldier's entry once it has fallen.
    static constexpr std::uint8_t kDeadState = 8;
    // Seconds a fallen soldier stands before it falls.
    static constexpr float kDeathDelay = 1.0f;
    static constexpr float kGlideSteps = 1.1f;

    // position: map coordinates; heading: radians; index: the soldier's entry in the siege.
    TownSoldierComponent(const anim::Vector4& position, Database::TownBattle* siege, std::uint16_t index,
                         float heading, ClientData* client);
    ~TownSoldierComponent() override;

    std::int32_t logicType() const override { return kTownSoldier; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The simulation time step, then the owner's motion events.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The soldier's motions ("idle", "walk", "run", "attack", "death"); may be null.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);

    Database::TownBattle* siege() const { return m_siege.get(); }
    std::uint16_t index() const { return m_index; }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    const anim::Vector4& position() const { return m_position; }
    float heading() const { return m_heading; }
    ClientData* client() const { return m_client; }
    // The motion shown and the one the siege asks for (Motion; others select nothing); both walk
    // at first.
    std::int32_t currentMotion() const { return m_currentMotion; }
    std::int32_t wantedMotion() const { return m_wantedMotion; }
    void setWantedMotion(std::int32_t motion) { m_wantedMotion = motion; }

private:
    void step(float time);
    void selectWanted();
    void handOver();

    Core::RefPtr<Database::TownBattle> m_siege;
    std::uint16_t m_index;
    ClientData* m_client;
    anim::Vector4 m_position;
    anim::Vector4 m_mapPosition; // where it was made, so that placing again lands alike
    float m_heading;
    float m_now = 0.0f;
    float m_deathTime = 0.0f;
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
    std::int32_t m_currentMotion = kWalk;
    std::int32_t m_wantedMotion = kWalk;
    anim::Vector4 m_groundPoint{};
    Core::RefPtr<::Sound::Event> m_swordSound;
    std::int32_t m_soundStateSeen = 0;
    std::int32_t m_soundStateWanted = 0;
    bool m_firstDeath = true;
};

} // namespace Client
