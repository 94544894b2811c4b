#pragma once
#include "core/RefPtr.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/SeaMap/SeaMapCell.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// An expedition with its trade result comes home: its return takes whole days, and its convoy
// is put back on the applying side's sea map.
class DbActionEventExpeditionReturn : public FieldAction<DbActionEventExpeditionReturn> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionReturn;
    static constexpr float kReturnHeading = 1.0471976f; // pi / 3
    static constexpr std::uint32_t kMaxReturnDays = 0xFFFF;

    DbActionEventExpeditionReturn() = default;
    DbActionEventExpeditionReturn(Database::EventWorldExpedition* expedition, Database::SeaMapCell cell,
                                  std::uint32_t returnTime);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_expedition);
        v.field(self.m_cell, self.m_returnTime);
    }

    // Whole days from the start to the return, a started day counting whole; at most 65535.
    static std::uint16_t returnDays(std::uint32_t startTime, std::uint32_t returnTime);

    // The expedition's return in days, once executed; the expedition record keeps no such field.
    std::uint16_t days() const { return m_returnDays; }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
    Database::SeaMapCell m_cell;
    std::uint32_t m_returnTime = 0;
    std::uint16_t m_returnDays = 0;
};

} // namespace Shared
