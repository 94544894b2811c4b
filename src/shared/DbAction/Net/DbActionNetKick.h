#pragma once
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// The removal of a player from the game. The client's class acts on it.
class DbActionNetKick : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetKick;
    static constexpr std::uint8_t kReasonHostRequest = 0;

    DbActionNetKick();
    DbActionNetKick(std::uint64_t peerId, std::uint8_t reason);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    std::uint64_t peerId() const { return m_peerId; }
    std::uint8_t reason() const { return m_reason; }

private:
    std::uint64_t m_peerId = 0;
    std::uint8_t m_reason = kReasonHostRequest;
};

} // namespace Shared
