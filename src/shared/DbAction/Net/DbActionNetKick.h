#pragma once
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The removal of a player from the game. The client's class acts on it.
class DbActionNetKick : public FieldAction<DbActionNetKick> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::NetKick;
    static constexpr std::uint8_t kReasonHostRequest = 0;

    DbActionNetKick() = default;
    DbActionNetKick(std::uint64_t peerId, std::uint8_t reason);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_peerId, self.m_reason);
    }

    void execute(ActionContext& context) override;

    std::uint64_t peerId() const { return m_peerId; }
    std::uint8_t reason() const { return m_reason; }

private:
    std::uint64_t m_peerId = 0;
    std::uint8_t m_reason = kReasonHostRequest;
};

} // namespace Shared
