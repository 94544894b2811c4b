#pragma once
#include "client/View/Object/LogicInterface.h"
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

#include <cstdint>

namespace Database {
class Convoy;
}

namespace Client {

class ClientData;

// Where a convoy's ship lies in the harbour and comes from, in map coordinates, and the view's
// wind.
struct TownBerth {
    anim::Vector4 approach{};
    anim::Vector4 berth{};
    anim::Vector4 wind{};
    // The ship sails in from the approach point; otherwise it lies at its berth already.
    bool startAtSea = false;
};

// The logic of a convoy's ship in the town's harbour: sails in from its approach point to its
// berth, lies there with furled sails and sails out again when the convoy leaves.
class TownConvoyComponent : public LogicInterface {
public:
    static constexpr const char* kClassName = "TownConvoyComponent";

    TownConvoyComponent(Database::Convoy* convoy, std::uint8_t shipType, const TownBerth& berth, ClientData* client);
    ~TownConvoyComponent() override;

    std::int32_t logicType() const override { return kTownConvoy; }
    void place() override;
    void onMessage(const Core::Message& message) override;
    void getSubscriptions(std::vector<std::uint32_t>& ids) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    std::uint8_t shipType() const { return m_shipType; }
    const TownBerth& berth() const { return m_berth; }

private:
    ClientData* m_client;
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint8_t m_shipType;
    TownBerth m_berth;
};

} // namespace Client
