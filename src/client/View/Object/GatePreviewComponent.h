#pragma once
#include "client/View/Object/LogicInterface.h"

#include <cstdint>

namespace Client {

class ClientData;

// The logic of a town gate shown while the player plans a town wall: stands where the
// construction proxy places its gate, and follows it while that gate is the selected one.
class GatePreviewComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "GatePreviewComponent";

    // gate: 0 to 4; any other shows nothing.
    GatePreviewComponent(std::uint8_t gate, ClientData* client);
    ~GatePreviewComponent() override;

    std::int32_t logicType() const override { return kGatePreview; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    // The timer.
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    std::uint8_t gate() const { return m_gate; }

private:
    std::uint8_t m_gate;
    ClientData* m_client;
};

} // namespace Client
