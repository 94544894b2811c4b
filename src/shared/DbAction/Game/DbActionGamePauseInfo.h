#pragma once
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The pause state of a player's slot, for the client's screens; the database does not change.
class DbActionGamePauseInfo : public FieldAction<DbActionGamePauseInfo> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::GamePauseInfo;

    DbActionGamePauseInfo() = default;
    DbActionGamePauseInfo(std::uint8_t slot, std::int32_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.field(self.m_slot, self.m_value);
    }

    void execute(ActionContext&) override {}

    std::uint8_t slot() const { return m_slot; }
    std::int32_t value() const { return m_value; }

private:
    std::uint8_t m_slot = 0;
    std::int32_t m_value = 0; // the server sends 0
};

} // namespace Shared
