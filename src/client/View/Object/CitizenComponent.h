#pragma once
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/PathFollower.h"
#include "core/RefPtr.h"

#include <cstdint>

namespace Components {
class PuppeteerInterface;
}

namespace Client {

class CitizenBase;
class ClientData;

// The visible body of a town-life walker: follows the walker's position and heading and plays
// its walking or standing motion.
class CitizenComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "CitizenComponent";
    // Posted after every town-life tick and forwarded to the registry (type 9, kind 35).
    static constexpr std::uint32_t kTownLifeTickId = 8969;

    // scale: the walker's size factor; palette: its colour palette value.
    CitizenComponent(CitizenBase* walker, ClientData* client, float scale, std::uint16_t palette);
    ~CitizenComponent() override;

    std::int32_t logicType() const override { return kCitizen; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The owner's motion player, given by the creator.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);

    CitizenBase* walker() const { return m_walker.get(); }
    float scale() const { return m_scale; }
    std::uint16_t palette() const { return m_palette; }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    bool standing() const { return m_standing != 0; }
    const PathFollower& follower() const { return m_follower; }

private:
    Core::RefPtr<CitizenBase> m_walker;
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
    ClientData* m_client;
    float m_scale;
    std::uint16_t m_palette;
    std::uint8_t m_standing = 1; // the motion last played: 1 standing ("idle"), 0 walking
    PathFollower m_follower;
};

} // namespace Client
