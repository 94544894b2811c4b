#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"

namespace Components {
class Object;
class PuppeteerInterface;
} // namespace Components

namespace Database {
class Trek;
}

namespace Client {

class ClientData;
class Objects;

// The logic of a cart train in the town view: the draught animals' object drives through the
// streets between the cart depot and a town exit, the cart hung behind them.
class TownTrekComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownTrekComponent";

    TownTrekComponent(Database::Trek* trek, ClientData* client, Objects* registry);
    ~TownTrekComponent() override;

    std::int32_t logicType() const override { return kTownTrek; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    // The animals' motions ("walk", "idle"); may be null.
    void setPuppeteer(Components::PuppeteerInterface* puppeteer);
    // The cart, the train's second object.
    void setTrailing(Components::Object* trailing);

    Database::Trek* trek() const { return m_trek.get(); }
    Components::PuppeteerInterface* puppeteer() const { return m_puppeteer.get(); }
    Components::Object* trailing() const { return m_trailing.get(); }

private:
    Core::RefPtr<Database::Trek> m_trek;
    ClientData* m_client;
    Objects* m_registry; // the registry holds the object, and so outlives the component
    Core::RefPtr<Components::PuppeteerInterface> m_puppeteer;
    Core::RefPtr<Components::Object> m_trailing;
};

} // namespace Client
