#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

#include <cstdint>

namespace Components {
class PuppeteerInterface;
}

namespace Database {
class TownBattle;
}

namespace Client {

class ClientData;

// The logic of a siege's soldier: marches along its path, fights, dies and is removed.
class TownSoldierComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownSoldierComponent";

    // position: map coordinates; heading: radians; index: the soldier's entry in the siege.
    TownSoldierComponent(const anim::Vector4& position, Database::TownBattle* siege, std::uint16_t index,
                         float heading, ClientData* client);
    ~TownSoldierComponent() override;

    std::int32_t logicType() const override { return kTownSoldier; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The soldier's motions ("idle", "walk", "run", "attack", "death"); may be null.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);

    Database::TownBattle* siege() const { return m_siege.get(); }
    std::uint16_t index() const { return m_index; }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    const anim::Vector4& position() const { return m_position; }
    float heading() const { return m_heading; }
    // The motion the siege asks of it: 0 stand, 1 walk, 2 fight, 3 die; -1 while none was asked.
    std::int32_t wantedMotion() const { return m_wantedMotion; }
    void setWantedMotion(std::int32_t motion) { m_wantedMotion = motion; }

private:
    Core::RefPtr<Database::TownBattle> m_siege;
    std::uint16_t m_index;
    ClientData* m_client;
    anim::Vector4 m_position;
    float m_heading;
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
    std::int32_t m_wantedMotion = -1;
};

} // namespace Client
