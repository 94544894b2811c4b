#pragma once
#include "client/View/Object/LogicInterface.h"

namespace Client {

class ClientData;

// The logic of a town gate shown while the player plans a town wall.
class GatePreviewComponent : public LogicInterface {
public:
    GatePreviewComponent(std::uint8_t gate, ClientData* client);
    ~GatePreviewComponent() override;

    std::int32_t logicType() const override { return kGatePreview; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    std::uint8_t gate() const { return m_gate; }

private:
    std::uint8_t m_gate;
};

} // namespace Client
