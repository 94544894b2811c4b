#pragma once
#include "core/RefPtr.h"
#include "database/EventWorldExpedition.h"
#include "database/SeaMapCell.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

class SeaMap;

// expedition id; cell x u16; cell y u16; return time u32. An expedition with its trade result
// comes home: its return takes whole days, and its convoy is put back on the sea map.
class DbActionEventExpeditionReturn : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionReturn;
    static constexpr float kReturnHeading = 1.0471976f; // pi / 3
    static constexpr std::uint32_t kMaxReturnDays = 0xFFFF;

    // The sea map is the applying side's, or none.
    explicit DbActionEventExpeditionReturn(SeaMap* seaMap = nullptr);
    DbActionEventExpeditionReturn(SeaMap* seaMap, Database::EventWorldExpedition* expedition,
                                  Database::SeaMapCell cell, std::uint32_t returnTime);

    // Whole days from the start to the return, a started day counting whole; at most 65535.
    static std::uint16_t returnDays(std::uint32_t startTime, std::uint32_t returnTime);

    // The expedition's return in days, once executed; the expedition record keeps no such field.
    std::uint16_t days() const { return m_returnDays; }

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    SeaMap* m_seaMap;
    Core::RefPtr<Database::EventWorldExpedition> m_expedition;
    Database::SeaMapCell m_cell;
    std::uint32_t m_returnTime = 0;
    std::uint16_t m_returnDays = 0;
};

} // namespace Shared
