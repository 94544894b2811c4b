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

// The logic of a siege's battering ram: drives along its path to the gate, rams it and is
// removed when destroyed.
class TownRamComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownRamComponent";

    enum State : std::uint32_t { kIdle = 0, kDriving = 1, kAttacking = 2, kDestroyed = 3 };
    // The siege's phase in which a ram at the end of its path rams the gate.
    static constexpr std::uint32_t kRammingPhase = 3;
    // The loop that sounds in each state; the idle one is silent.
    static constexpr std::array<const char*, 3> kLoopSounds = {"", "vl/battle/atmo/moveBatteringRamLoop",
                                                               "vl/battle/atmo/shotBatteringRamLoop"};
    static constexpr const char* kDestroySound = "vl/battle/atmo/destroyBatteringRamOne";
    // The ground marking the wreck leaves (a town-view effect of this kind).
    static constexpr std::uint32_t kWreckEffect = 2;
    static constexpr float kWreckLifetime = 1.0f;
    // Seconds from its destruction to its removal.
    static constexpr float kRemovalDelay = 1.0f;
    static constexpr float kGlideSteps = 1.1f;

    // position: map coordinates; heading: radians. The ram is the siege's own.
    TownRamComponent(const anim::Vector4& position, Database::TownBattle* siege, float heading, ClientData* client);
    ~TownRamComponent() override;

    std::int32_t logicType() const override { return kTownRam; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The simulation time step, then the owner's motion events.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The ram's motions ("idle", "drive", "attack", "death"); may be null.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);

    Database::TownBattle* siege() const { return m_siege.get(); }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    const anim::Vector4& position() const { return m_position; }
    float heading() const { return m_heading; }
    State state() const { return m_state; }
    ClientData* client() const { return m_client; }

private:
    void step(float time);
    void selectMotion(const char* name);
    void startLoop(State state);
    void stopLoop();

    Core::RefPtr<Database::TownBattle> m_siege;
    ClientData* m_client;
    anim::Vector4 m_position;
    anim::Vector4 m_mapPosition; // where it was made, so that placing again lands alike
    float m_heading;
    bool m_firstDeath = true;
    float m_roll = 0.0f;
    float m_pitch = 0.0f;
    float m_removalTime = 0.0f;
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
    State m_state = kIdle;
    Core::RefPtr<::Sound::Event> m_loop;
};

} // namespace Client
