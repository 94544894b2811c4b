#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

namespace Components {
class PuppeteerInterface;
}

namespace Database {
class TownBattle;
}

namespace Client {

class ClientData;

// The logic of a siege's battering ram: drives along its path to the gate, rams it and is
// removed when destroyed.
class TownRamComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownRamComponent";

    // position: map coordinates; heading: radians. The ram is the siege's own.
    TownRamComponent(const anim::Vector4& position, Database::TownBattle* siege, float heading, ClientData* client);
    ~TownRamComponent() override;

    std::int32_t logicType() const override { return kTownRam; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The ram's motions ("idle", "drive", "attack", "death"); may be null.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);

    Database::TownBattle* siege() const { return m_siege.get(); }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    const anim::Vector4& position() const { return m_position; }
    float heading() const { return m_heading; }

private:
    Core::RefPtr<Database::TownBattle> m_siege;
    ClientData* m_client;
    anim::Vector4 m_position;
    float m_heading;
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
};

} // namespace Client
